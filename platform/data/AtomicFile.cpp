/*
 * Replaces a file by writing a temporary sibling, flushing it and renaming it over the target, so
 * the old content stays until the new is complete. Each step before the rename must succeed, or
 * the temporary file is unlinked and the error text is filled in. Reading collects the whole file
 * in chunks.
 */
#include "platform/data/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

std::string AtomicFile::TemporaryPath(const std::string& path) { return path + ".tmp"; }

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string tmp = TemporaryPath(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = Reason("cannot create", tmp, errno);
        return false;
    }
    // errno is passed in as an argument, so it is captured before close and unlink can overwrite
    // it.
    const auto fail = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        error = Reason(step, tmp, err);
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 6 of 10 go out, the next pass sends 4 from
        // offset 6.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        // Without this, a write that makes no progress would loop forever.
        if (n == 0) return fail("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    // Must come before the rename, or a crash could leave the new name on unwritten data.
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    // Does not go through fail, which would close the descriptor a second time.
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
    SyncFolder(path);
    return true;
}

bool AtomicFile::ReadAll(const std::string& path, std::string& bytes, std::string& error) {
    // After a failed read, bytes may hold the part read so far.
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            error = std::string("cannot read: ") + std::strerror(err);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace fb
