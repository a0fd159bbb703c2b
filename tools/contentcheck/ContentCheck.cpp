// fb-content-check: loads every scene (or the scene files named) in-process, as the
// game would, and refuses what would make a level unplayable (rules/ContentRules). Each problem is one
// line naming the file and the object: "scenes/Level3.json: SpawnSpot: ...". A numbered
// level that passes is searched for dead ends (tools/solver), or its findings record
// answers for it while its play content matches.
//
//   fb-content-check [--content DIR] [--findings FILE] [--jobs N] [--no-dead-ends] [SCENE.json ...]
//
// Exit 0 when every scene passes, 1 with problems, 2 on a usage error.

#include <algorithm>
#include <cstdlib>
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
#include "tools/solver/Findings.h"
#include "tools/solver/LevelAtPace.h"

namespace {

namespace fs = std::filesystem;

// The dead ends of a numbered level: the record's while the level's play content matches
// it, else the solver's search.
void CheckDeadEnds(const std::string& label, const fs::path& file, const std::string& content,
                   const solver::Record& record, int jobs, const fs::path& work, std::vector<std::string>& problems) {
    const std::string level = file.stem().string();
    std::vector<std::string> ends;
    const solver::Findings* known = record.Find(level);
    if (known && known->hash == solver::PlayContentHash(content, file.string())) {
        ends = known->stuck;
    } else {
        const solver::Setup setup{file.string(), content, {}};
        const solver::LevelAtPace searched(setup, solver::kHumanPace, jobs, work);
        if (searched.Loaded()) {
            solver::DeadEndLimits quietly;
            quietly.quiet = true;
            ends = searched.DeadEnds(quietly);
        }
    }
    for (const std::string& e : ends) {
        problems.push_back(label + ": a dead end: neither the portal nor a loss can be reached from " + e);
    }
}

}  // namespace

int Usage() {
    std::cerr << "usage: fb-content-check [--content DIR] [--findings FILE] [--jobs N] [--no-dead-ends] [SCENE.json ...]\n"
                 "  checks every scene of DIR/scenes (default: the game's content) or the files named;\n"
                 "  a numbered level's dead ends come from the solver's findings record FILE (default: the\n"
                 "  source tree's tests/levels/findings.json) while its play content matches, else from a\n"
                 "  search in N processes (default 2); --no-dead-ends leaves that out\n";
    return 2;
}

int main(int argc, char** argv) {
    std::string content = FB_CONTENT_DIR;
    std::string findings = FB_SOURCE_DIR "/tests/levels/findings.json";
    int jobs = 2;
    bool deadEnds = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (a == "--findings" && i + 1 < argc) {
            findings = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
            if (jobs < 1 || jobs > 64) return Usage();
        } else if (a == "--no-dead-ends") {
            deadEnds = false;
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
    solver::Record record;
    std::string error;
    if (!record.Load(findings, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    const fs::path data = fs::temp_directory_path() / ("fb-content-check-" + std::to_string(::getpid()));
    fs::create_directories(data);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data.string());
    std::vector<std::string> problems;
    for (const auto& f : files) {
        const fs::path path = fs::absolute(f);
        std::string label = path.filename().string();
        if (path.parent_path().filename() == "scenes") label = "scenes/" + label;
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = content;
        config.dataDir = data.string();
        auto engine = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
        const bool level = contentcheck::SceneCheck(label, problems).Run(*engine, path.string(), path.stem().string());
        engine.reset();
        if (level && deadEnds) CheckDeadEnds(label, path, content, record, jobs, data / "search", problems);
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
