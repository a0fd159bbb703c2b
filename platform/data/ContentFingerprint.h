#pragma once
// A start remembers that the content folder passed every check, so that the next start with the
// same files and the same program skips checking them again (about a third of a headless start).
// The key covers each file's path in the folder and its bytes, and the program file that ran the
// checks; anything it cannot read plainly (a link, a folder that cannot be listed, a file that is
// not regular or is too large) gives no key, and the full check runs.

#include <cstdint>
#include <optional>
#include <string>

namespace fb {

class ContentFingerprint {
public:
    static std::optional<uint64_t> Of(const std::string& contentDir);

    // Whether `dataDir` remembers `key` as checked and passed; false without a data folder.
    static bool Passed(const std::string& dataDir, uint64_t key);
    // Best effort: a start that cannot write it only checks again next time.
    static void RememberPassed(const std::string& dataDir, uint64_t key);

    // The file in the data folder that holds the key.
    static std::string PathIn(const std::string& dataDir);
};

}  // namespace fb
