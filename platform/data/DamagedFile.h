#pragma once
// Keeps a file that could not be understood: it is renamed, never overwritten or deleted.

#include <string>

namespace fb {

class DamagedFile {
public:
    static constexpr int kMaxKeptCopies = 1000;  // ".corrupt.1" to ".corrupt.1000" after ".corrupt"

    // Renames `path` to "<path>.corrupt", or to "<path>.corrupt.1", ".2", ... when that name is
    // taken, so that an older kept file survives. Returns the new path in `keptAs`; on failure
    // the file stays where it was and `error` says why.
    static bool MoveAside(const std::string& path, std::string& keptAs, std::string& error);
};

}  // namespace fb
