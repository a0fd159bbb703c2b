/*
 * Sends each line to up to three places, stderr, an appended file and a memory buffer, as chosen
 * in the one state object that the static methods share.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace fb {
namespace {
struct LogState {
    std::unique_ptr<std::ofstream> file;
    bool capturing = false;
    bool quiet = false;
    std::vector<std::string> captured;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Line(std::string_view text) {
    LogState& s = State();
    if (!s.quiet) {
        std::cerr << text << '\n';
    }
    if (s.file) {
        *s.file << text << '\n';
        // Flushed per line, so the last lines survive a crash.
        s.file->flush();
    }
    if (s.capturing) {
        s.captured.emplace_back(text);
    }
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    // The old file is closed first; if the new one cannot be opened, file logging stays off and
    // the notice ignores the quiet setting.
    s.file.reset();
    if (!path.empty()) {
        s.file = std::make_unique<std::ofstream>(path, std::ios::app);
        if (!*s.file) {
            s.file.reset();
            std::cerr << "cannot open log file " << path << '\n';
        }
    }
}

void Log::StartCapture() {
    State().capturing = true;
    State().captured.clear();
}

std::vector<std::string> Log::TakeCaptured() {
    std::vector<std::string> out;
    // Empties the buffer; capturing goes on.
    out.swap(State().captured);
    return out;
}

void Log::SetQuiet(bool quiet) { State().quiet = quiet; }

}  // namespace fb
