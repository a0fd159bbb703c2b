// fb-solve: finds launches that take a level from its start into its portal, playing
// the level in-process as the headless runner does (same script player, 1/60 s
// frames, seed 1, 1280x720, a fresh data folder for every try), and writes them as a
// runner script in the replays' format.
//
//   fb-solve LEVEL [--out FILE] [--max-jumps N] [--beam N]
//   fb-solve LEVEL --play SCRIPT
//
// The search goes one launch deeper at a time (fewest jumps first): from each kept
// state it tries drags that start on the resting ball, in 16 directions and 9
// powers, waits until the ball rests again (or is damaged, or reaches the portal),
// and keeps the states nearest the portal. A solving launch is preferred when its
// neighbours in direction and power solve too, so the replay does not hang on a
// hair. Before a launch it may buy a power-up the coins collected so far pay for
// (a click on its button in the in-level menu). No checkpoints yet.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/objects/Portal.h"
#include "platform/app/Script.h"
#include "platform/base/Log.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/UiTree.h"

namespace {

namespace fs = std::filesystem;
using game::GameGlobals;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kStartWait = 1.5;    // the ball shows after half a second; the camera glides onto it
constexpr double kRestCap = 10.0;     // a launch's outcome is judged after at most this long
constexpr double kDragSeconds = 0.4;
constexpr float kPixelsPerPower = 18;

struct Launch {
    std::string buy;   // a power-up button clicked before the drag, or ""
    std::string drag;  // the script line
    double wait = 0;   // seconds after the drag
    int angle = 0;     // degrees, 0 = right, 90 = up
    int power = 0;
};

struct Outcome {
    bool loaded = false;
    bool completed = false;
    bool damaged = false;
    bool resting = false;
    fb::Vec2 ball;
    fb::Vec2 screen;  // the ball on screen, pixels from the bottom left
    int currency = 0; // the player's, at the end
    int frames = 0;   // of the last launch, until judged
};

std::string ScriptOf(const std::vector<Launch>& launches) {
    std::ostringstream s;
    s << "wait " << kStartWait << "\n";
    for (const Launch& l : launches) {
        if (!l.buy.empty()) s << "click " << l.buy << "\nwait 0.3\n";
        s << l.drag << "\n";
        if (l.wait > 0) s << "wait " << l.wait << "\n";
    }
    return s.str();
}

class Simulator {
public:
    Simulator(std::string level, fs::path data) : level_(std::move(level)), data_(std::move(data)) {}

    long runs = 0;
    long frames = 0;

    // Plays the launches; the last one (when `judgeLast`) has no wait yet: frames run
    // until the ball rests, is damaged or reaches the portal.
    Outcome Play(const std::vector<Launch>& launches, bool judgeLast, const std::string* scriptText = nullptr) {
        ++runs;
        Outcome out;
        fs::remove_all(data_);
        fs::create_directories(data_);
        GameGlobals::Initialise(data_.string());
        GameGlobals::LoadAllData();
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = FB_CONTENT_DIR;
        config.dataDir = data_.string();
        config.seed = 1;
        auto engine = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
        if (!engine->LoadSceneNow(level_)) return out;
        out.loaded = true;

        std::vector<Launch> played = launches;
        if (judgeLast && !played.empty()) played.back().wait = 0;
        fb::Script script;
        std::string error;
        if (!fb::Script::Parse(scriptText ? *scriptText : ScriptOf(played), level_, script, error)) {
            std::cerr << error << "\n";
            return out;
        }
        fb::RunnerServices services;
        services.findUi = fb::FindUiElementCenter;
        fb::ScriptPlayer player(std::move(script), services);
        game::Ball* ball = nullptr;
        bool portal = false, damaged = false;
        auto watch = [&] {
            if (ball) return;
            ball = engine->FindComponent<game::Ball>(true);
            if (!ball) return;
            ball->BallInPortal.Add([&](game::Ball&, const fb::EventArgs&) { portal = true; });
            ball->BallDamaged.Add([&](game::Ball&, const fb::EventArgs&) { damaged = true; });
        };
        for (;;) {
            const auto status = player.BeforeFrame(*engine);
            if (status != fb::ScriptPlayer::Status::RunFrame) break;
            engine->Frame(kFrame);
            ++frames;
            watch();
            if (portal) break;
        }
        int still = 0;
        if (judgeLast && !portal) {
            const int cap = static_cast<int>(kRestCap / kFrame);
            while (out.frames < cap) {
                engine->Frame(kFrame);
                ++frames;
                ++out.frames;  // exactly the frames the script's wait will give
                watch();
                if (portal || damaged || !ball) break;
                fb::RigidBody2D* body = ball->GetComponent<fb::RigidBody2D>();
                const bool slow = body && body->Velocity().Length() < 0.1f;
                still = slow && ball->IsGrounded() ? still + 1 : 0;
                if (still >= 15) break;
            }
            // Whole multiples of 0.05 s, so the script's wait gives exactly these frames.
            while (out.frames % 3 != 0) {
                engine->Frame(kFrame);
                ++frames;
                ++out.frames;
                if (portal) break;
            }
        }
        out.completed = portal;
        out.damaged = damaged;
        out.currency = GameGlobals::PlayerData.MainCurrency;
        if (ball) {
            out.resting = still >= 15 || (!judgeLast && ball->IsGrounded());
            out.ball = ball->Object().Position().xy();
            if (fb::Camera* camera = fb::Camera::Main(*engine)) out.screen = camera->WorldToScreen(ball->Object().Position());
            out.damaged = out.damaged || !ball->Object().ActiveInHierarchy();
        }
        if (portals_.empty()) {
            for (game::Portal* p : engine->FindComponents<game::Portal>(true)) portals_.push_back(p->Object().Position().xy());
        }
        return out;
    }

    float DistanceToPortal(fb::Vec2 p) const {
        float best = std::numeric_limits<float>::max();
        for (fb::Vec2 q : portals_) best = std::min(best, fb::Distance(p, q));
        return best;
    }

private:
    std::string level_;
    fs::path data_;
    std::vector<fb::Vec2> portals_;
};

Launch MakeLaunch(fb::Vec2 screen, int angle, int power) {
    const int sx = static_cast<int>(std::lround(screen.x));
    const int sy = static_cast<int>(std::lround(screen.y));
    const double a = angle * M_PI / 180.0;
    const double length = power * kPixelsPerPower;
    const long ex = std::lround(sx - std::cos(a) * length);
    const long ey = std::lround(sy - std::sin(a) * length);
    Launch l;
    char buf[96];
    std::snprintf(buf, sizeof buf, "drag %d %d %ld %ld %.1f", sx, sy, ex, ey, kDragSeconds);
    l.drag = buf;
    l.angle = angle;
    l.power = power;
    return l;
}

struct State {
    std::vector<Launch> launches;
    Outcome at;
    float score = 0;  // distance to the portal; lower is better
};

std::string Header(const std::string& self, const std::string& level) {
    const fs::path tool = fs::path(self).parent_path() / "fb-replay-header";
    const std::string command = "'" + tool.string() + "' " + level;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
        if (::pclose(pipe) != 0) text.clear();
    }
    return text;
}

int Usage() {
    std::cerr << "usage: fb-solve LEVEL [--out FILE] [--max-jumps N] [--beam N]\n       fb-solve LEVEL --play SCRIPT\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string level, outFile, playFile;
    int maxJumps = 8, beam = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            outFile = argv[++i];
        } else if (a == "--max-jumps" && i + 1 < argc) {
            maxJumps = std::atoi(argv[++i]);
        } else if (a == "--play" && i + 1 < argc) {
            playFile = argv[++i];
        } else if (a == "--beam" && i + 1 < argc) {
            beam = std::atoi(argv[++i]);
        } else if (!a.empty() && a[0] != '-' && level.empty()) {
            level = a;
        } else {
            return Usage();
        }
    }
    if (level.empty() || maxJumps < 1 || beam < 1) return Usage();

    const auto started = std::chrono::steady_clock::now();
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    const fs::path data = fs::temp_directory_path() / ("fb-solve-" + std::to_string(::getpid()));
    Simulator sim(level, data);
    if (!playFile.empty()) {
        // Plays a script in-process, as the search would, and says where the ball ended.
        std::ifstream in(playFile);
        std::stringstream text;
        text << in.rdbuf();
        const std::string t = text.str();
        for (int i = 0; i < 2; ++i) {
            const Outcome o = sim.Play({}, false, &t);
            std::cout << level << ": " << (o.completed ? "completed" : "not completed") << ", ball at " << o.ball.x << ", "
                      << o.ball.y << "\n";
        }
        fs::remove_all(data);
        return 0;
    }

    State start;
    start.at = sim.Play({}, false);
    if (!start.at.loaded) {
        std::cerr << level << ": the scene does not load\n";
        return 1;
    }
    start.score = sim.DistanceToPortal(start.at.ball);

    std::vector<State> frontier{start};
    std::vector<Launch> solution;
    for (int depth = 1; depth <= maxJumps && solution.empty() && !frontier.empty(); ++depth) {
        std::vector<State> next;
        for (const State& from : frontier) {
            struct Tried {
                Launch launch;
                Outcome outcome;
            };
            std::vector<Tried> tried;
            // No purchase, or one power-up the player can pay for now (its timer then
            // runs through this launch).
            std::vector<std::string> buys{""};
            using Button = GameGlobals::SlideMenuPanelButtonTypes;
            const std::pair<Button, const char*> powerUps[] = {
                {Button::Fireball, "FireballButton"}, {Button::SpikeBall, "SpikeBallButton"},
                {Button::ElectricBall, "ElectricBallButton"}};
            for (const auto& [type, button] : powerUps) {
                if (from.at.currency >= GameGlobals::GetSlideMenuPrice(type)) buys.push_back(button);
            }
            for (const std::string& buy : buys) {
                for (int angle = 15; angle <= 165; angle += 10) {
                    for (int power = 5; power <= 13; ++power) {
                        std::vector<Launch> seq = from.launches;
                        seq.push_back(MakeLaunch(from.at.screen, angle, power));
                        seq.back().buy = buy;
                        Outcome o = sim.Play(seq, true);
                        seq.back().wait = o.frames * kFrame;
                        tried.push_back({seq.back(), o});
                    }
                }
            }
            // The solving launch with the most solving neighbours.
            int bestNeighbours = -1;
            for (const Tried& t : tried) {
                if (!t.outcome.completed) continue;
                int n = 0;
                for (const Tried& u : tried) {
                    if (u.outcome.completed && u.launch.buy == t.launch.buy &&
                        std::abs(u.launch.angle - t.launch.angle) <= 10 &&
                        std::abs(u.launch.power - t.launch.power) <= 1) {
                        ++n;
                    }
                }
                if (n > bestNeighbours) {
                    bestNeighbours = n;
                    solution = from.launches;
                    solution.push_back(t.launch);
                    // Until it reached the portal, then the panel opens and books the result.
                    solution.back().wait = t.outcome.frames * kFrame + 3;
                }
            }
            if (!solution.empty()) break;
            for (const Tried& t : tried) {
                if (t.outcome.damaged || !t.outcome.resting) continue;
                State s;
                s.launches = from.launches;
                s.launches.push_back(t.launch);
                s.at = t.outcome;
                s.score = sim.DistanceToPortal(t.outcome.ball);
                if (s.score > from.score - 0.5f) continue;  // no progress
                next.push_back(std::move(s));
            }
        }
        std::sort(next.begin(), next.end(), [](const State& a, const State& b) { return a.score < b.score; });
        // Keep distinct resting places only, and the richest place as well, so a
        // power-up needed later can be paid for.
        std::vector<State> kept;
        const State* richest = nullptr;
        for (const State& s : next) {
            if (!richest || s.at.currency > richest->at.currency) richest = &s;
        }
        for (const State& s : next) {
            if (static_cast<int>(kept.size()) >= beam) break;
            bool near = false;
            for (const State& k : kept) near = near || fb::Distance(k.at.ball, s.at.ball) < 1.0f;
            if (!near) kept.push_back(s);
        }
        if (richest) {
            bool covered = false;
            for (const State& k : kept) covered = covered || k.at.currency >= richest->at.currency;
            if (!covered) kept.push_back(*richest);
        }
        frontier = std::move(kept);
        std::cerr << level << ": depth " << depth << ", " << frontier.size() << " state(s) kept"
                  << (frontier.empty() ? "" : ", nearest " + std::to_string(frontier[0].score)) << "\n";
    }
    fs::remove_all(data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (solution.empty()) {
        std::cout << level << ": no solution within " << maxJumps << " jumps (" << sim.runs << " tries, "
                  << static_cast<int>(seconds) << " s)\n";
        return 1;
    }
    std::ostringstream script;
    script << "# Completes " << level << " in " << solution.size() << " launch(es) from a fresh data folder (found by fb-solve).\n";
    const std::string header = Header(argv[0], level);
    script << header;
    script << ScriptOf(solution);
    if (!outFile.empty()) {
        FILE* f = std::fopen(outFile.c_str(), "w");
        if (!f) {
            std::cerr << outFile << ": cannot write\n";
            return 1;
        }
        std::fputs(script.str().c_str(), f);
        std::fclose(f);
    } else {
        std::cout << script.str();
    }
    std::cerr << level << ": " << solution.size() << " jump(s), " << sim.runs << " tries, " << sim.frames
              << " frames, " << static_cast<int>(seconds) << " s\n";
    if (header.empty()) std::cerr << "fb-replay-header gave no header: add it with fb-replay-header --update\n";
    return 0;
}
