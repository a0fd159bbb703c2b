// fb-solve: finds launches that take a level from its start into its portal, playing
// the level in-process as the headless runner does, and writes them as a runner script
// in the replays' format. See README.md.
//
//   fb-solve LEVEL [--out FILE] [--max-jumps N] [--beam N] [--jobs N] [--budget S] [--content DIR]
//   fb-solve LEVEL --play SCRIPT [--content DIR]
//
// The search goes one launch deeper at a time, so the first solution has the fewest
// jumps it finds; its tries fork from a holder that played the state once (ForkedTries).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "tools/solver/DistanceMap.h"
#include "tools/solver/ForkedTries.h"
#include "tools/solver/LaunchScript.h"
#include "tools/solver/LevelPlay.h"

namespace {

namespace fs = std::filesystem;
using game::GameGlobals;
using namespace solver;

constexpr int kPanelFrames = 180;  // after the portal the panel opens and books the result

struct State {
    std::vector<Step> steps;
    Outcome at;  // `end` is where this state's ball is
    bool moving = false;
};

// ---- the search ---------------------------------------------------------------------------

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

std::vector<Action> ActionsFor(const State& s, const LevelFacts& facts) {
    std::vector<Action> actions;
    auto add = [&actions](int buy, int angle, int power, int delay = 0) {
        actions.push_back({buy, static_cast<float>(angle), static_cast<float>(power), delay});
    };
    std::vector<int> buys{0};
    for (int b = 1; b < static_cast<int>(std::size(kPurchases)); ++b) {
        if (!facts.useful[b] || s.at.currency < GameGlobals::GetSlideMenuPrice(kPurchases[b].type)) continue;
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
        } else if (facts.turning) {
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

std::string Header(const std::string& self, const Setup& setup, bool ownContent) {
    const fs::path tool = fs::path(self).parent_path() / "fb-replay-header";
    std::string command = "'" + tool.string() + "' ";
    if (ownContent) command += "--content '" + setup.content + "' ";
    command += setup.level;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
        if (::pclose(pipe) != 0) text.clear();
    }
    return text;
}

struct Options {
    Setup setup{"", FB_CONTENT_DIR};
    bool ownContent = false;  // --content given: the header hashes that folder
    std::string outFile, playFile, routeFile;
    int maxJumps = 12, beam = 12, jobs = 2;
    double budget = 290;  // seconds
};

fb::CommandLine OptionsTable(Options& o) {
    constexpr int kMost = std::numeric_limits<int>::max();
    fb::CommandLine line("fb-solve", "fb-solve: finds launches that take a level from its start into its portal and\n"
                                     "writes them as a runner script in the replays' format.");
    line.Usage("LEVEL [options]")
        .Usage("LEVEL --play SCRIPT [--content DIR]")
        .Positional("LEVEL", o.setup.level, "the scene to solve, e.g. Level1")
        .Text("--out", "FILE", o.outFile, "write the script to FILE (default: standard output)")
        .Text("--route", "FILE", o.routeFile,
              "also write where the ball goes on the solution, as JSON [[x, y], ...], a point every 0.35 units")
        .Whole("--max-jumps", "N", o.maxJumps, 1, kMost, "search at most N launches deep (default 12)")
        .Whole("--beam", "N", o.beam, 1, kMost, "resting places each depth keeps (default 12)")
        .Whole("--jobs", "N", o.jobs, 1, kMost, "processes at once (default 2)")
        .Number("--budget", "SECONDS", o.budget, 0,
                "the time the search may take (default 290)")
        .Text("--play", "SCRIPT", o.playFile,
              "play SCRIPT in-process instead (twice) and say whether it completes the level")
        .Value("--content", "DIR", {"a value", "", ""},
               [&o](const std::string& text) {
                   o.setup.content = text;
                   o.ownContent = true;
                   return fb::CommandLine::Fit::Fits;
               },
               "the content folder (default: the source tree's)");
    return line;
}

// A solving try and how many of its neighbours in direction and power solve too.
struct Found {
    std::vector<Step> steps;
    int neighbours = 0;
};

// What one depth tries and what comes of it.
struct Depth {
    std::vector<const State*> states;
    std::vector<std::vector<Action>> actions;  // per state
    std::vector<State> next;
    std::vector<Found> found;
};

std::vector<Job> JobsOf(const std::vector<const State*>& from, const std::vector<std::vector<Action>>& acts) {
    std::vector<Job> jobs;
    for (size_t k = 0; k < from.size(); ++k) jobs.push_back({&from[k]->steps, from[k]->at.checkpoint, &acts[k]});
    return jobs;
}

class Search {
public:
    using Clock = std::chrono::steady_clock;
    // The budget counts from `started`.
    Search(const ForkedTries& forked, const LevelFacts& facts, const Options& options, Clock::time_point started)
        : forked_(forked), facts_(facts), options_(options), started_(started) {}

    // The fewest launches found from `start`; empty when none within the jumps and the time.
    std::vector<Step> Run(const State& start) {
        std::vector<State> frontier{start};
        for (int depth = 1; depth <= options_.maxJumps && !frontier.empty() && !outOfTime_; ++depth) {
            Depth d;
            for (const State& s : frontier) {
                d.states.push_back(&s);
                d.actions.push_back(ActionsFor(s, facts_));
            }
            std::vector<std::vector<Outcome>> outcomes(d.states.size());
            // A solution, or the end of the time, starts no more holders in this depth.
            forked_.Expand(JobsOf(d.states, d.actions), [&](size_t k, const std::vector<Outcome>& outs) {
                outcomes[k] = outs;
                return Absorb(d, *d.states[k], d.actions[k], outs);
            });
            if (d.found.empty() && !outOfTime_) TryNearMisses(d, outcomes);
            if (!d.found.empty()) {
                std::vector<Step> solution = FirstThatReplays(d.found);
                if (!solution.empty()) return solution;
            }
            frontier = Keep(d.next);
            Report(depth, frontier);
        }
        return {};
    }

    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
    long Tries() const { return tries_; }
    long Frames() const { return frames_; }
    bool OutOfTime() const { return outOfTime_; }

private:
    // Takes a state's outcomes in: solutions, and the places they reach. True: stop the depth.
    bool Absorb(Depth& d, const State& s, const std::vector<Action>& acts, const std::vector<Outcome>& outs) {
        tries_ += static_cast<long>(outs.size());
        for (const Outcome& o : outs) {
            frames_ += o.end.frames;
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
                d.found.push_back(std::move(f));
                continue;
            }
            if (o.dead) continue;
            State n;
            n.steps = s.steps;
            n.steps.push_back(StepOf(a, o, o.end.frames));
            n.at = o;
            n.moving = !o.resting;
            d.next.push_back(n);
            // Launch points on the way, while the ball still rolls.
            for (int k2 = 0; k2 < o.samples && !o.damaged; ++k2) {
                State m = n;
                m.steps.back().waitFrames = o.sample[k2].frames;
                m.at.end = o.sample[k2];
                m.at.currency = o.sample[k2].currency;
                m.at.ballState = o.sample[k2].ballState;
                m.at.world = o.sample[k2].world;
                m.at.progress = o.sample[k2].progress;
                m.at.resting = false;
                m.moving = true;
                d.next.push_back(std::move(m));
            }
        }
        if (Elapsed() > options_.budget) outOfTime_ = true;
        return !d.found.empty() || outOfTime_;
    }

    // Near misses: finer drags around the launches that passed closest to a portal.
    void TryNearMisses(Depth& d, const std::vector<std::vector<Outcome>>& outcomes) {
        std::vector<std::tuple<float, size_t, int>> misses;
        for (size_t k = 0; k < d.states.size(); ++k) {
            for (const Outcome& o : outcomes[k]) {
                if (o.action >= 0 && o.launched && o.closest < 2.5f) misses.emplace_back(o.closest, k, o.action);
            }
        }
        std::sort(misses.begin(), misses.end());
        std::map<size_t, std::vector<Action>> refined;
        for (size_t m = 0; m < misses.size() && m < 16; ++m) {
            const auto [closest, k, index] = misses[m];
            const Action& a = d.actions[k][static_cast<size_t>(index)];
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
            again.push_back(d.states[k]);
            againActions.push_back(std::move(acts));
        }
        if (again.empty()) return;
        forked_.Expand(JobsOf(again, againActions), [&](size_t k, const std::vector<Outcome>& outs) {
            return Absorb(d, *again[k], againActions[k], outs);
        });
    }

    // The best-backed solution that also completes the level played from the start.
    std::vector<Step> FirstThatReplays(std::vector<Found>& found) const {
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.neighbours > b.neighbours; });
        for (const Found& f : found) {
            if (forked_.PlayInChild(ScriptOf(f.steps)).completed) return f.steps;
            std::cerr << options_.setup.level << ": a solution did not replay from the start; the next one\n";
        }
        return {};
    }

    // New places only (a place, a world, a power-up, a purse seen at a lower depth is done),
    // as many as half of the time left affords at the pace so far.
    std::vector<State> Keep(std::vector<State>& next) {
        std::vector<State*> fresh;
        std::set<Key> here;
        std::sort(next.begin(), next.end(), [](const State& a, const State& b) { return a.at.end.distance < b.at.end.distance; });
        for (State& s : next) {
            const Key k = KeyOf(s);
            if (seen_.count(k) || !here.insert(k).second) continue;
            fresh.push_back(&s);
        }
        seen_.insert(here.begin(), here.end());
        const double pace = tries_ > 0 ? Elapsed() / static_cast<double>(tries_) : 0.01;
        const double affordable = std::max(0.0, options_.budget - Elapsed()) * 0.5 / pace;
        std::vector<State> kept;
        for (int b = options_.beam; b >= 1; b = b > 1 ? std::max(1, b * 2 / 3) : 0) {
            kept = Select(fresh, b);
            size_t cost = 0;
            for (const State& k : kept) cost += ActionsFor(k, facts_).size();
            if (static_cast<double>(cost) <= affordable || b == 1) break;
        }
        return kept;
    }

    void Report(int depth, const std::vector<State>& frontier) const {
        int afterLoss = 0;
        for (const State& k : frontier) afterLoss += k.at.damaged;
        std::cerr << options_.setup.level << ": depth " << depth << ", " << tries_ << " tries, " << frontier.size()
                  << " state(s) kept (" << afterLoss << " after a loss)"
                  << (frontier.empty() ? "" : ", nearest " + std::to_string(frontier[0].at.end.distance)) << ", "
                  << static_cast<int>(Elapsed()) << " s\n";
    }

    const ForkedTries& forked_;
    const LevelFacts& facts_;
    const Options& options_;
    const Clock::time_point started_;
    std::set<Key> seen_;
    long tries_ = 0, frames_ = 0;
    bool outOfTime_ = false;
};

// A folder of this process's own for the tries' data, gone when the solver ends.
struct WorkFolder {
    fs::path path = fs::temp_directory_path() / ("fb-solve-" + std::to_string(::getpid()));
    WorkFolder() { fs::create_directories(path); }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Plays a script in-process, as the search would, and says where the ball ended.
int PlayScript(const ForkedTries& forked, const Options& o) {
    std::ifstream in(o.playFile);
    std::stringstream text;
    text << in.rdbuf();
    for (int i = 0; i < 2; ++i) {
        const Check c = forked.PlayInChild(text.str());
        std::cout << o.setup.level << ": " << (c.completed ? "completed" : "not completed") << ", ball at " << c.x << ", "
                  << c.y << "\n";
    }
    return 0;
}

// The replay: its header, then the launches; to --out or standard output.
bool WriteReplay(const std::string& self, const Options& o, const std::vector<Step>& solution, bool& hasHeader) {
    std::ostringstream script;
    script << "# Completes " << o.setup.level << " in " << solution.size()
           << " launch(es) from a fresh data folder (found by fb-solve).\n";
    const std::string header = Header(self, o.setup, o.ownContent);
    hasHeader = !header.empty();
    script << header << ScriptOf(solution);
    if (o.outFile.empty()) {
        std::cout << script.str();
        return true;
    }
    std::ofstream out(o.outFile, std::ios::binary | std::ios::trunc);
    out << script.str();
    if (!out) std::cerr << o.outFile << ": cannot write\n";
    return static_cast<bool>(out);
}

// Where the ball goes on the solution while it is shown, a dot each time it has gone a little
// way (none piled up where it rests): the editor's ghost dots.
bool WriteRoute(const Options& o, const DistanceMap& map, const std::vector<Step>& solution, const fs::path& work) {
    constexpr float kApart = 0.35f;  // units between dots
    LevelPlay play(o.setup, map);
    nlohmann::json route = nlohmann::json::array();
    fb::Vec2 last{1e9f, 1e9f};
    if (play.Start(work / "route")) {
        play.Play(ScriptOf(solution), [&] {
            const fb::Vec2 at = play.Position();
            if (!play.BallShown() || (at - last).Length() < kApart) return;
            route.push_back({at.x, at.y});
            last = at;
        });
    }
    std::ofstream out(o.routeFile, std::ios::binary | std::ios::trunc);
    out << route.dump() << "\n";
    if (!out) std::cerr << o.routeFile << ": cannot write\n";
    return static_cast<bool>(out);
}

int Solve(const ForkedTries& forked, DistanceMap& map, const Options& o, const std::string& self,
          Search::Clock::time_point started, const fs::path& work) {
    const std::string& level = o.setup.level;
    // The distance map and the level's facts are learnt here, before any fork, so every child has them.
    LevelFacts facts;
    const Check first = forked.PlayHere(kStartWait, &map, &facts);
    if (!first.loaded) {
        std::cerr << level << ": the scene does not load\n";
        return 1;
    }
    OpenMenuAtStart(facts.menuOutOfView);
    State start;
    start.at.end.x = first.x;
    start.at.end.y = first.y;
    start.at.currency = first.currency;
    start.at.lives = first.lives;

    Search search(forked, facts, o, started);
    const std::vector<Step> solution = search.Run(start);
    const int seconds = static_cast<int>(search.Elapsed());
    if (solution.empty()) {
        std::cout << level << ": no solution within " << o.maxJumps << " jumps (" << search.Tries() << " tries, " << seconds
                  << " s" << (search.OutOfTime() ? ", out of time" : "") << ")\n";
        return 1;
    }
    bool hasHeader = false;
    if (!WriteReplay(self, o, solution, hasHeader)) return 1;
    if (!o.routeFile.empty() && !WriteRoute(o, map, solution, work)) return 1;
    std::cerr << level << ": " << solution.size() << " jump(s), " << search.Tries() << " tries ("
              << search.Frames() / std::max(1L, search.Tries()) << " frames each), " << seconds << " s\n";
    if (!hasHeader) std::cerr << "fb-replay-header gave no header: add it with fb-replay-header --update\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    fb::CommandLine line = OptionsTable(options);
    if (const auto stop = line.ParseOrStop(argc, argv)) return *stop;
    const auto started = Search::Clock::now();
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    const WorkFolder work;
    DistanceMap map;
    const ForkedTries forked(options.setup, map, work.path, options.jobs);
    if (!options.playFile.empty()) return PlayScript(forked, options);
    return Solve(forked, map, options, argv[0], started, work.path);
}
