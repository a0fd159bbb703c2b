#include "platform/data/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/data/DamagedFile.h"

namespace fb {
namespace {

std::string Reason(const char* step, const std::string& path, int err) {
    return std::string(step) + " " + path + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    // "a/b.json" gives "a", "/b.json" gives "/", and a bare "b.json" gives ".".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// After a rename the folder entry itself must reach the disk too; best effort.
void SyncFolder(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Clears the way for a new temporary file. A file left by a crash is ours and goes; anything
// else is never opened: a folder may hold someone's files and is moved aside, and a link, a
// FIFO or a device node is only a name, removed without touching what it leads to.
bool ClearStaleTemporary(const std::string& tmp, std::string& error) {
    struct stat st {};
    if (::lstat(tmp.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = Reason("cannot look at", tmp, errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        if (::unlink(tmp.c_str()) == 0 || errno == ENOENT) return true;
        error = Reason("cannot remove the stale", tmp, errno);
        return false;
    }
    const char* kind = KindOf(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
        std::string keptAs, moveError;
        if (!DamagedFile::MoveAside(tmp, keptAs, moveError)) {
            error = "cannot move the stale " + tmp + " (" + kind + ") aside: " + moveError;
            return false;
        }
        Log::Line(tmp + " was " + kind + ", not a temporary file; moved aside as " + keptAs);
        return true;
    }
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) {
        error = Reason((std::string("cannot remove the stale ") + kind).c_str(), tmp, errno);
        return false;
    }
    Log::Line(tmp + " was " + kind + ", not a temporary file; removed it (what it led to is untouched)");
    return true;
}

}  // namespace

std::string AtomicFile::TemporaryPath(const std::string& path) { return path + ".tmp"; }

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string& error, bool toDisk) {
    const std::string tmp = TemporaryPath(path);
    if (!ClearStaleTemporary(tmp, error)) return false;
    // A new file only: whatever appears at the name meanwhile is refused, never followed.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = Reason("cannot create", tmp, errno);
        return false;
    }
    const auto fail = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        error = Reason(step, tmp, err);
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        if (n == 0) return fail("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    if (toDisk && ::fsync(fd) != 0) return fail("cannot flush", errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        error = Reason("cannot close", tmp, err);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        error = "cannot replace " + path + ": " + std::strerror(err);
        return false;
    }
    if (toDisk) SyncFolder(path);
    return true;
}

}  // namespace fb
