/*
 * Gives each TempDir object its own folder under the system's temporary directory, made on
 * construction and deleted with its contents on destruction, so the paths it hands out are good
 * only during its life.
 */
#pragma once
// A fresh folder for one test, removed afterwards, with helpers to write files in it.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fbtest {

class TempDir {
public:
    TempDir() {
        // Process id plus counter keeps names apart: the first two in process 4242 are
        // fbtest-4242-0 and fbtest-4242-1.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("fbtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error code a failed removal is ignored instead of throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path() const { return path_.string(); }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

    // Writes `text` to the relative path, creating folders.
    std::string Write(const std::string& rel, const std::string& text) const {
        auto file = path_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << text;
        return file.string();
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

}  // namespace fbtest
