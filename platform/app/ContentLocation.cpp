/*
 * Works out the content folder from the running program's own path and falls back to
 * FB_CONTENT_DIR.
 */
#include "platform/app/ContentLocation.h"

#include <filesystem>

namespace fb {

std::string InstalledContentDir(const std::string& executable) {
    namespace fs = std::filesystem;
    if (executable.empty()) return {};
    // The two parent steps drop the file name and then its folder: /opt/bin/flingball leads to
    // /opt/share/flingball.
    fs::path content = fs::path(executable).parent_path().parent_path() / "share" / "flingball";
    std::error_code ec;
    if (!fs::is_regular_file(content / "project.json", ec)) return {};
    return content.lexically_normal().string();
}

std::string DefaultContentDir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string installed = ec ? std::string() : InstalledContentDir(self.string());
    return installed.empty() ? std::string(FB_CONTENT_DIR) : installed;
}

}  // namespace fb
