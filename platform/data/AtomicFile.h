#pragma once
// Whole-file writes that never leave a half-written or missing file behind, and never follow or
// wait on whatever is found where the temporary file goes.

#include <string>
#include <string_view>

namespace fb {

class AtomicFile {
public:
    // Writes `bytes` to "<path>.tmp" in the same folder, flushes it to disk and renames it over
    // `path`. A stale temporary file (left by a crash) is removed first; one that is no file (a
    // folder, a link, a FIFO) is moved aside or removed without being opened or followed, with one
    // log line. The temporary file is made new (O_EXCL | O_NOFOLLOW | O_NONBLOCK), so the write
    // never lands in another file and never blocks. On failure the old file at `path` is left
    // exactly as it was, the temporary file is removed, and `error` names the step and the
    // system's reason.
    // `toDisk` false skips the flushes, for files a crash may lose (state dumps).
    static bool Write(const std::string& path, std::string_view bytes, std::string& error, bool toDisk = true);

    // The temporary file that Write uses for `path`.
    static std::string TemporaryPath(const std::string& path);
};

}  // namespace fb
