/*
 * Searches depth by depth for a series of launches that takes a start state to the goal. Run gives
 * each frontier state its drags through ActionsFor; Expand hands them to forked_ and feeds the
 * outcomes to Absorb, which sorts them into solutions and following states. Without a solution
 * TryAgain adds refined drags; with one FirstThatReplays chooses what to return. Keep then drops
 * places already in seen_ and lets Select thin the others into the next frontier. Explore walks
 * the same path without stopping at solutions. seen_, tries_ and outOfTime_ are not reset between
 * calls on one object.
 */
#include "tools/solver/Search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "game/globals/GameGlobals.h"

namespace solver {

using game::GameGlobals;

namespace {

constexpr int kPanelFrames = 180;  // after the portal the panel opens and books the result
constexpr float kCell = 0.75f;     // what counts as the same place
constexpr float kSpread = 1.5f;    // kept places of one world stand at least this far apart
constexpr float kSpeedBin = 2.0f;  // what counts as the same motion, per axis

// Index 0 stands for buying nothing, so the loops that ask for prices start at 1.
int Price(int purchase) { return GameGlobals::GetSlideMenuPrice(kPurchases[purchase].type); }

// Counts the purchases the purse can pay for. With prices 10, 20, 20 and 30, a purse of 20 is in
// band 3 and one of 19 in band 1, so two purses share a band when they afford the same things.
int CurrencyBand(int currency) {
    int band = 0;
    for (int b = 1; b < kPurchaseCount; ++b) band += currency >= Price(b);
    return band;
}

// An action is its own neighbour, so a solution counts at least 1. On the coarse grid a drag at 45
// degrees and power 7 has at most 9: angles 35, 45 and 55 with powers 6, 7 and 8.
bool SameNeighbourhood(const Action& a, const Action& b) {
    return a.buy == b.buy && a.delayFrames == b.delayFrames && a.holdFrames == b.holdFrames && a.buyInFlight == b.buyInFlight &&
           std::fabs(a.angle - b.angle) <= 10 && std::fabs(a.power - b.power) <= 1;
}

// The jobs hold addresses of the steps and the action lists, not copies, so both vectors must stay
// unchanged until the expansion is over.
std::vector<Job> JobsOf(const std::vector<const State*>& from, const std::vector<std::vector<Action>>& acts) {
    std::vector<Job> jobs;
    for (size_t k = 0; k < from.size(); ++k) jobs.push_back({&from[k]->steps, from[k]->at.checkpoint, &acts[k]});
    return jobs;
}

// The states a depth keeps: the nearest resting places and launch points (counting the
// way a moving ball goes), spread out; the best of every other world (a block broken, a
// door opened), power-up and purse; and the richest place, so a purchase stays possible
// later. `fresh` is sorted nearest first.
std::vector<State> Select(const std::vector<State*>& fresh, int beam) {
    // With a beam of 12 at most 43 states come out: 12 resting, 12 moving, 6 fast ones, 12 group
    // bests and the richest. The passes overlap, and `taken` compares addresses so that a state
    // chosen twice is copied once.
    std::vector<State> kept;
    std::set<const State*> taken;
    auto take = [&](State* s) {
        if (taken.insert(s).second) kept.push_back(*s);
    };
    // Tells whether a kept state already covers this one. Two resting balls 1.4 apart in the same
    // world and power-up are near; two moving ones at that distance also need velocities less than
    // 2.0 apart, because a launch adds to the speed the ball has.
    auto near = [&](const State& s) {
        for (const State& k : kept) {
            const Place &a = k.at.end, &b = s.at.end;
            if (a.world != b.world || a.ballState != b.ballState || k.moving != s.moving) continue;
            if (fb::Distance({a.x, a.y}, {b.x, b.y}) >= kSpread) continue;
            if (!s.moving || fb::Distance({a.vx, a.vy}, {b.vx, b.vy}) < kSpeedBin) return true;
        }
        return false;
    };
    int resting = 0, moving = 0;
    // Resting and moving balls have a quota of `beam` each, so many launch points in flight cannot
    // push out the places to stand.
    for (State* s : fresh) {
        int& count = s->moving ? moving : resting;
        if (count >= beam || near(*s)) continue;
        ++count;
        take(s);
    }
    // A second launch adds to the first one's speed: the fastest towards the portal too.
    std::vector<State*> fastest;
    for (State* s : fresh) {
        if (s->moving) fastest.push_back(s);
    }
    // A stable sort leaves states of equal push in the order of `fresh`, nearest first.
    std::stable_sort(fastest.begin(), fastest.end(),
                     [](const State* a, const State* b) { return a->at.end.push > b->at.end.push; });
    int fast = 0;
    for (State* s : fastest) {
        // Half the beam, rounded up: 6 for a beam of 12, and still 1 for a beam of 1.
        if (fast >= (beam + 1) / 2) break;
        if (taken.count(s) || near(*s)) continue;
        ++fast;
        take(s);
    }
    // `fresh` runs from near to far, so the first state met in a group is its nearest, and later
    // ones do not replace it.
    std::map<std::tuple<uint64_t, int, int, bool, bool>, State*> groups;
    for (State* s : fresh) {
        const Place& e = s->at.end;
        const auto g = std::make_tuple(e.world, e.ballState, CurrencyBand(e.currency), s->at.checkpoint, s->spent);
        if (!groups.count(g)) groups[g] = s;
    }
    std::vector<State*> bests;
    for (auto& [g, s] : groups) bests.push_back(s);
    // Progress decides first, then the fuller purse, then the shorter way to the portal.
    std::sort(bests.begin(), bests.end(), [](const State* a, const State* b) {
        if (a->at.end.progress != b->at.end.progress) return a->at.end.progress > b->at.end.progress;
        if (a->at.end.currency != b->at.end.currency) return a->at.end.currency > b->at.end.currency;
        return a->at.end.reach < b->at.end.reach;
    });
    // The spread is not asked for here: a state beside a kept one may still differ in purse or
    // checkpoint. A best that was already taken uses up one of these places without adding a
    // state.
    for (size_t i = 0; i < bests.size() && i < static_cast<size_t>(beam); ++i) take(bests[i]);
    State* richest = nullptr;
    // The strict comparison leaves the nearest of equally rich states in place.
    for (State* s : fresh) {
        if (!richest || s->at.end.currency > richest->at.end.currency) richest = s;
    }
    if (richest) take(richest);
    return kept;
}

}  // namespace

// Entry k of states, actions and outcomes belongs together. The states point into the caller's
// frontier, which may be replaced only once they are no longer read.
struct Search::Depth {
    std::vector<const State*> states;
    std::vector<std::vector<Action>> actions;  // per state
    std::vector<std::vector<Outcome>> outcomes;
    std::vector<State> next;
    std::vector<Found> found;
};

// The tries, the facts and the limits are held by reference and must outlive the search. The clock
// starts here, so the time limit counts from construction and not from Run.
Search::Search(const ForkedTries& forked, const LevelFacts& facts, const SearchLimits& limits, std::string name, Goal goal)
    : forked_(forked), facts_(facts), limits_(limits), name_(std::move(name)), goal_(goal), started_(Clock::now()) {}

// An outcome names its drag by its index in this list, so the list must not be reordered between
// the tries and the reading of their outcomes. Without a purchase a resting ball gets 171 drags
// (144 + 15 + 12), 80 more when something turns, and a moving one gets 183.
std::vector<Action> Search::ActionsFor(const State& s) const {
    std::vector<Action> actions;
    const Place& at = s.at.end;
    // The 0 is there from the start, so a state that can buy nothing still gets its plain
    // launches.
    std::vector<int> buys{0};
    for (int b = 1; b < kPurchaseCount; ++b) {
        // The purse is checked as it stands in this state; what is picked up during the launch is
        // left to TryAgain.
        if (!facts_.useful[b] || limits_.excluded[b] || at.currency < Price(b)) continue;
        if (b == kCheckpointPurchase && (s.moving || s.at.checkpoint)) continue;  // needs a grounded ball
        if (b != kCheckpointPurchase && (at.ballState != 0 || s.holdFrames > 0)) continue;  // already powered up
        buys.push_back(b);
    }
    for (int buy : buys) {
        // Every drag takes over the state's longer hold, since that belongs to the launch point
        // and not to the angle or power.
        auto add = [&](int angle, int power, int delay = 0) {
            Action a;
            a.buy = buy;
            a.angle = static_cast<float>(angle);
            a.power = static_cast<float>(power);
            a.delayFrames = delay;
            a.holdFrames = s.holdFrames;
            actions.push_back(a);
        };
        if (buy == kCheckpointPurchase) {
            // A checkpoint changes no launch, only where a later loss comes back: a coarse set.
            for (int angle = 15; angle <= 165; angle += 20) {
                // 8 angles by 5 powers, 40 drags instead of the full set.
                for (int power = 5; power <= 13; power += 2) add(angle, power);
            }
            continue;
        }
        for (int angle = 15; angle <= 165; angle += 10) {
            for (int power = 5; power <= 13; ++power) add(angle, power);
        }
        // Short hops, and pushes along the ground (a moving ball also straight ahead or back).
        for (int angle = 30; angle <= 150; angle += 30) {
            for (int power = 2; power <= 4; ++power) add(angle, power);
        }
        for (int angle : {5, 175}) {
            for (int power = 3; power <= 13; power += 2) add(angle, power);
        }
        if (s.moving) {
            for (int angle : {0, 180}) {
                for (int power = 3; power <= 13; power += 2) add(angle, power);
            }
        } else if (facts_.turning) {
            // Blades and platforms turn: the same drags a little later, more coarsely.
            for (int delay : {20, 40}) {
                // Two delays by 8 angles by 5 powers. A moving ball gets no delays, as its launch
                // points already lie at different frames.
                for (int angle = 15; angle <= 165; angle += 20) {
                    for (int power = 5; power <= 13; power += 2) add(angle, power, delay);
                }
            }
        }
    }
    return actions;
}

// Two states with equal keys count as the same place, and Keep lets one of them through. A field
// left out here makes states that differ only in it merge.
Search::Key Search::KeyOf(const State& s) {
    const Place& e = s.at.end;
    int motion = 0;
    if (s.moving) {
        // Packs both speed bins into one number; 0 is left for a resting ball. A speed of (3, -1)
        // has bins 1 and -1 and gives 1 + 101 * 1000 + 99 = 101100. The 100 lifts negative bins
        // above zero and the 1000 keeps the axes apart.
        motion = 1 + (static_cast<int>(std::floor(e.vx / kSpeedBin)) + 100) * 1000 +
                 (static_cast<int>(std::floor(e.vy / kSpeedBin)) + 100);
    }
    // floor, not a cast alone, so that x = -0.3 falls in cell -1 and x = 0.3 in cell 0. Within a
    // band the purse counts in fives: 23 in band 2 gives 2004, the same as 24.
    return {static_cast<int>(std::floor(e.x / kCell)), static_cast<int>(std::floor(e.y / kCell)), e.world,
            e.ballState * 100 + e.lives, CurrencyBand(e.currency) * 1000 + e.currency / 5, s.holdFrames > 0,
            (s.at.checkpoint ? 2 : 0) + (s.spent ? 1 : 0), motion};
}

// Appends the state at the end of the try first and the launch points after it. Absorb relies on
// that order when it reads the steps of a solution from the first entry.
void Search::StatesAfter(const State& s, const Action& a, const Outcome& o, std::vector<State>& into) {
    State n;
    n.steps = s.steps;
    Step step;
    step.action = a;
    // A purchase planned in flight that did not take place is wiped from the step, so the script
    // does not ask for it.
    if (!o.boughtInFlight) step.action.buyInFlight = step.action.buyAtFrame = 0;
    step.sx = o.sx;
    step.sy = o.sy;
    step.ex = o.ex;
    step.ey = o.ey;
    step.waitFrames = o.end.frames;
    n.steps.push_back(step);
    n.at = o;
    n.moving = !o.resting;
    n.spent = s.spent || a.buy != 0 || o.boughtInFlight;
    into.push_back(n);
    // A launch point shares the step but waits only until its own frame, where the next drag
    // begins while the ball still moves. It takes its own hold, and its samples are set to 0
    // because they belong to the whole try.
    for (int k = 0; k < o.samples; ++k) {
        State m = n;
        m.steps.back().waitFrames = o.sample[k].frames;
        m.at.end = o.sample[k];
        m.at.resting = false;
        m.at.damaged = o.sample[k].lives < o.end.lives;
        m.at.samples = 0;
        m.moving = true;
        m.holdFrames = o.sample[k].holdFrames;
        into.push_back(std::move(m));
    }
}

bool Search::Reached(const Outcome& o) const { return o.completed || (goal_ == Goal::PortalOrLoss && (o.damaged || o.dead)); }

bool Search::Absorb(Depth& d, size_t k, const std::vector<Outcome>& outs) {
    const State& s = *d.states[k];
    const std::vector<Action>& acts = d.actions[k];
    // Counts each outcome as a try, even one that did not launch, since maxTries limits the work
    // done.
    tries_ += static_cast<long>(outs.size());
    for (const Outcome& o : outs) {
        frames_ += o.end.frames;
        if (o.action < 0 || !o.launched) continue;
        const Action& a = acts[static_cast<size_t>(o.action)];
        if (Reached(o)) {
            Found f;
            for (const Outcome& u : outs) {
                // Counts solving launches of the same state only; the launch itself is among them.
                if (u.action >= 0 && u.launched && Reached(u)) {
                    f.neighbours += SameNeighbourhood(a, acts[static_cast<size_t>(u.action)]);
                }
            }
            std::vector<State> one;
            StatesAfter(s, a, o, one);
            f.steps = one[0].steps;
            // The script must run on past the portal, or it would end before the result is booked.
            if (o.completed) f.steps.back().waitFrames += kPanelFrames;
            d.found.push_back(std::move(f));
            continue;
        }
        // A lost game leads nowhere. A solution does not get here either, so the search does not
        // continue beyond the goal.
        if (!o.dead) StatesAfter(s, a, o, d.next);
    }
    // The time is looked at once per state's batch of outcomes, so a search can run past its limit
    // by the batches under way.
    if (limits_.seconds > 0 && Elapsed() > limits_.seconds) outOfTime_ = true;
    return (!exploring_ && !d.found.empty()) || outOfTime_;
}

void Search::Expand(Depth& d) {
    // Sized beforehand so that each batch can go to its own index k in whatever order it arrives.
    // A state left out by an early stop keeps an empty list, which TryAgain passes over.
    d.outcomes.assign(d.states.size(), {});
    forked_.Expand(JobsOf(d.states, d.actions), [&](size_t k, const std::vector<Outcome>& outs) {
        d.outcomes[k] = outs;
        if (heard_) (*heard_)(*d.states[k], outs);
        return Absorb(d, k, outs);
    });
}

// Near misses get finer drags around them; launches whose pick-ups on the way pay for a
// purchase are tried again with it bought in flight.
void Search::TryAgain(Depth& d) {
    // Caps on the extra work: 16 misses with 34 drags each make at most 544 finer drags.
    constexpr size_t kMisses = 16, kInFlight = 48;
    std::vector<std::tuple<float, size_t, int>> misses, inFlight;
    for (size_t k = 0; k < d.states.size(); ++k) {
        for (const Outcome& o : d.outcomes[k]) {
            if (o.action < 0 || !o.launched) continue;
            if (o.closest < 2.5f) misses.emplace_back(o.closest, k, o.action);
            for (int b = 1; b < kPurchaseCount; ++b) {
                if (o.affordableAt[b] > 0 && facts_.useful[b] && !limits_.excluded[b]) inFlight.emplace_back(o.end.reach, k, o.action);
            }
        }
    }
    // Tuples sort by distance first, then by state and action index, so ties come out in the same
    // order every time.
    std::sort(misses.begin(), misses.end());
    std::sort(inFlight.begin(), inFlight.end());
    std::map<size_t, std::vector<Action>> again;
    for (size_t m = 0; m < misses.size() && m < kMisses; ++m) {
        const auto [closest, k, index] = misses[m];
        const Action& a = d.actions[k][static_cast<size_t>(index)];
        // Seven angles by five powers without the drag itself, 34 in all. A miss at 45 degrees and
        // power 7 is tried from 40 to 50 degrees and from 6.5 to 7.5; at power 13 the clamp holds
        // the stronger ones at 13.
        for (float da : {-5.0f, -2.5f, -1.25f, 0.0f, 1.25f, 2.5f, 5.0f}) {
            for (float dp : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
                if (da == 0 && dp == 0) continue;
                Action r = a;
                r.angle += da;
                r.power = std::clamp(a.power + dp, 1.5f, 13.0f);
                again[k].push_back(r);
            }
        }
    }
    for (size_t m = 0; m < inFlight.size() && m < kInFlight; ++m) {
        const auto [reach, k, index] = inFlight[m];
        // Reads the outcome by its action's index, so outcomes[k] must stand in the order of
        // actions[k].
        const Outcome& o = d.outcomes[k][static_cast<size_t>(index)];
        for (int b = 1; b < kPurchaseCount; ++b) {
            // A frame of 0 or less means that the purchase did not become affordable on the way.
            if (o.affordableAt[b] <= 0 || !facts_.useful[b] || limits_.excluded[b]) continue;
            Action r = d.actions[k][static_cast<size_t>(index)];
            r.buyInFlight = b;
            r.buyAtFrame = o.affordableAt[b];
            again[k].push_back(r);
        }
    }
    if (again.empty()) return;
    // A depth of its own, so that the indices of states, actions and outcomes match again for the
    // new drags.
    Depth more;
    for (auto& [k, acts] : again) {
        more.states.push_back(d.states[k]);
        more.actions.push_back(std::move(acts));
    }
    Expand(more);
    for (State& s : more.next) d.next.push_back(std::move(s));
    for (Found& f : more.found) d.found.push_back(std::move(f));
}

// Tries the solution with the most solving neighbours first, as it forgives an inexact drag best;
// ties stay in the order found. `found` must not be empty. Only portal solutions are played again,
// and when none completes the empty result sends Run one depth deeper.
std::vector<Step> Search::FirstThatReplays(std::vector<Found>& found) const {
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.neighbours > b.neighbours; });
    if (goal_ != Goal::Portal) return found.front().steps;
    for (const Found& f : found) {
        if (forked_.PlayInChild(ScriptOf(f.steps, forked_.PaceOfPlay())).completed) return f.steps;
        std::cerr << name_ << ": a solution did not replay from the start; the next one\n";
    }
    return {};
}

// New places only (a place, a world, a power-up, a purse seen at a lower depth is done),
// as many as half of the tries left afford.
std::vector<State> Search::Keep(std::vector<State>& next) {
    // Holds pointers into `next`, which must not change until Select has copied the states it
    // keeps.
    std::vector<State*> fresh;
    std::set<Key> here;
    // Sorted before the keys are compared, so the nearest of several states with one key is the
    // one that stays.
    std::stable_sort(next.begin(), next.end(), [](const State& a, const State& b) { return a.at.end.reach < b.at.end.reach; });
    for (State& s : next) {
        const Key k = KeyOf(s);
        if (seen_.count(k) || !here.insert(k).second) continue;
        fresh.push_back(&s);
    }
    // Places that the beam drops below are marked as seen too, so a later depth does not take them
    // up again.
    seen_.insert(here.begin(), here.end());
    const double affordable = std::max(0L, limits_.maxTries - tries_) * 0.5;
    std::vector<State> kept;
    // Narrows the beam until the next depth's drags fit: 12, 8, 5, 3, 2, 1. A beam of 1 is
    // accepted whatever it costs, so new places never leave an empty frontier just because few
    // tries remain.
    for (int b = limits_.beam; b >= 1; b = b > 1 ? std::max(1, b * 2 / 3) : 0) {
        kept = Select(fresh, b);
        size_t cost = 0;
        for (const State& k : kept) cost += ActionsFor(k).size();
        if (static_cast<double>(cost) <= affordable || b == 1) break;
    }
    return kept;
}

void Search::Report(int depth, const std::vector<State>& frontier) const {
    if (limits_.quiet) return;
    int afterLoss = 0, moving = 0;
    for (const State& k : frontier) {
        afterLoss += k.at.damaged;
        moving += k.moving;
    }
    // The first kept state is the nearest new one, because Select takes it before the others.
    std::cerr << name_ << ": depth " << depth << ", " << tries_ << " tries, " << frontier.size() << " state(s) kept ("
              << moving << " moving, " << afterLoss << " after a loss)"
              << (frontier.empty() ? "" : ", nearest " + std::to_string(frontier[0].at.end.reach)) << ", "
              << static_cast<int>(Elapsed()) << " s\n";
    // FB_SOLVE_DEBUG=1 lists the kept states too, to see why a route is missed.
    if (!std::getenv("FB_SOLVE_DEBUG")) return;
    // Every state here came out of StatesAfter and has at least one step, so reading the last one
    // is valid.
    for (const State& k : frontier) {
        const Place& p = k.at.end;
        std::fprintf(stderr, "  %s x=%.1f y=%.1f v=(%.1f,%.1f) reach=%.1f frames=%d hold=%d last=(%g, %g)\n",
                     k.moving ? "moving" : "resting", p.x, p.y, p.vx, p.vy, p.reach, p.frames, k.holdFrames,
                     k.steps.back().action.angle, k.steps.back().action.power);
    }
}

std::vector<Step> Search::Run(const State& start) {
    std::vector<State> frontier{start};
    // Time and tries are checked between depths; the number of tries can pass maxTries by what one
    // depth adds.
    for (int depth = 1; depth <= limits_.maxJumps && !frontier.empty() && !outOfTime_ && !OutOfTries(); ++depth) {
        Depth d;
        for (const State& s : frontier) {
            d.states.push_back(&s);
            d.actions.push_back(ActionsFor(s));
        }
        // A solution, or the end of the time, starts no more holders in this depth.
        Expand(d);
        // Refining costs extra tries, so it waits until the coarse drags of the whole depth have
        // failed.
        if (d.found.empty() && !outOfTime_) TryAgain(d);
        if (!d.found.empty()) {
            std::vector<Step> solution = FirstThatReplays(d.found);
            if (!solution.empty()) return solution;
        }
        frontier = Keep(d.next);
        Report(depth, frontier);
    }
    return {};
}

// `heard` is held by address for the length of the call. TryAgain is left out, so each batch heard
// matches the list ActionsFor gives for its state.
void Search::Explore(const State& start, int depths, const Heard& heard) {
    exploring_ = true;
    heard_ = &heard;
    std::vector<State> frontier{start};
    for (int depth = 1; depth <= depths && !frontier.empty() && !outOfTime_ && !OutOfTries(); ++depth) {
        Depth d;
        for (const State& s : frontier) {
            d.states.push_back(&s);
            d.actions.push_back(ActionsFor(s));
        }
        Expand(d);
        frontier = Keep(d.next);
        Report(depth, frontier);
    }
    heard_ = nullptr;
    exploring_ = false;
}

}  // namespace solver
