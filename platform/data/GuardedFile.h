#pragma once
// Reading a file, or listing a folder, whatever is found at the path: every file the game reads
// comes through here. Only a regular file is read (not a FIFO, a device, a folder or a file of the
// kernel's /proc or /sys), it is opened without blocking, its size is checked before a byte is
// read, and every system error comes back as one reason instead of an exception.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

struct FileBytes {
    enum class Status {
        Read,        // `bytes` holds the whole file
        Missing,     // nothing at the path
        Unreadable,  // something is there that cannot or must not be read; `why` says what
        TooLarge,    // larger than the cap; `bytes` holds its first `maxBytes`, for salvage
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string why;  // for all but Read: "No such file or directory", "not a regular file", ...
    bool systemError = false;  // `why` is the system's reason for a failed open or read

    bool Ok() const { return status == Status::Read; }
    // What follows "FILE: " in a refusal: "cannot be read: Permission denied", "not a regular file".
    std::string Phrase() const { return systemError ? "cannot be read: " + why : why; }
};

struct FolderEntries {
    enum class Status { Listed, Missing, Unreadable };
    Status status = Status::Missing;
    std::vector<std::string> files;  // paths, sorted; whatever they are (Read says what cannot be read)
    std::string why;

    bool Ok() const { return status == Status::Listed; }
};

class GuardedFile {
public:
    static FileBytes Read(const std::string& path, size_t maxBytes);

    // The files of `folder` whose names end in `extension` (".json"); with `maxFiles`, listing stops
    // one past it, so that the caller can say the folder holds too many.
    static FolderEntries List(const std::string& folder, std::string_view extension,
                              size_t maxFiles = static_cast<size_t>(-1));

    // "larger than 8 MiB" / "larger than 64 KiB" / "larger than 300 bytes".
    static std::string SizeText(size_t bytes);
};

}  // namespace fb
