#pragma once
// The files the board pages link to, all held in memory from the start: the stylesheet
// and icon built into the server (server/web/, the game's unknown flag) and the country
// flags of the system's flag package, the same 16x11 PNGs the game shows.
//   /static/board.css, /static/icon.png, /static/unknown-flag.png, /flags/de.png
// A link carries its file's version (?v=...); a request with the current version may be
// kept for good, any other for an hour.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/WebAnswer.h"

namespace fb::service {

struct EmbeddedFile {
    std::string_view name;  // "board.css"
    std::string_view bytes;
};
// Made at build time from server/web/ (server/web/Embed.cmake).
const std::vector<EmbeddedFile>& EmbeddedWebFiles();

class StaticFiles {
public:
    // Where the game finds its flags too (famfamfam-flag-png).
    static constexpr const char* kSystemFlags = "/usr/share/flags/countries/16x11";

    // Reads every flag of `flagsFolder` (two-letter names); a missing folder leaves only
    // the unknown flag, which FlagCount() tells.
    explicit StaticFiles(const std::string& flagsFolder = kSystemFlags);

    // The answer for a path, or none when the path is not one of these files.
    std::optional<WebAnswer> Answer(std::string_view path, std::string_view query) const;
    // A file's path with its version, for links: "/static/board.css?v=1a2b3c4d".
    std::string Link(std::string_view path) const;
    // The link to a country's flag (two letters, any case), or to the unknown flag.
    std::string FlagLink(const std::optional<std::string>& country) const;
    std::size_t FlagCount() const { return flags_; }

private:
    struct File {
        std::string_view contentType;
        std::string body;
        std::string etag;
        std::string version;
    };
    void Add(std::string path, std::string_view contentType, std::string body);

    std::map<std::string, File, std::less<>> files_;
    std::size_t flags_ = 0;
    // The link of every two-letter code (aa to zz), made once: a page asks 50 times.
    std::vector<std::string> flagLinks_;
    std::string unknownFlag_;
};

}  // namespace fb::service
