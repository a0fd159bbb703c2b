#pragma once
// A save that cannot be made, also for root: a folder where the save's temporary file goes, and
// every name it could be moved aside to taken. (A stale folder alone no longer stops a save:
// AtomicFile moves it aside first.)

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"

namespace fbtest {

inline void BlockSaves(const std::string& file) {
    const std::string tmp = fb::AtomicFile::TemporaryPath(file);
    std::filesystem::create_directories(tmp);
    std::ofstream(tmp + ".corrupt") << "";
    for (int n = 1; n <= fb::DamagedFile::kMaxKeptCopies; ++n) std::ofstream(tmp + ".corrupt." + std::to_string(n)) << "";
}

inline void UnblockSaves(const std::string& file) {
    const std::string tmp = fb::AtomicFile::TemporaryPath(file);
    std::filesystem::remove_all(tmp);
    std::filesystem::remove(tmp + ".corrupt");
    for (int n = 1; n <= fb::DamagedFile::kMaxKeptCopies; ++n) std::filesystem::remove(tmp + ".corrupt." + std::to_string(n));
}

}  // namespace fbtest
