#pragma once
// Whole-file writes that never leave a half-written or missing file behind.

#include <string>
#include <string_view>

namespace fb {

class AtomicFile {
public:
    // Writes `bytes` to "<path>.tmp" in the same folder, flushes it to disk and renames it over
    // `path`. On failure the old file at `path` is left exactly as it was, the temporary file is
    // removed, and `error` names the step and the system's reason.
    static bool Write(const std::string& path, std::string_view bytes, std::string& error);

    // The temporary file that Write uses for `path`.
    static std::string TemporaryPath(const std::string& path);

    // Reads the whole file. On failure `error` holds the step and the system's reason (the caller
    // names the file).
    static bool ReadAll(const std::string& path, std::string& bytes, std::string& error);
};

}  // namespace fb
