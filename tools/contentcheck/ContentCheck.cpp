// fb-content-check: loads every scene (or the scene files named) in-process, as the
// game would, and refuses what would make a level unplayable. Each problem is one
// line naming the file and the object: "scenes/Level3.json: SpawnSpot: ...". A numbered
// level that passes is searched for dead ends (tools/solver), or its findings record
// answers for it while its play content matches.
//
//   fb-content-check [--content DIR] [--findings FILE] [--jobs N] [--no-dead-ends] [SCENE.json ...]
//
// Exit 0 when every scene passes, 1 with problems, 2 on a usage error.

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/level/MainManager.h"
#include "game/main/GameModules.h"
#include "game/objects/BatSmashManager.h"
#include "game/objects/Portal.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "tools/solver/Findings.h"
#include "tools/solver/LevelAtPace.h"

namespace {

namespace fs = std::filesystem;

// What the camera shows beyond the edge markers at its closest zoom (a camera of
// size 5 on a 16:9 screen): the markers limit the camera's centre, not the view.
constexpr float kViewHalfWidth = 5.0f * 16.0f / 9.0f;
constexpr float kViewHalfHeight = 5.0f;
// The spawn spot must have ground this close below it.
constexpr float kSpawnGroundReach = 3.0f;

std::string Pos(fb::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", std::round(p.x * 100) / 100, std::round(p.y * 100) / 100);
    return buf;
}

class SceneCheck {
public:
    SceneCheck(const std::string& label, std::vector<std::string>& problems) : label_(label), problems_(problems) {}

    void Refuse(const std::string& object, const std::string& what) {
        problems_.push_back(label_ + ": " + (object.empty() ? "" : object + ": ") + what);
    }

    // True for a numbered level that passes, to be searched for dead ends.
    bool Run(fb::Engine& engine, const std::string& file, const std::string& sceneName) {
        const size_t before = problems_.size();
        fb::Log::StartCapture();
        const bool loaded = engine.LoadSceneNow(file);
        const std::vector<std::string> log = fb::Log::TakeCaptured();
        if (!loaded) {
            std::string why = log.empty() ? "refused" : log.back();
            Refuse("", "does not load: " + why);
            return false;
        }
        auto* manager = engine.FindComponent<game::MainManager>(true);
        static const std::regex numbered("Level([0-9]+)");
        std::smatch m;
        const bool namedAsLevel = std::regex_match(sceneName, m, numbered);
        if (!manager) {
            if (namedAsLevel) Refuse("", "a level scene needs a LevelManager (MainManager)");
            return false;
        }
        const std::string managerName = manager->Object().Path();
        const bool isLevel = !manager->IsEndless && !manager->IsBatSmash && manager->LevelNumber >= 1;
        if (namedAsLevel && (!isLevel || std::to_string(manager->LevelNumber) != m[1].str())) {
            Refuse(managerName, "LevelNumber " + std::to_string(manager->LevelNumber) +
                                    (isLevel ? "" : " (or a mode flag)") + " does not match the scene name " +
                                    sceneName);
        } else if (isLevel && !namedAsLevel) {
            Refuse(managerName, "LevelNumber " + std::to_string(manager->LevelNumber) +
                                    " in a scene not named Level" + std::to_string(manager->LevelNumber));
        }
        if (isLevel && manager->LevelNumber > game::GameGlobals::MAX_LEVEL) {
            Refuse(managerName, "LevelNumber " + std::to_string(manager->LevelNumber) + " is beyond the last level");
        }
        if (!manager->BallObject) Refuse(managerName, "no BallObject template");
        if (!manager->MainCanvas) Refuse(managerName, "no MainCanvas template");
        // The level list's own manager (no number, no mode) only lets the ball be flung
        // about: it has no end of run and no portal.
        const bool freePlay = !manager->IsEndless && !manager->IsBatSmash && manager->LevelNumber < 1;
        if (!freePlay && !manager->EndGameDialog) Refuse(managerName, "no EndGameDialog template");
        if (manager->IsBatSmash) {
            if (!engine.FindComponent<game::BatSmashManager>(true)) Refuse(managerName, "an arena needs a BatSmashManager");
        } else if (!freePlay && engine.FindComponents<game::Portal>(true).empty()) {
            Refuse(managerName, "no Portal: the level cannot be completed");
        }
        fb::GameObject* spawn = manager->BallSpawnSpot.get();
        fb::GameObject* topLeft = manager->LevelEdgeTopLeft.get();
        fb::GameObject* bottomRight = manager->LevelEdgeBottomRight.get();
        if (!spawn) Refuse(managerName, "no BallSpawnSpot");
        if (!topLeft) Refuse(managerName, "no LevelEdgeTopLeft");
        if (!bottomRight) Refuse(managerName, "no LevelEdgeBottomRight");
        if (!spawn || !topLeft || !bottomRight) return false;
        CheckGeometry(engine, *spawn, *topLeft, *bottomRight, manager->IsBatSmash);
        return isLevel && problems_.size() == before;
    }

private:
    void CheckGeometry(fb::Engine& engine, fb::GameObject& spawn, fb::GameObject& topLeft, fb::GameObject& bottomRight,
                       bool arena) {
        fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
        const int terrainLayer = engine.LayerIndex("TerrainLayer");
        if (!world || terrainLayer < 0 || terrainLayer >= 32) {
            Refuse("", "no physics world or no TerrainLayer to check against");
            return;
        }
        world->Sync();
        const uint32_t terrain = 1u << terrainLayer;
        const fb::Vec2 tl = topLeft.Position().xy();
        const fb::Vec2 br = bottomRight.Position().xy();
        if (!(tl.x < br.x && tl.y > br.y)) {
            Refuse(topLeft.Path(), Pos(tl) + " is not above and left of " + bottomRight.Path() + " " + Pos(br));
            return;
        }
        // What the camera can show.
        const fb::Vec2 viewMin{tl.x - kViewHalfWidth, br.y - kViewHalfHeight};
        const fb::Vec2 viewMax{br.x + kViewHalfWidth, tl.y + kViewHalfHeight};
        auto inFrame = [&](fb::Vec2 p) { return p.x >= tl.x && p.x <= br.x && p.y > br.y && p.y <= tl.y; };

        const fb::Vec2 s = spawn.Position().xy();
        if (!inFrame(s)) {
            Refuse(spawn.Path(), Pos(s) + " lies outside the level edges " + Pos(tl) + " to " + Pos(br));
        } else if (!arena && !world->Raycast(s, {0, -1}, kSpawnGroundReach, terrain)) {
            Refuse(spawn.Path(), Pos(s) + " is not over ground: no terrain within " +
                                     std::to_string(static_cast<int>(kSpawnGroundReach)) + " units below");
        }

        std::vector<fb::Collider2D*> terrainColliders;
        std::vector<fb::Collider2D*> others;
        for (fb::Collider2D* c : engine.FindComponents<fb::Collider2D>(false)) {
            const int layer = c->Object().Layer();
            if (layer == terrainLayer) {
                terrainColliders.push_back(c);
            } else if (layer != engine.LayerIndex("Ball") && layer != engine.LayerIndex("Touch")) {
                others.push_back(c);
            }
        }
        if (terrainColliders.empty() && !arena) Refuse("", "no terrain (no collider on TerrainLayer)");
        for (fb::Collider2D* c : terrainColliders) {
            const fb::Box2 b = c->Bounds();
            if (b.Max().x < viewMin.x || b.Min().x > viewMax.x || b.Max().y < viewMin.y || b.Min().y > viewMax.y) {
                Refuse(c->Object().Path(), "terrain from " + Pos(b.Min()) + " to " + Pos(b.Max()) +
                                               " lies outside what the level edges let the camera show");
            }
        }
        // The edges frame the whole level, the portal as much as the spawn spot.
        for (game::Portal* p : engine.FindComponents<game::Portal>(true)) {
            const fb::Vec2 at = p->Object().Position().xy();
            if (!inFrame(at)) {
                Refuse(p->Object().Path(), Pos(at) + " lies outside the level edges " + Pos(tl) + " to " + Pos(br));
            }
        }
        for (fb::Collider2D* c : others) {
            const fb::Vec2 at = c->Bounds().center;
            if (InsideTerrain(*world, at, terrain)) {
                Refuse(c->Object().Path(), "starts inside terrain at " + Pos(at));
            }
        }
    }

    // Solid terrain shapes contain the point, or an odd number of ground lines lies
    // above it (an open line is ground filled downwards, as it is drawn).
    static bool InsideTerrain(fb::PhysicsWorld& world, fb::Vec2 p, uint32_t terrain) {
        if (!world.OverlapPoint(p, terrain, false).empty()) return true;
        int lines = 0;
        fb::Vec2 from = p;
        for (int i = 0; i < 64; ++i) {
            const fb::RaycastHit hit = world.Raycast(from, {0, 1}, 1000, terrain);
            if (!hit) break;
            if (dynamic_cast<fb::EdgeCollider2D*>(hit.collider)) ++lines;
            from = hit.point + fb::Vec2{0, 1e-3f};
        }
        return lines % 2 == 1;
    }

    std::string label_;
    std::vector<std::string>& problems_;
};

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
        const bool level = SceneCheck(label, problems).Run(*engine, path.string(), path.stem().string());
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
