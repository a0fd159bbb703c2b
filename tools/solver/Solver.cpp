// fb-solve: finds launches that take a level from its start into its portal, playing
// the level in-process as the headless runner does (same script player, 1/60 s
// frames, seed 1, 1280x720, a fresh data folder), and writes them as a runner script
// in the replays' format.
//
//   fb-solve LEVEL [--out FILE] [--max-jumps N] [--beam N] [--jobs N] [--budget S] [--content DIR]
//   fb-solve LEVEL --play SCRIPT [--content DIR]
//
// The search goes one launch deeper at a time, so the first solution has the fewest
// jumps it finds. A try never replays its prefix: a holder process plays a kept
// state's script once, then forks a child for every try, which inherits the whole
// level as it stands and plays one launch on from there. See README.md.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/level/MainManager.h"
#include "game/main/GameModules.h"
#include "game/objects/Breakable.h"
#include "game/objects/Dangerous.h"
#include "game/objects/DoorTrigger.h"
#include "game/objects/Monster.h"
#include "game/objects/Portal.h"
#include "game/objects/Rotation2D.h"
#include "game/objects/TeleportPoint.h"
#include "platform/app/Script.h"
#include "platform/base/Log.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/UiTree.h"

namespace {

namespace fs = std::filesystem;
using game::GameGlobals;

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kStartWait = "wait 1.5\n";  // the ball shows after half a second; the camera glides onto it
constexpr int kRestCapFrames = 600;    // a launch's outcome is judged after at most 10 s
constexpr int kRespawnCapFrames = 180; // a damaged ball is back after 2 s
constexpr int kStillFrames = 15;
constexpr int kSampleEvery = 30;       // launch points while the ball still rolls, every 0.5 s
constexpr int kMaxSamples = 6;
constexpr int kPanelFrames = 180;      // after the portal the panel opens and books the result
constexpr float kPixelsPerPower = 18;
constexpr float kGridCell = 0.5f;

// Purchases before a launch: a click on the in-level menu's button.
struct Purchase {
    GameGlobals::SlideMenuPanelButtonTypes type;
    const char* button;
};
const Purchase kPurchases[] = {
    {GameGlobals::SlideMenuPanelButtonTypes::Undefined, ""},
    {GameGlobals::SlideMenuPanelButtonTypes::Fireball, "FireballButton"},
    {GameGlobals::SlideMenuPanelButtonTypes::SpikeBall, "SpikeBallButton"},
    {GameGlobals::SlideMenuPanelButtonTypes::ElectricBall, "ElectricBallButton"},
    {GameGlobals::SlideMenuPanelButtonTypes::CheckPoint, "CheckPointButton"},
};
constexpr int kCheckpointPurchase = 4;

// ---- what the search passes around ------------------------------------------------------

struct Action {
    int buy = 0;  // index into kPurchases
    float angle = 0;  // degrees, 0 = right, 90 = up
    float power = 0;
    int delayFrames = 0;  // waited before it, where something turns and the moment matters
};

// Where the ball can be launched again: at rest, or grounded while it still rolls.
struct Place {
    int frames = 0;  // after the drag
    float x = 0, y = 0;
    float distance = 0;  // to the portal, around terrain
    float speed = 0;
};

// One try's result; plain data, so it crosses a pipe or a file as it is.
struct Outcome {
    int action = -1;
    bool launched = false;
    bool completed = false;
    bool damaged = false;
    bool dead = false;
    bool resting = false;
    bool checkpoint = false;  // one has been bought (now or before)
    int sx = 0, sy = 0, ex = 0, ey = 0;  // the drag, pixels
    Place end;
    int currency = 0;
    int ballState = 0;
    int lives = 0;
    uint64_t world = 0;  // which doors, blocks and monsters are left
    int progress = 0;
    float closest = 0;  // the flight's nearest approach to a portal
    int samples = 0;
    Place sample[kMaxSamples];
};

struct Step {
    int delayFrames = 0;
    int buy = 0;
    float angle = 0, power = 0;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    int waitFrames = 0;
};

struct State {
    std::vector<Step> steps;
    Outcome at;      // `end` is where this state's ball is
    bool moving = false;
};

struct Options {
    std::string level;
    std::string content = FB_CONTENT_DIR;
    fs::path work;  // data folders
    int jobs = 2;
};

Options g_options;

// ---- the scripts ------------------------------------------------------------------------

// "wait S" for exactly this many frames, as the script parser counts them.
std::string WaitLine(int frames) {
    if (frames <= 0) return "";
    char buf[64];
    for (const char* format : {"%.2f", "%.3f", "%.4f"}) {
        std::snprintf(buf, sizeof buf, format, frames * kFrame);
        fb::Script s;
        std::string error;
        const std::string line = std::string("wait ") + buf + "\n";
        if (fb::Script::Parse(line, "wait", s, error) && s.commands.size() == 1 && s.commands[0].count == frames) return line;
    }
    std::snprintf(buf, sizeof buf, "wait %.4f\n", (frames - 0.5) * kFrame);
    return buf;
}

std::string BuyLines(int buy) {
    if (buy == 0) return "";
    return std::string("click ") + kPurchases[buy].button + "\nwait 0.3\n";
}

std::string DragLine(int sx, int sy, int ex, int ey) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "drag %d %d %d %d 0.4\n", sx, sy, ex, ey);
    return buf;
}

std::string ScriptOf(const std::vector<Step>& steps) {
    std::string s = kStartWait;
    for (const Step& step : steps) s += WaitLine(step.delayFrames) + BuyLines(step.buy) + DragLine(step.sx, step.sy, step.ex, step.ey) + WaitLine(step.waitFrames);
    return s;
}

// ---- the map of distances to the portal -------------------------------------------------

// Distances through free space (terrain lines block, doors and blocks do not), from
// the portal outwards, so a ball under an overhang is not taken for one near the portal.
struct DistanceMap {
    float left = 0, bottom = 0;
    int width = 0, height = 0;
    std::vector<float> cell;
    std::vector<fb::Vec2> portals;
    uint32_t terrainMask = 0;

    fb::Vec2 Centre(int i, int j) const { return {left + (i + 0.5f) * kGridCell, bottom + (j + 0.5f) * kGridCell}; }

    void Build(fb::Engine& engine) {
        for (game::Portal* p : engine.FindComponents<game::Portal>(true)) portals.push_back(p->Object().Position().xy());
        const int terrain = engine.LayerIndex("TerrainLayer");
        terrainMask = terrain >= 0 && terrain < 32 ? 1u << terrain : 0;
        fb::GameObject* topLeft = engine.FindAny("LevelEdgeTopLeft");
        fb::GameObject* bottomRight = engine.FindAny("LevelEdgeBottomRight");
        fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
        if (!topLeft || !bottomRight || !world || portals.empty() || !terrainMask) return;
        left = topLeft->Position().x - 2;
        bottom = bottomRight->Position().y - 2;
        width = static_cast<int>((bottomRight->Position().x + 2 - left) / kGridCell) + 1;
        height = static_cast<int>((topLeft->Position().y + 6 - bottom) / kGridCell) + 1;
        if (width <= 0 || height <= 0 || width * height > 4'000'000) {
            width = height = 0;
            return;
        }
        cell.assign(static_cast<size_t>(width) * height, std::numeric_limits<float>::infinity());
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        for (fb::Vec2 p : portals) {
            const int i = static_cast<int>((p.x - left) / kGridCell), j = static_cast<int>((p.y - bottom) / kGridCell);
            if (i < 0 || j < 0 || i >= width || j >= height) continue;
            const float d = fb::Distance(p, Centre(i, j));
            if (d < cell[j * width + i]) {
                cell[j * width + i] = d;
                open.push({d, j * width + i});
            }
        }
        // A teleport point is as near as its destination.
        auto cellOf = [&](fb::Vec2 p) {
            const int i = static_cast<int>(std::floor((p.x - left) / kGridCell)), j = static_cast<int>(std::floor((p.y - bottom) / kGridCell));
            return i < 0 || j < 0 || i >= width || j >= height ? -1 : j * width + i;
        };
        std::multimap<int, int> teleports;  // destination cell -> source cell
        for (game::TeleportPoint* t : engine.FindComponents<game::TeleportPoint>(true)) {
            game::TeleportPoint* to = t->DestinationPoint.get();
            if (!to || to == t) continue;
            const int from = cellOf(t->Object().Position().xy()), at = cellOf(to->Object().Position().xy());
            if (from >= 0 && at >= 0) teleports.emplace(at, from);
        }
        const int di[] = {1, -1, 0, 0, 1, 1, -1, -1}, dj[] = {0, 0, 1, -1, 1, -1, 1, -1};
        while (!open.empty()) {
            auto [d, k] = open.top();
            open.pop();
            if (d > cell[k]) continue;
            for (auto [t, end] = teleports.equal_range(k); t != end; ++t) {
                if (d < cell[t->second]) {
                    cell[t->second] = d;
                    open.push({d, t->second});
                }
            }
            const int i = k % width, j = k / width;
            for (int n = 0; n < 8; ++n) {
                const int ni = i + di[n], nj = j + dj[n];
                if (ni < 0 || nj < 0 || ni >= width || nj >= height) continue;
                const float step = n < 4 ? kGridCell : kGridCell * 1.41421f;
                const int nk = nj * width + ni;
                if (d + step >= cell[nk]) continue;
                const fb::Vec2 a = Centre(i, j), b = Centre(ni, nj);
                if (world->Raycast(a, (b - a).Normalized(), step, terrainMask)) continue;
                cell[nk] = d + step;
                open.push({d + step, nk});
            }
        }
    }

    float Euclid(fb::Vec2 p) const {
        float best = std::numeric_limits<float>::max();
        for (fb::Vec2 q : portals) best = std::min(best, fb::Distance(p, q));
        return best;
    }

    // Needs the level's physics world: a cell counts when the ball sees its centre.
    float At(fb::Engine& engine, fb::Vec2 p) const {
        fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
        if (cell.empty() || !world) return Euclid(p);
        const int ci = static_cast<int>(std::floor((p.x - left) / kGridCell));
        const int cj = static_cast<int>(std::floor((p.y - bottom) / kGridCell));
        float best = std::numeric_limits<float>::infinity();
        for (int j = cj - 1; j <= cj + 1; ++j) {
            for (int i = ci - 1; i <= ci + 1; ++i) {
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                const float d = cell[j * width + i];
                if (!std::isfinite(d)) continue;
                const fb::Vec2 c = Centre(i, j);
                const float to = fb::Distance(p, c);
                if (d + to >= best) continue;
                if (to > 1e-4f && world->Raycast(p, (c - p).Normalized(), to, terrainMask)) continue;
                best = d + to;
            }
        }
        return std::isfinite(best) ? best : 1000 + Euclid(p);
    }
};

DistanceMap g_map;

// Which purchases can change anything in this level (by kPurchases index): a power-up
// nothing reacts to only multiplies the tries.
bool g_turning = false;  // something in the level turns: when a launch leaves matters
bool g_useful[std::size(kPurchases)] = {true, false, false, false, false};

void FindUsefulPurchases(fb::Engine& engine) {
    using D = game::Dangerous::DangerousTypes;
    using B = game::Breakable::BreakableTypes;
    bool fire = false, spike = false, electric = false;
    for (game::Dangerous* d : engine.FindComponents<game::Dangerous>(true)) {
        fire = fire || d->Type == D::Fire || d->Type == D::Monster;
        electric = electric || d->Type == D::Electric || d->Type == D::Monster;
        spike = spike || d->Type == D::Monster;
    }
    for (game::Breakable* b : engine.FindComponents<game::Breakable>(true)) {
        spike = true;
        fire = fire || b->Type == B::WoodenBox;
    }
    if (!engine.FindComponents<game::Monster>(true).empty()) fire = spike = electric = true;
    for (game::DoorTrigger* t : engine.FindComponents<game::DoorTrigger>(true)) {
        electric = electric || t->Type == game::DoorTrigger::TriggerTypes::Battery;
    }
    g_useful[1] = fire;
    g_useful[2] = spike;
    g_useful[3] = electric;
    g_useful[4] = true;  // a checkpoint: where a later loss brings the ball back
}

// ---- one level, played in this process ------------------------------------------------------

class Level {
public:
    bool Start(const fs::path& data) {
        fs::remove_all(data);
        fs::create_directories(data);
        GameGlobals::Initialise(data.string());
        GameGlobals::LoadAllData();
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = g_options.content;
        config.dataDir = data.string();
        config.seed = 1;
        engine_ = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine_, fb::AudioBackendKind::Null);
        return engine_->LoadSceneNow(g_options.level);
    }

    fb::Engine& Engine() { return *engine_; }

    // Plays the script to its end; false when a line fails or the run ends early.
    bool Play(const std::string& text) {
        fb::Script script;
        std::string error;
        if (!fb::Script::Parse(text, g_options.level, script, error)) {
            std::cerr << error << "\n";
            return false;
        }
        fb::RunnerServices services;
        services.findUi = fb::FindUiElementCenter;
        fb::ScriptPlayer player(std::move(script), services);
        for (;;) {
            const auto status = player.BeforeFrame(*engine_);
            if (status == fb::ScriptPlayer::Status::Finished) return true;
            if (status != fb::ScriptPlayer::Status::RunFrame) return false;
            Frame();
        }
    }

    void Frame() {
        engine_->Frame(kFrame);
        Watch();
    }

    game::Ball* Ball() { return ball_; }
    bool BallShown() { return ball_ && ball_->Object().ActiveInHierarchy(); }
    void ResetEvents() { portal_ = damaged_ = fired_ = false; }
    bool portal() const { return portal_; }
    bool damaged() const { return damaged_; }
    bool fired() const { return fired_; }

    float Speed() {
        fb::RigidBody2D* body = ball_ ? ball_->GetComponent<fb::RigidBody2D>() : nullptr;
        return body ? body->Velocity().Length() : 0.0f;
    }
    fb::Vec2 Position() { return ball_ ? ball_->Object().Position().xy() : fb::Vec2{}; }
    fb::Vec2 Screen() {
        fb::Camera* camera = fb::Camera::Main(*engine_);
        return camera && ball_ ? camera->WorldToScreen(ball_->Object().Position()) : fb::Vec2{};
    }
    Place PlaceNow(int frames) {
        Place p;
        p.frames = frames;
        const fb::Vec2 at = Position();
        p.x = at.x;
        p.y = at.y;
        p.speed = Speed();
        p.distance = g_map.At(*engine_, at);
        return p;
    }

    // The state of everything a launch can change for good: doors opened, blocks
    // broken, monsters killed.
    void World(Outcome& o) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        int progress = 0;
        for (game::DoorTrigger* t : engine_->FindComponents<game::DoorTrigger>(true)) {
            const bool active = t->State == game::DoorTrigger::TriggerStates::Active;
            mix(active ? 1 : 2);
            progress += active;
        }
        int blocks = 0;
        for (game::Breakable* b : engine_->FindComponents<game::Breakable>(true)) {
            if (!b->IsDestroyed() && !b->Object().IsDestroyed() && b->Object().ActiveInHierarchy()) {
                ++blocks;
                mix(b->Object().Id());
            }
        }
        mix(0xb10c);
        int monsters = 0;
        for (game::Monster* m : engine_->FindComponents<game::Monster>(true)) {
            if (!m->IsDestroyed() && !m->Object().IsDestroyed() && m->Object().ActiveInHierarchy()) {
                ++monsters;
                mix(m->Object().Id());
            }
        }
        o.world = h;
        o.progress = progress - blocks - monsters;
    }

    int Lives() {
        game::MainManager* manager = engine_->FindComponent<game::MainManager>(true);
        return manager ? manager->PlayerLives : 0;
    }

private:
    void Watch() {
        if (ball_) return;
        ball_ = engine_->FindComponent<game::Ball>(true);
        if (!ball_) return;
        ball_->BallInPortal.Add([this](game::Ball&, const fb::EventArgs&) { portal_ = true; });
        ball_->BallDamaged.Add([this](game::Ball&, const fb::EventArgs&) { damaged_ = true; });
        ball_->BallFired.Add([this](game::Ball&, const fb::EventArgs&) { fired_ = true; });
    }

    std::unique_ptr<fb::Engine> engine_;
    game::Ball* ball_ = nullptr;
    bool portal_ = false, damaged_ = false, fired_ = false;
};

// In a child forked from a holder: one launch from where the holder stands.
Outcome Try(Level& level, const Action& action, bool checkpointBefore) {
    Outcome o;
    level.ResetEvents();
    if (action.delayFrames > 0 && !level.Play(WaitLine(action.delayFrames))) return o;
    if (action.buy != 0 && !level.Play(BuyLines(action.buy))) return o;
    if (!level.BallShown()) return o;
    const fb::Vec2 screen = level.Screen();
    o.sx = static_cast<int>(std::lround(screen.x));
    o.sy = static_cast<int>(std::lround(screen.y));
    const double a = action.angle * M_PI / 180.0;
    const double length = action.power * kPixelsPerPower;
    o.ex = static_cast<int>(std::lround(o.sx - std::cos(a) * length));
    o.ey = static_cast<int>(std::lround(o.sy - std::sin(a) * length));
    if (!level.Play(DragLine(o.sx, o.sy, o.ex, o.ey))) return o;
    o.launched = level.fired();
    if (!o.launched) return o;
    o.checkpoint = checkpointBefore || action.buy == kCheckpointPurchase;

    int frames = 0, still = 0;
    bool sawDamage = false;
    o.closest = g_map.Euclid(level.Position());
    while (!level.portal()) {
        if (level.damaged() && !sawDamage) {
            sawDamage = true;
            if (level.Lives() <= 0) {
                o.dead = true;
                return o;
            }
            // Back at the spawn spot (or the checkpoint) after 2 s.
            for (int k = 0; k < kRespawnCapFrames && !level.BallShown(); ++k, ++frames) level.Frame();
            if (!level.BallShown()) {
                o.dead = true;
                return o;
            }
            still = 0;
            o.samples = 0;
        }
        if (frames >= kRestCapFrames + (sawDamage ? kRespawnCapFrames : 0)) break;
        level.Frame();
        ++frames;
        if (level.damaged() && sawDamage && !level.BallShown()) {
            o.dead = true;  // a second loss in one launch: not worth a state
            return o;
        }
        if (!level.BallShown()) continue;
        o.closest = std::min(o.closest, g_map.Euclid(level.Position()));
        const float speed = level.Speed();
        const bool grounded = level.Ball()->IsGrounded();
        still = speed < 0.1f && grounded ? still + 1 : 0;
        if (still >= kStillFrames) break;
        if (frames % kSampleEvery == 0 && grounded && speed > 0.5f && o.samples < kMaxSamples) {
            o.sample[o.samples++] = level.PlaceNow(frames);
        }
    }
    o.completed = level.portal();
    o.damaged = sawDamage;
    o.resting = still >= kStillFrames;
    o.end = level.PlaceNow(frames);
    o.currency = GameGlobals::PlayerData.MainCurrency;
    o.ballState = static_cast<int>(level.Ball()->BallState());
    o.lives = level.Lives();
    level.World(o);
    return o;
}

// Forks a child that dies with its parent, so a search stopped from outside leaves no
// tries running.
pid_t ForkChild() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    }
    return pid;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A holder: plays the state's script once, then forks a child per action, `jobs` at a time.
std::vector<Outcome> Holder(const State& state, const std::vector<Action>& actions, int jobs, const fs::path& data) {
    std::vector<Outcome> results(actions.size());
    for (size_t i = 0; i < actions.size(); ++i) results[i].action = static_cast<int>(i);
    Level level;
    if (!level.Start(data) || !level.Play(ScriptOf(state.steps))) return results;
    struct Running {
        int fd;
        size_t index;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;
    auto reap = [&] {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        if (it == running.end()) return;
        Outcome o;
        if (ReadAll(it->second.fd, &o, sizeof o)) {
            o.action = static_cast<int>(it->second.index);
            results[it->second.index] = o;
        }
        ::close(it->second.fd);
        running.erase(it);
    };
    while (next < actions.size() || !running.empty()) {
        if (next < actions.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (::pipe(fds) != 0) break;
            const pid_t pid = ForkChild();
            if (pid == 0) {
                ::close(fds[0]);
                // Its own files, so two tries never write the same record.
                const fs::path slot = data.string() + "-t" + std::to_string(::getpid());
                std::error_code ec;
                fs::create_directories(slot, ec);
                GameGlobals::FilePathLevelInfo = (slot / "Li.dat").string();
                GameGlobals::FilePathSettingsInfo = (slot / "Si.dat").string();
                GameGlobals::FilePathPlayerInfo = (slot / "Pi.dat").string();
                Outcome o = Try(level, actions[next], state.at.checkpoint);
                WriteAll(fds[1], &o, sizeof o);
                fs::remove_all(slot, ec);
                ::_exit(0);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                break;
            }
            running[pid] = {fds[0], next++};
        } else {
            reap();
        }
    }
    while (!running.empty()) reap();
    return results;
}

// Expands several states at once, each in its own holder process; the results come
// back through files, since a state's tries outgrow a pipe.
// Expands the states, each in its own holder process, `jobs` holders at a time; the
// results come back through files, since a state's tries outgrow a pipe. `done` hears
// every state's outcomes as its holder ends and returns true to start no more.
void Expand(const std::vector<const State*>& states, const std::vector<std::vector<Action>>& actions,
            const std::function<bool(size_t, const std::vector<Outcome>&)>& done) {
    const int holders = std::max(1, std::min<int>(g_options.jobs, static_cast<int>(states.size())));
    // One more child than cores: the holder's own replay and the forks then hide behind the others.
    const int jobsEach = std::max(1, g_options.jobs / holders) + 1;
    std::map<pid_t, size_t> running;
    size_t next = 0;
    bool stop = false;
    auto file = [](size_t i) { return g_options.work / ("holder-" + std::to_string(i) + ".bin"); };
    auto reap = [&] {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        if (it == running.end()) return;
        const size_t i = it->second;
        running.erase(it);
        std::vector<Outcome> results;
        {
            std::ifstream in(file(i), std::ios::binary);
            Outcome o;
            while (in.read(reinterpret_cast<char*>(&o), sizeof o)) results.push_back(o);
        }
        std::error_code ec;
        fs::remove(file(i), ec);
        stop = done(i, results) || stop;
    };
    while ((next < states.size() && !stop) || !running.empty()) {
        if (next < states.size() && !stop && static_cast<int>(running.size()) < holders) {
            const size_t i = next++;
            const pid_t pid = ForkChild();
            if (pid == 0) {
                const std::vector<Outcome> r = Holder(*states[i], actions[i], jobsEach,
                                                      g_options.work / ("data-" + std::to_string(i)));
                std::ofstream out(file(i), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size() * sizeof(Outcome)));
                out.close();
                ::_exit(0);
            }
            if (pid < 0) break;
            running[pid] = i;
        } else {
            reap();
        }
    }
}

// A fresh play of a whole script, in a child of its own: completed, and where the ball is.
struct Check {
    bool loaded = false;
    bool completed = false;
    float x = 0, y = 0;
    int currency = 0;
    int lives = 0;
};

Check PlayFresh(const std::string& script, bool buildMap) {
    Check c;
    Level level;
    c.loaded = level.Start(g_options.work / "fresh");
    if (!c.loaded) return c;
    level.ResetEvents();
    level.Play(script);
    if (buildMap) {
        // Turning things (blades, platforms) stand anywhere later: the map goes around
        // fixed terrain only. This play is thrown away.
        for (game::Rotation2D* r : level.Engine().FindComponents<game::Rotation2D>(true)) {
            bool solid = false;
            for (fb::Collider2D* c : r->Object().GetComponentsInChildren<fb::Collider2D>(true)) solid = solid || !c->isTrigger.Get();
            if (!solid) continue;  // a swirl drawn on a teleport point
            g_turning = g_turning || r->Speed != 0;
            r->Object().SetActive(false);
        }
        g_map.Build(level.Engine());
        FindUsefulPurchases(level.Engine());
    }
    c.completed = level.portal();
    c.lives = level.Lives();
    const fb::Vec2 at = level.Position();
    c.x = at.x;
    c.y = at.y;
    c.currency = GameGlobals::PlayerData.MainCurrency;
    return c;
}

Check PlayFreshInChild(const std::string& script) {
    Check c;
    int fds[2];
    if (::pipe(fds) != 0) return c;
    const pid_t pid = ForkChild();
    if (pid == 0) {
        ::close(fds[0]);
        const Check r = PlayFresh(script, false);
        WriteAll(fds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        ReadAll(fds[0], &c, sizeof c);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return c;
}

// ---- the search ---------------------------------------------------------------------------

struct Found {
    std::vector<Step> steps;
    int neighbours = 0;
};

Step StepOf(const Action& a, const Outcome& o, int waitFrames) {
    Step s;
    s.delayFrames = a.delayFrames;
    s.buy = a.buy;
    s.angle = a.angle;
    s.power = a.power;
    s.sx = o.sx;
    s.sy = o.sy;
    s.ex = o.ex;
    s.ey = o.ey;
    s.waitFrames = waitFrames;
    return s;
}

std::vector<Action> ActionsFor(const State& s) {
    std::vector<Action> actions;
    auto add = [&actions](int buy, int angle, int power, int delay = 0) {
        actions.push_back({buy, static_cast<float>(angle), static_cast<float>(power), delay});
    };
    std::vector<int> buys{0};
    for (int b = 1; b < static_cast<int>(std::size(kPurchases)); ++b) {
        if (!g_useful[b] || s.at.currency < GameGlobals::GetSlideMenuPrice(kPurchases[b].type)) continue;
        if (b == kCheckpointPurchase && (s.moving || s.at.checkpoint)) continue;  // needs a grounded ball
        if (b != kCheckpointPurchase && s.at.ballState != 0) continue;  // already powered up
        buys.push_back(b);
    }
    for (int buy : buys) {
        if (buy == kCheckpointPurchase) {
            // A checkpoint changes no launch, only where a later loss comes back: a coarse set.
            for (int angle = 15; angle <= 165; angle += 20) {
                for (int power = 5; power <= 13; power += 2) add(buy, angle, power);
            }
            continue;
        }
        for (int angle = 15; angle <= 165; angle += 10) {
            for (int power = 5; power <= 13; ++power) add(buy, angle, power);
        }
        // Short hops, and pushes along the ground (a rolling ball also straight ahead or back).
        for (int angle = 30; angle <= 150; angle += 30) {
            for (int power = 2; power <= 4; ++power) add(buy, angle, power);
        }
        for (int angle : {5, 175}) {
            for (int power = 3; power <= 13; power += 2) add(buy, angle, power);
        }
        if (s.moving) {
            for (int angle : {0, 180}) {
                for (int power = 3; power <= 13; power += 2) add(buy, angle, power);
            }
        } else if (g_turning) {
            // Blades and platforms turn: the same drags a little later, more coarsely.
            for (int delay : {20, 40}) {
                for (int angle = 15; angle <= 165; angle += 20) {
                    for (int power = 5; power <= 13; power += 2) add(buy, angle, power, delay);
                }
            }
        }
    }
    return actions;
}

int CurrencyBand(int currency) {
    int band = 0;
    for (const Purchase& p : kPurchases) band += currency >= GameGlobals::GetSlideMenuPrice(p.type) && p.type != GameGlobals::SlideMenuPanelButtonTypes::Undefined;
    return band;
}

using Key = std::tuple<int, int, uint64_t, int, int, int, bool, bool>;

Key KeyOf(const State& s) {
    return {static_cast<int>(std::floor(s.at.end.x / 0.75f)), static_cast<int>(std::floor(s.at.end.y / 0.75f)), s.at.world,
            s.at.ballState, CurrencyBand(s.at.currency) * 1000 + s.at.currency / 5, s.at.lives, s.at.checkpoint, s.moving};
}

// The states a depth keeps: the nearest resting places and rolling launch points,
// spread out; the best of every other world (a block broken, a door opened),
// power-up and purse; and the richest place, so a purchase stays possible later.
// `fresh` is sorted nearest first.
std::vector<State> Select(const std::vector<State*>& fresh, int beam) {
    std::vector<State> kept;
    std::set<const State*> taken;
    auto take = [&](State* s) {
        if (taken.insert(s).second) kept.push_back(*s);
    };
    auto near = [&](const State& s) {
        for (const State& k : kept) {
            if (k.at.world == s.at.world && k.at.ballState == s.at.ballState && k.moving == s.moving &&
                fb::Distance({k.at.end.x, k.at.end.y}, {s.at.end.x, s.at.end.y}) < 1.5f) {
                return true;
            }
        }
        return false;
    };
    int resting = 0, moving = 0;
    for (State* s : fresh) {
        int& count = s->moving ? moving : resting;
        if (count >= (s->moving ? (beam + 1) / 2 : beam) || near(*s)) continue;
        ++count;
        take(s);
    }
    std::map<std::tuple<uint64_t, int, int, bool>, State*> groups;
    for (State* s : fresh) {
        const auto g = std::make_tuple(s->at.world, s->at.ballState, CurrencyBand(s->at.currency), s->at.checkpoint);
        if (!groups.count(g)) groups[g] = s;
    }
    std::vector<State*> bests;
    for (auto& [g, s] : groups) bests.push_back(s);
    std::sort(bests.begin(), bests.end(), [](const State* a, const State* b) {
        if (a->at.progress != b->at.progress) return a->at.progress > b->at.progress;
        if (a->at.currency != b->at.currency) return a->at.currency > b->at.currency;
        return a->at.end.distance < b->at.end.distance;
    });
    for (size_t i = 0; i < bests.size() && i < static_cast<size_t>(beam); ++i) take(bests[i]);
    State* richest = nullptr;
    for (State* s : fresh) {
        if (!richest || s->at.currency > richest->at.currency) richest = s;
    }
    if (richest) take(richest);
    return kept;
}

int Usage() {
    std::cerr << "usage: fb-solve LEVEL [--out FILE] [--max-jumps N] [--beam N] [--jobs N] [--budget SECONDS] [--content DIR]\n"
                 "       fb-solve LEVEL --play SCRIPT [--content DIR]\n";
    return 2;
}

std::string Header(const std::string& self, const std::string& level, bool ownContent) {
    const fs::path tool = fs::path(self).parent_path() / "fb-replay-header";
    std::string command = "'" + tool.string() + "' ";
    if (ownContent) command += "--content '" + g_options.content + "' ";
    command += level;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
        if (::pclose(pipe) != 0) text.clear();
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outFile, playFile;
    int maxJumps = 8, beam = 12;
    double budget = 290;
    bool ownContent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--out" && more) {
            outFile = argv[++i];
        } else if (a == "--max-jumps" && more) {
            maxJumps = std::atoi(argv[++i]);
        } else if (a == "--play" && more) {
            playFile = argv[++i];
        } else if (a == "--beam" && more) {
            beam = std::atoi(argv[++i]);
        } else if (a == "--jobs" && more) {
            g_options.jobs = std::atoi(argv[++i]);
        } else if (a == "--budget" && more) {
            budget = std::atof(argv[++i]);
        } else if (a == "--content" && more) {
            g_options.content = argv[++i];
            ownContent = true;
        } else if (!a.empty() && a[0] != '-' && g_options.level.empty()) {
            g_options.level = a;
        } else {
            return Usage();
        }
    }
    if (g_options.level.empty() || maxJumps < 1 || beam < 1 || g_options.jobs < 1 || budget <= 0) return Usage();
    const std::string& level = g_options.level;

    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    g_options.work = fs::temp_directory_path() / ("fb-solve-" + std::to_string(::getpid()));
    fs::create_directories(g_options.work);
    struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(g_options.work, ec);
        }
    } cleanup;

    if (!playFile.empty()) {
        // Plays a script in-process, as the search would, and says where the ball ended.
        std::ifstream in(playFile);
        std::stringstream text;
        text << in.rdbuf();
        for (int i = 0; i < 2; ++i) {
            const Check c = PlayFreshInChild(text.str());
            std::cout << level << ": " << (c.completed ? "completed" : "not completed") << ", ball at " << c.x << ", " << c.y
                      << "\n";
        }
        return 0;
    }

    // The distance map is built here, before any fork, so every child has it.
    const Check first = PlayFresh(kStartWait, true);
    if (!first.loaded) {
        std::cerr << level << ": the scene does not load\n";
        return 1;
    }
    State start;
    start.at.end.x = first.x;
    start.at.end.y = first.y;
    start.at.currency = first.currency;
    start.at.lives = first.lives;

    std::set<Key> seen;
    std::vector<State> frontier{start};
    std::vector<Step> solution;
    long tries = 0, frames = 0;
    bool outOfTime = false;
    for (int depth = 1; depth <= maxJumps && solution.empty() && !frontier.empty() && !outOfTime; ++depth) {
        std::vector<const State*> states;
        std::vector<std::vector<Action>> actions;
        for (const State& s : frontier) {
            states.push_back(&s);
            actions.push_back(ActionsFor(s));
        }
        // A solution, or the end of the time, starts no more holders in this depth.
        std::vector<State> next;
        std::vector<Found> found;
        auto absorb = [&](const State& s, const std::vector<Action>& acts, const std::vector<Outcome>& outs) {
            tries += static_cast<long>(outs.size());
            for (const Outcome& o : outs) {
                frames += o.end.frames;
                if (o.action < 0 || !o.launched) continue;
                const Action& a = acts[static_cast<size_t>(o.action)];
                if (o.completed) {
                    // Its neighbours in direction and power solve too: it does not hang on a hair.
                    Found f;
                    for (const Outcome& u : outs) {
                        if (u.action < 0 || !u.completed) continue;
                        const Action& b = acts[static_cast<size_t>(u.action)];
                        f.neighbours += b.buy == a.buy && b.delayFrames == a.delayFrames && std::fabs(b.angle - a.angle) <= 10 &&
                                        std::fabs(b.power - a.power) <= 1;
                    }
                    f.steps = s.steps;
                    f.steps.push_back(StepOf(a, o, o.end.frames + kPanelFrames));
                    found.push_back(std::move(f));
                    continue;
                }
                if (o.dead) continue;
                State n;
                n.steps = s.steps;
                n.steps.push_back(StepOf(a, o, o.end.frames));
                n.at = o;
                n.moving = !o.resting;
                next.push_back(n);
                // Launch points on the way, while the ball still rolls.
                for (int k2 = 0; k2 < o.samples && !o.damaged; ++k2) {
                    State m = n;
                    m.steps.back().waitFrames = o.sample[k2].frames;
                    m.at.end = o.sample[k2];
                    m.moving = true;
                    next.push_back(std::move(m));
                }
            }
            if (elapsed() > budget) outOfTime = true;
            return !found.empty() || outOfTime;
        };
        std::vector<std::vector<Outcome>> outcomes(states.size());
        Expand(states, actions, [&](size_t k, const std::vector<Outcome>& outs) {
            outcomes[k] = outs;
            return absorb(*states[k], actions[k], outs);
        });
        if (found.empty() && !outOfTime) {
            // Near misses: finer drags around the launches that passed closest to a portal.
            std::vector<std::tuple<float, size_t, int>> misses;
            for (size_t k = 0; k < states.size(); ++k) {
                for (const Outcome& o : outcomes[k]) {
                    if (o.action >= 0 && o.launched && o.closest < 2.5f) misses.emplace_back(o.closest, k, o.action);
                }
            }
            std::sort(misses.begin(), misses.end());
            std::map<size_t, std::vector<Action>> refined;
            for (size_t m = 0; m < misses.size() && m < 16; ++m) {
                const auto [closest, k, index] = misses[m];
                const Action& a = actions[k][static_cast<size_t>(index)];
                for (float da : {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}) {
                    for (float dp : {-0.5f, 0.0f, 0.5f}) {
                        if (da == 0 && dp == 0) continue;
                        refined[k].push_back({a.buy, a.angle + da, std::clamp(a.power + dp, 1.0f, 13.0f), a.delayFrames});
                    }
                }
            }
            std::vector<const State*> again;
            std::vector<std::vector<Action>> againActions;
            for (auto& [k, acts] : refined) {
                again.push_back(states[k]);
                againActions.push_back(std::move(acts));
            }
            if (!again.empty()) {
                Expand(again, againActions, [&](size_t k, const std::vector<Outcome>& outs) {
                    return absorb(*again[k], againActions[k], outs);
                });
            }
        }
        if (!found.empty()) {
            std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.neighbours > b.neighbours; });
            for (const Found& f : found) {
                if (PlayFreshInChild(ScriptOf(f.steps)).completed) {
                    solution = f.steps;
                    break;
                }
                std::cerr << level << ": a solution did not replay from the start; the next one\n";
            }
            if (!solution.empty()) break;
        }
        // Keep new places only (a place, a world, a power-up, a purse seen at a lower depth is done).
        std::vector<State*> fresh;
        std::set<Key> here;
        std::sort(next.begin(), next.end(), [](const State& a, const State& b) { return a.at.end.distance < b.at.end.distance; });
        for (State& s : next) {
            const Key k = KeyOf(s);
            if (seen.count(k) || !here.insert(k).second) continue;
            fresh.push_back(&s);
        }
        seen.insert(here.begin(), here.end());
        // Within half of the time left, at the pace so far.
        const double pace = tries > 0 ? elapsed() / static_cast<double>(tries) : 0.01;
        const double affordable = std::max(0.0, budget - elapsed()) * 0.5 / pace;
        std::vector<State> kept;
        for (int b = beam; b >= 1; b = b > 1 ? std::max(1, b * 2 / 3) : 0) {
            kept = Select(fresh, b);
            size_t cost = 0;
            for (const State& k : kept) cost += ActionsFor(k).size();
            if (static_cast<double>(cost) <= affordable || b == 1) break;
        }
        frontier = std::move(kept);
        int afterLoss = 0;
        for (const State& k : frontier) afterLoss += k.at.damaged;
        std::cerr << level << ": depth " << depth << ", " << tries << " tries, " << frontier.size() << " state(s) kept ("
                  << afterLoss << " after a loss)"
                  << (frontier.empty() ? "" : ", nearest " + std::to_string(frontier[0].at.end.distance)) << ", "
                  << static_cast<int>(elapsed()) << " s\n";
    }
    const double seconds = elapsed();
    if (solution.empty()) {
        std::cout << level << ": no solution within " << maxJumps << " jumps (" << tries << " tries, " << static_cast<int>(seconds)
                  << " s" << (outOfTime ? ", out of time" : "") << ")\n";
        return 1;
    }
    std::ostringstream script;
    script << "# Completes " << level << " in " << solution.size() << " launch(es) from a fresh data folder (found by fb-solve).\n";
    const std::string header = Header(argv[0], level, ownContent);
    script << header;
    script << ScriptOf(solution);
    if (!outFile.empty()) {
        std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
        out << script.str();
        if (!out) {
            std::cerr << outFile << ": cannot write\n";
            return 1;
        }
    } else {
        std::cout << script.str();
    }
    std::cerr << level << ": " << solution.size() << " jump(s), " << tries << " tries (" << frames / std::max(1L, tries)
              << " frames each), " << static_cast<int>(seconds) << " s\n";
    if (header.empty()) std::cerr << "fb-replay-header gave no header: add it with fb-replay-header --update\n";
    return 0;
}
