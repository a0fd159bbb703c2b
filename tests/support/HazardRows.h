#pragma once
// The ball's hazard table as test rows: what a ball in each state gets from touching a
// hazard, and the events that stand for it. The ball's own contact test checks every row
// on made-up hazards; the test of the game's hazard templates checks each template
// against the row of its kind, so both check the one table.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/ball/Ball.h"

namespace fbtest {

enum class HazardOutcome { Damaged, Nothing, KillUnharmed, KillDamaged };

inline bool Damages(HazardOutcome o) { return o == HazardOutcome::Damaged || o == HazardOutcome::KillDamaged; }
inline bool Kills(HazardOutcome o) { return o == HazardOutcome::KillUnharmed || o == HazardOutcome::KillDamaged; }

// The ball's events for an outcome, in the order it raises them: the kill first.
inline std::vector<std::string> HazardEvents(HazardOutcome o) {
    std::vector<std::string> events;
    if (Kills(o)) events.push_back("kill");
    if (Damages(o)) events.push_back("damaged");
    return events;
}

// One row of the table: the outcome for a Normal, Fire, Spike and Electric ball.
struct HazardOutcomes {
    HazardOutcome normal, fire, spike, electric;

    std::vector<std::pair<game::Ball::BallStateTypes, HazardOutcome>> ByState() const {
        using S = game::Ball::BallStateTypes;
        return {{S::Normal, normal}, {S::Fire, fire}, {S::Spike, spike}, {S::Electric, electric}};
    }
};

// One hazard: its Dangerous kind, whether it is also a Monster, and the outcomes.
struct HazardRow {
    const char* kind;
    bool monster;
    HazardOutcomes outcomes;
};

// The table itself: what each kind of hazard, plain or a monster, does to each ball.
inline const std::vector<HazardRow>& HazardTable() {
    using O = HazardOutcome;
    static const std::vector<HazardRow> rows = {
        {"Fire", false, {O::Damaged, O::Nothing, O::Damaged, O::Damaged}},
        {"Electric", false, {O::Damaged, O::Damaged, O::Damaged, O::Nothing}},
        {"Unknown", false, {O::Damaged, O::Damaged, O::Damaged, O::Damaged}},
        {"Spike", false, {O::Damaged, O::Damaged, O::Damaged, O::Damaged}},
        {"Monster", false, {O::Damaged, O::Damaged, O::Damaged, O::Damaged}},
        {"Fire", true, {O::Damaged, O::Nothing, O::KillUnharmed, O::KillDamaged}},
        {"Electric", true, {O::Damaged, O::KillDamaged, O::KillUnharmed, O::Nothing}},
        {"Unknown", true, {O::Damaged, O::KillDamaged, O::KillUnharmed, O::KillDamaged}},
        {"Spike", true, {O::Damaged, O::KillDamaged, O::KillUnharmed, O::KillDamaged}},
        {"Monster", true, {O::Damaged, O::KillDamaged, O::KillUnharmed, O::KillDamaged}},
    };
    return rows;
}

// The table's row for a hazard of that kind; throws for a kind it does not hold.
inline const HazardOutcomes& HazardOutcomesOf(const std::string& kind, bool monster) {
    for (const HazardRow& row : HazardTable()) {
        if (row.kind == kind && row.monster == monster) return row.outcomes;
    }
    throw std::invalid_argument("no hazard row for " + kind);
}

}  // namespace fbtest
