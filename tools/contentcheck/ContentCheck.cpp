// fb-content-check: loads every scene (or the scene files named) in-process, as the
// game would, and refuses what would make a level unplayable (ContentRules). Each problem is one
// line naming the file and the object: "scenes/Level3.json: SpawnSpot: ...".
//
//   fb-content-check [--content DIR] [SCENE.json ...]
//
// Exit 0 when every scene passes, 1 with problems, 2 on a usage error.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "tools/contentcheck/rules/ContentRules.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::cerr << "usage: fb-content-check [--content DIR] [SCENE.json ...]\n"
                 "  checks every scene of DIR/scenes (default: the game's content) or the files named\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string content = FB_CONTENT_DIR;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (!fs::is_directory(content)) return Usage();
    if (files.empty()) {
        for (const auto& e : fs::directory_iterator(fs::path(content) / "scenes")) {
            if (e.path().extension() == ".json") files.push_back(e.path().string());
        }
        std::sort(files.begin(), files.end());
    }
    for (const auto& f : files) {
        if (!fs::is_regular_file(f)) {
            std::cerr << f << ": no such scene file\n";
            return Usage();
        }
    }

    const fs::path data = fs::temp_directory_path() / ("fb-content-check-" + std::to_string(::getpid()));
    fs::create_directories(data);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data.string());

    std::vector<std::string> problems;
    for (const auto& f : files) {
        const fs::path path(f);
        std::string label = path.filename().string();
        if (path.parent_path().filename() == "scenes") label = "scenes/" + label;
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = content;
        config.dataDir = data.string();
        auto engine = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
        contentcheck::SceneCheck(label, problems).Run(*engine, fs::absolute(path).string(), path.stem().string());
        engine.reset();
    }
    fs::remove_all(data);
    for (const auto& p : problems) std::cout << p << "\n";
    if (!problems.empty()) {
        std::cout << problems.size() << " problem(s) in " << files.size() << " scene(s)\n";
        return 1;
    }
    std::cout << files.size() << " scene(s) pass the content checks\n";
    return 0;
}
