/*
 * Judges one scene in a fixed order: load it, check what its manager refers to, then measure where
 * things stand. Run gives up early when the scene does not load, has no manager, or lacks the
 * spawn spot or an edge marker, since the geometry tests need those objects. Otherwise it carries
 * on after a problem, so one pass can report several. Findings go through Refuse, and Run's answer
 * depends on whether the caller's problem list grew.
 */
#include "tools/contentcheck/rules/ContentRules.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/editor/PlayerLevelMode.h"
#include "game/globals/GameGlobals.h"
#include "game/level/MainManager.h"
#include "game/objects/BatSmashManager.h"
#include "game/objects/Portal.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace contentcheck {
namespace {

// What the camera shows beyond the edge markers at its closest zoom (a camera of
// size 5 on a 16:9 screen): the markers limit the camera's centre, not the view.
constexpr float kViewHalfWidth = 5.0f * 16.0f / 9.0f;
// Half the height is the camera size itself; half the width is 5 * 16 / 9, about 8.89 units.
constexpr float kViewHalfHeight = 5.0f;
// The spawn spot must have ground this close below it.
constexpr float kSpawnGroundReach = 3.0f;

// Rounds to hundredths to keep messages short: (1.23456, 2) is printed as "(1.23, 2)".
std::string Pos(fb::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", std::round(p.x * 100) / 100, std::round(p.y * 100) / 100);
    return buf;
}

// "12" of "Level12"; "" for a name that is not Level and digits.
std::string LevelNumberOf(const std::string& sceneName) {
    // "Level" alone and "Level2b" both give "", so such scenes are not held to the rules for
    // numbered names.
    const std::string prefix = "Level";
    if (!sceneName.starts_with(prefix) || sceneName.size() == prefix.size()) return "";
    const std::string digits = sceneName.substr(prefix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos ? digits : "";
}

}  // namespace

SceneCheck::SceneCheck(const std::string& label, std::vector<std::string>& problems) : label_(label), problems_(problems) {}

// Records each problem twice: as a finished line in the caller's list, and as an object and text
// pair for Found. An empty object stands for the whole scene and leaves its part out of the line.
void SceneCheck::Refuse(const std::string& object, const std::string& what) {
problems_.push_back(label_ + ": " + (object.empty() ? "" : object + ": ") + what);
found_.push_back({object, what});
}

bool SceneCheck::Run(fb::Engine& engine, const std::string& file, const std::string& sceneName) {
    // The list may already hold problems of earlier scenes, so passing means that it did not grow
    // during this run, not that it is empty.
    const size_t before = problems_.size();
    // Capturing starts before the load so that the last line logged can be given as the reason
    // when loading fails.
    fb::Log::StartCapture();
    const bool loaded = engine.LoadSceneNow(file);
    const std::vector<std::string> log = fb::Log::TakeCaptured();
    if (!loaded) {
        std::string why = log.empty() ? "refused" : log.back();
        Refuse("", "does not load: " + why);
        return false;
    }
    auto* manager = engine.FindComponent<game::MainManager>(true);
    const std::string number = LevelNumberOf(sceneName);
    const bool namedAsLevel = !number.empty();
    // A scene without a manager is only a problem if its name promises a level; others, such as a
    // menu, end here with nothing refused.
    if (!manager) {
        if (namedAsLevel) Refuse("", "a level scene needs a LevelManager (MainManager)");
        return false;
    }
    const std::string managerName = manager->Object().Path();
    const bool isLevel = !manager->IsEndless && !manager->IsBatSmash && manager->LevelNumber >= 1;
    // The numbers are compared as text, so Level07 does not match LevelNumber 7, while Level7
    // does.
    if (namedAsLevel && (!isLevel || std::to_string(manager->LevelNumber) != number)) {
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
    // A player's level has no number and is a level all the same.
    const bool playerLevel = engine.FindComponent<game::PlayerLevelMode>(true) != nullptr;
    // Must exclude player levels, which also have no number; otherwise they would escape the
    // dialog and portal rules below.
    const bool freePlay = !manager->IsEndless && !manager->IsBatSmash && manager->LevelNumber < 1 && !playerLevel;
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
    // The three missing pieces are reported separately above before giving up, so an author sees
    // them together.
    if (!spawn || !topLeft || !bottomRight) return false;
    CheckGeometry(engine, *spawn, *topLeft, *bottomRight, manager->IsBatSmash);
    return isLevel && problems_.size() == before;
}

void SceneCheck::CheckGeometry(fb::Engine& engine, fb::GameObject& spawn, fb::GameObject& topLeft,
                               fb::GameObject& bottomRight, bool arena) {
    fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
    const int terrainLayer = engine.LayerIndex("TerrainLayer");
    // The layer becomes one bit of a 32-bit mask below, and shifting by a negative amount or by 32
    // and more is undefined.
    if (!world || terrainLayer < 0 || terrainLayer >= 32) {
        Refuse("", "no physics world or no TerrainLayer to check against");
        return;
    }
    // Run loads the scene without running a frame, so the world is synced before the ray and point
    // queries rely on it.
    world->Sync();
    const uint32_t terrain = 1u << terrainLayer;
    const fb::Vec2 tl = topLeft.Position().xy();
    const fb::Vec2 br = bottomRight.Position().xy();
    // Y grows upwards, so the top left marker needs the smaller x and the larger y. Without this
    // order the frame and view tests below would have no meaning.
    if (!(tl.x < br.x && tl.y > br.y)) {
        Refuse(topLeft.Path(), Pos(tl) + " is not above and left of " + bottomRight.Path() + " " + Pos(br));
        return;
    }
    // What the camera can show.
    const fb::Vec2 viewMin{tl.x - kViewHalfWidth, br.y - kViewHalfHeight};
    // With the right marker at x = 20 the camera can show up to about x = 28.89.
    const fb::Vec2 viewMax{br.x + kViewHalfWidth, tl.y + kViewHalfHeight};
    // The left, right and top edges count as inside, but a point exactly on the bottom edge does
    // not.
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
        // Refuses only terrain that lies wholly outside the view; with the view ending at x =
        // 28.89, a piece starting at 28 passes and one starting at 30 does not.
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
        // Only the centre of the bounds is tested, so a piece partly sunk into the ground passes
        // while its centre is clear.
        const fb::Vec2 at = c->Bounds().center;
        if (InsideTerrain(*world, at, terrain)) {
            Refuse(c->Object().Path(), "starts inside terrain at " + Pos(at));
        }
    }
}

// Solid terrain shapes contain the point, or an odd number of ground lines lies
// above it (an open line is ground filled downwards, as it is drawn).
bool SceneCheck::InsideTerrain(fb::PhysicsWorld& world, fb::Vec2 p, uint32_t terrain) {
    // A solid shape settles it at once; open lines have no inside to overlap, so they are counted
    // by rays going up.
    if (!world.OverlapPoint(p, terrain, false).empty()) return true;
    int lines = 0;
    fb::Vec2 from = p;
    for (int i = 0; i < 64; ++i) {
        const fb::RaycastHit hit = world.Raycast(from, {0, 1}, 1000, terrain);
        if (!hit) break;
        if (dynamic_cast<fb::EdgeCollider2D*>(hit.collider)) ++lines;
        // Starts the next ray just above the hit, or it could find the same line again. Solid
        // shapes on the way are stepped past without being counted.
        from = hit.point + fb::Vec2{0, 1e-3f};
    }
    // One line above means the point is in the ground below it; two, say at y = 2 and y = 5 over a
    // point at y = 1, mean open space again.
    return lines % 2 == 1;
}

}  // namespace contentcheck
