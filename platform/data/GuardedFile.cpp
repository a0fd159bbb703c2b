/*
 * Reads files up to a cap and lists folders by extension, turning system failures into a status
 * and a reason. Read opens first and then inspects the descriptor, so the checks and the bytes
 * concern the same file. Its loop is bounded by the cap even if the file grows while being read.
 * List returns paths without opening them, so a listed entry may still be refused by Read.
 */
#include "platform/data/GuardedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fb {
namespace {

// Files of these look regular but are made by the kernel as they are read: /proc/kmsg blocks,
// /proc/self/mem fails part-way, others never end.
bool IsKernelFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    // The type of f_type differs between platforms and may be signed; the cast lets values with
    // the high bit set, such as 0xcafe4a11, match.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x6e736673:  // nsfs
        case 0x42494e4d:  // binfmt_misc
        case 0xcafe4a11:  // bpf
        case 0x50495045:  // pipefs
        case 0x534f434b:  // sockfs
            return true;
        default:
            return false;
    }
}

// A refusal made here carries no bytes; only TooLarge, which Read fills in itself, returns some.
FileBytes Refused(FileBytes::Status status, std::string why, bool systemError = false) {
    FileBytes out;
    out.status = status;
    out.why = std::move(why);
    out.systemError = systemError;
    return out;
}

// Closes on every way out.
struct Descriptor {
    // Negative when open failed, in which case there is nothing to close.
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Uses the largest unit that divides evenly: 8388608 gives "8 MiB", while 1536 is not a whole
// number of KiB and stays "1536 bytes".
std::string GuardedFile::SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return "larger than " + std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return "larger than " + std::to_string(bytes >> 10) + " KiB";
    return "larger than " + std::to_string(bytes) + " bytes";
}

FileBytes GuardedFile::Read(const std::string& path, size_t maxBytes) {
    // Non-blocking, so that a FIFO never holds the game; then the opened file itself is checked,
    // which no swap of the path after a check can fool.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) {
        // Saved at once, since later library calls may change errno.
        const int err = errno;
        return Refused(err == ENOENT ? FileBytes::Status::Missing : FileBytes::Status::Unreadable, std::strerror(err),
                       true);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return Refused(FileBytes::Status::Unreadable, std::strerror(errno), true);
    if (S_ISDIR(st.st_mode)) return Refused(FileBytes::Status::Unreadable, "a folder, not a file");
    if (!S_ISREG(st.st_mode) || IsKernelFileSystem(file.fd)) {
        return Refused(FileBytes::Status::Unreadable, "not a regular file");
    }
    FileBytes out;
    out.status = FileBytes::Status::Read;
    const bool tooLarge = static_cast<unsigned long long>(st.st_size) > maxBytes;
    // Never more than the cap, and one byte more to see a file that grew past it meanwhile.
    const size_t limit = tooLarge ? maxBytes : maxBytes + 1;
    // The size the system reports is capped here, so a huge file does not reserve memory beyond
    // the limit.
    out.bytes.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), maxBytes) + 1);
    char buffer[16384];
    while (out.bytes.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - out.bytes.size());
        const ssize_t n = ::read(file.fd, buffer, want);
        // A signal interrupted the read before it got data; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            return Refused(FileBytes::Status::Unreadable,
                           err == EAGAIN ? std::string("it would block") : std::string(std::strerror(err)), true);
        }
        // End of file. A file that shrank since fstat ends here early and still counts as read.
        if (n == 0) break;
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    // With a cap of 64, a file of 100 bytes stops at 64 and is too large by its reported size. One
    // that grew from 60 to 70 is read up to 65, which reveals the growth, and is cut back to 64.
    if (tooLarge || out.bytes.size() > maxBytes) {
        out.status = FileBytes::Status::TooLarge;
        out.bytes.resize(std::min(out.bytes.size(), maxBytes));
        out.why = SizeText(maxBytes);
    }
    return out;
}

FolderEntries GuardedFile::List(const std::string& folder, std::string_view extension, size_t maxFiles) {
    namespace fs = std::filesystem;
    FolderEntries out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        out.status = ec == std::errc::no_such_file_or_directory ? FolderEntries::Status::Missing
                                                                 : FolderEntries::Status::Unreadable;
        out.why = ec == std::errc::not_a_directory ? std::string("not a folder") : ec.message();
        return out;
    }
    out.status = FolderEntries::Status::Listed;
    // A failed increment turns the iterator into the end iterator, so the loop stops and ec is
    // examined afterwards.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The strict comparison leaves out a file named just ".json", which has no name before the
        // extension.
        if (name.size() > extension.size() && name.ends_with(extension)) {
            out.files.push_back(it->path().string());
            // Which files were collected by then depends on directory order, as sorting comes
            // later.
            if (out.files.size() > maxFiles) break;
        }
    }
    if (ec) {
        out.status = FolderEntries::Status::Unreadable;
        out.why = ec.message();
        // A partial list is dropped, so a caller cannot mistake it for the whole folder.
        out.files.clear();
        return out;
    }
    std::sort(out.files.begin(), out.files.end());
    return out;
}

}  // namespace fb
