/*
 * Gives a test its own directory on disk and small helpers to write, read and look for files in
 * it. TempFolder creates the directory and deletes it when it goes out of scope; the free
 * functions take full paths, such as those from its File method.
 */
#pragma once
// A fresh, empty folder per test, removed afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fbtest {

class TempFolder {
public:
    TempFolder() {
        // Separates several folders within one test; the process id in the name separates test
        // programs running at once.
        static int counter = 0;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
        // Names of parameterised tests contain slashes, which would otherwise make nested folders.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = testing::TempDir() + "fb-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // A test may have removed access rights, which would block the deletion. The error_code
        // forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to nothing still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace fbtest
