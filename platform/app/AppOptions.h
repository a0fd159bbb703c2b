#pragma once
// The command line of the game and of the headless runner.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/CommandLine.h"

namespace fb {

struct AppOptions {
    static constexpr int kMaxSide = 16384;            // --size, either way
    static constexpr long kMaxFrames = 1'000'000'000;  // --frames

    bool headless = false;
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
    bool intro = false;         // the levels' opening tours in a headless or scripted run too
    std::string renderer = "auto";  // how a window shows frames: "auto", "software" or "gl"

    // Headless, or a script plays (in a window too): frames of exactly 1/60 s, seed 1 unless
    // given, and answers awaited, so that a script plays the same everywhere.
    bool OnVirtualClock() const { return headless || !script.empty(); }

    // Every option of the game, declared once and bound to `into`: parsing, the
    // refusals and `--help` (without the part that reads the content) come from it.
    static CommandLine Table(AppOptions& into);
};

}  // namespace fb
