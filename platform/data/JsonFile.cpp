/*
 * Turns a file into a JSON value or a single LoadError. ReadJsonFile checks the opened descriptor,
 * reads the bytes under a size cap and hands them to ParseJsonText, which runs CheckJsonText
 * before the parser. Their refusals go through one helper, so the messages share a form.
 * IsReadableRegularFile stands apart: it looks at a path without opening it and reports through
 * its return value.
 */
#include "platform/data/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/data/LoadContext.h"

namespace fb {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& what) { throw LoadError(file + ": /: " + what); }

// Deepest nesting of brackets outside strings: checked before parsing, so that nothing later
// (parser, destructor, our builders) recurses without bound.
int NestingDepth(std::string_view text, int limit) {
    // Brackets are counted without matching their kinds, since the parser rejects a mismatch
    // later. "[[{}]]" gives 3.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level too many settles the matter, so the rest of the text is not scanned.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

bool IsReadableRegularFile(const std::string& file, std::string& why) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    return true;
}

void CheckJsonText(std::string_view text, const std::string& file) {
    if (text.size() > JsonLimits::kMaxBytes) {
        Refuse(file, "larger than " + std::to_string(JsonLimits::kMaxBytes >> 20) + " MiB");
    }
    if (NestingDepth(text, JsonLimits::kMaxDepth) > JsonLimits::kMaxDepth) {
        Refuse(file, "nested deeper than " + std::to_string(JsonLimits::kMaxDepth) + " levels");
    }
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    CheckJsonText(text, file);
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        Refuse(file, std::string("not valid JSON: ") + e.what());
    }
}

nlohmann::json ReadJsonFile(const std::string& file) {
    // Non-blocking, so that a FIFO never holds start-up; then the opened file itself is checked.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Refuse(file, std::string("cannot be read: ") + std::strerror(errno));
    // Zeroed, so that the folder test below has a defined value even when fstat fails.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        Refuse(file, folder ? "a folder, not a file" : "not a regular file");
    }
    // Saves reading a file that is too large already. The size can still change afterwards, so the
    // loop has its own limit.
    if (static_cast<size_t>(st.st_size) > JsonLimits::kMaxBytes) {
        ::close(fd);
        Refuse(file, "larger than " + std::to_string(JsonLimits::kMaxBytes >> 20) + " MiB");
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            int err = errno;
            ::close(fd);
            Refuse(file, std::string("cannot be read: ") + std::strerror(err));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > JsonLimits::kMaxBytes) break;  // grew while we read: the check below says so
    }
    ::close(fd);
    return ParseJsonText(text, file);
}

}  // namespace fb
