#include "tools/solver/DeadEnds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "game/globals/GameGlobals.h"

namespace solver {

namespace {

// Long enough for any power-up to wear off (they last 10 s).
constexpr int kWasteFrames = 11 * 60;

struct Heard {
    bool escapes = false;  // one of its tries reaches the portal or loses the ball
    std::vector<Search::Key> next;
    State state;
};

std::string Describe(const State& s) {
    const Place& p = s.at.end;
    char at[96];
    std::snprintf(at, sizeof at, "(%.1f, %.1f)", std::round(p.x * 10) / 10, std::round(p.y * 10) / 10);
    std::string bought;
    int launches = 0;
    for (const Step& step : s.steps) {
        launches += step.action.power > 0;
        for (int b : {step.action.buy, step.action.buyInFlight}) {
            if (b > 0) bought += std::string(bought.empty() ? "" : ", ") + kPurchases[b].powerUp->name;
        }
    }
    return std::string(at) + " after " + std::to_string(launches) + " launch(es)" +
           (bought.empty() ? "" : " (bought " + bought + ")") + ", " + std::to_string(p.currency) + " coins left" +
           (p.ballState != 0 ? ", still powered up" : "");
}

}  // namespace

std::vector<std::string> FindDeadEnds(const ForkedTries& forked, const LevelFacts& facts, const State& start,
                                      const std::string& name, const DeadEndLimits& limits) {
    SearchLimits gather;
    gather.beam = limits.beam;
    gather.quiet = limits.quiet;
    std::map<Search::Key, Heard> heard;
    Search explore(forked, facts, gather, name + " (places)");
    explore.Explore(start, limits.depths, [&](const State& from, const std::vector<Outcome>& outs) {
        const std::vector<Action> acts = explore.ActionsFor(from);
        Heard h;
        h.state = from;
        for (const Outcome& o : outs) {
            if (o.action < 0 || !o.launched) continue;
            if (o.completed || o.damaged || o.dead) {
                h.escapes = true;
                continue;
            }
            std::vector<State> after;
            Search::StatesAfter(from, acts[static_cast<size_t>(o.action)], o, after);
            for (const State& a : after) h.next.push_back(Search::KeyOf(a));
        }
        heard[Search::KeyOf(from)] = std::move(h);
    });
    // A place escapes when one of its tries does, or leads to a place that escapes.
    std::set<Search::Key> escaping;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, h] : heard) {
            if (escaping.count(key)) continue;
            bool escapes = h.escapes;
            for (const Search::Key& n : h.next) escapes = escapes || escaping.count(n) > 0;
            if (escapes) grew = escaping.insert(key).second;
        }
    }
    // The rest may only have looked stuck within the depths gathered: a search of its own
    // from one place of each situation (world, power-up, purse, lives), those that spent
    // something first (a power-up wasted is the usual dead end). Only where the ball rests:
    // a ball still flying comes to rest at a place of its own, and a drag timed for its
    // landing may find none to launch from.
    std::vector<const State*> doubtful;
    for (const auto& [key, h] : heard) {
        if (!escaping.count(key) && !h.state.moving) doubtful.push_back(&h.state);
    }
    // And the worst a player can do with a purchase: the richest resting place of every
    // world, a power-up bought there and left to wear off.
    std::map<uint64_t, const State*> richest;
    for (const auto& [key, h] : heard) {
        const State*& r = richest[h.state.at.end.world];
        if (!h.state.moving && h.state.at.end.ballState == 0 && (!r || h.state.at.end.currency > r->at.end.currency)) r = &h.state;
    }
    std::vector<State> wasted;
    wasted.reserve(richest.size() * kPurchaseCount);
    for (const auto& [world, r] : richest) {
        if (!r) continue;
        for (int b = 1; b < kPurchaseCount; ++b) {
            const int price = game::GameGlobals::GetSlideMenuPrice(kPurchases[b].type);
            if (!facts.useful[b] || !kPurchases[b].powerUp->state || r->at.end.currency < price) continue;
            State w = *r;
            Step waste;
            waste.action.buy = b;
            waste.waitFrames = kWasteFrames;
            w.steps.push_back(waste);
            w.at.end.currency -= price;
            w.spent = true;
            wasted.push_back(std::move(w));
        }
    }
    for (const State& w : wasted) doubtful.push_back(&w);
    std::stable_sort(doubtful.begin(), doubtful.end(), [](const State* a, const State* b) { return a->spent > b->spent; });
    std::set<std::tuple<uint64_t, int, int, int, bool>> situations;
    std::vector<std::string> deadEnds;
    for (const State* s : doubtful) {
        const Place& p = s->at.end;
        const auto situation = std::make_tuple(p.world, p.ballState, p.currency, p.lives, s->spent);
        if (situations.size() >= limits.most || situations.count(situation)) continue;
        // A ball about to be lost where it lies (in flames as its power wears off) takes no
        // drag, but the loss comes by itself: another place of its situation is searched.
        const Check left = forked.PlayInChild(ScriptOf(s->steps, forked.PaceOfPlay()) + "wait 3\n");
        if (left.loaded && left.lives < p.lives) continue;
        situations.insert(situation);
        SearchLimits out;
        out.maxJumps = limits.escapeJumps;
        out.beam = limits.beam;
        out.quiet = limits.quiet;
        Search escape(forked, facts, out, name + " (a way out)", Goal::PortalOrLoss);
        const std::vector<Step> way = escape.Run(*s);
        if (way.empty() && !escape.OutOfTries() && !escape.OutOfTime()) {
            deadEnds.push_back(Describe(*s));
            // FB_SOLVE_DEBUG=1: the script that leads there, to play it with --play.
            if (std::getenv("FB_SOLVE_DEBUG")) std::cerr << "# to " << deadEnds.back() << "\n" << ScriptOf(s->steps, forked.PaceOfPlay());
        }
    }
    return deadEnds;
}

}  // namespace solver
