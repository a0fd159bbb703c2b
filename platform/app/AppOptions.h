#pragma once
// The command line of the game and of the headless runner.

#include <cstdint>
#include <optional>
#include <string>

namespace fb {

struct AppOptions {
    bool headless = false;
    bool help = false;
    std::string dataDir;      // empty: the default data folder
    std::string scene;        // empty: the project's first scene
    std::string contentDir;   // empty: the built-in content folder
    std::optional<uint64_t> seed;
    int width = 1280;
    int height = 720;
    std::string script;       // "-" for standard input
    long frames = -1;         // -1: no limit
    std::string logFile;
    std::string serviceUrl;   // empty: the embedded score service
    std::string ads = "house";  // the advert backend: "house" or "test"

    // Parses argv; on a bad option returns false with a message.
    static bool Parse(int argc, const char* const* argv, AppOptions& out, std::string& error);
    static const char* HelpText();
};

}  // namespace fb
