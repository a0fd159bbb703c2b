#pragma once
// The debug log: plain lines, no levels, to stderr and, when set, to a log file.

#include <string>
#include <string_view>
#include <vector>

namespace fb {

class Log {
public:
    // Writes one line (a trailing line feed is added).
    static void Line(std::string_view text);

    // Also append every line to this file (the --log option); empty stops it.
    static void SetFile(const std::string& path);

    // Keep the lines in memory as well, so tests can read them back.
    static void StartCapture();
    static std::vector<std::string> TakeCaptured();

    // Silences stderr (tests that provoke many errors); the file and the capture still get the lines.
    static void SetQuiet(bool quiet);
};

}  // namespace fb
