#pragma once
// Image names and where their files are. "Name" is content/images/Name.png;
// "Folder/Name" is content/images/Folder/Name.png. The folder "Flags" also holds
// the country flags of the system's flag package (16x11 PNGs named by lower-case
// country code), with the content folder's own files taking precedence.

#include <string>
#include <string_view>
#include <vector>

namespace fb {

class ImageLibrary {
public:
    static constexpr const char* kFlagFolder = "Flags";
    static constexpr const char* kSystemFlags = "/usr/share/flags/countries/16x11";

    // The PNG file of an image name, or "" when there is none (or the name is unsafe).
    static std::string PathOf(const std::string& contentDir, std::string_view name);
    static bool Exists(const std::string& contentDir, std::string_view name);
    // Every image name in a folder ("Flags/ad", "Flags/ae", ...), sorted, no duplicates.
    static std::vector<std::string> Folder(const std::string& contentDir, std::string_view folder);
    // "Flags/us" -> "us".
    static std::string BaseName(std::string_view name);
    // The content folder of the running engine, else the built-in one.
    static std::string CurrentContentDir();
};

}  // namespace fb
