#include "platform/data/DamagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fb {
namespace {

// Renames without replacing an existing file. Returns 0, or the errno of the failure.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot refuse a replacement by itself: check first. One thread, so no race
    // within the game.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    return errno;
}

}  // namespace

bool DamagedFile::MoveAside(const std::string& path, std::string& keptAs, std::string& error) {
    for (int n = 0; n <= DamagedFile::kMaxKeptCopies; ++n) {
        std::string target = path;
        target += ".corrupt";
        if (n > 0) {
            target += '.';
            target += std::to_string(n);
        }
        int err = RenameNoReplace(path, target);
        if (err == 0) {
            keptAs = target;
            return true;
        }
        if (err != EEXIST) {
            error = "cannot rename " + path + " to " + target + ": " + std::strerror(err);
            return false;
        }
    }
    error = "cannot rename " + path + ": " + std::to_string(DamagedFile::kMaxKeptCopies + 1) + " damaged copies are kept already";
    return false;
}

}  // namespace fb
