#pragma once
// Which names a player may choose, and what to tell them about one that is refused. The
// rule itself is fb::NameRule, the same code the score service holds names to, so a name
// the game accepts is never refused there: NFC first, then blanks trimmed from both ends,
// then 1 to 20 code points with at least one that shows and none that is hidden. The game
// keeps a name as typed; the service keeps the rule's form of it (NFC, no blanks around).

#include <string>
#include <string_view>

#include "platform/base/NameRule.h"

namespace game {

class PlayerNameRule {
public:
    PlayerNameRule() = delete;

    static constexpr int MaxCodePoints = fb::NameRule::MaxCodePoints;

    using Verdict = fb::NameRule::Verdict;

    static Verdict Check(std::string_view name) { return fb::NameRule::Check(name).verdict; }
    static bool IsAcceptable(std::string_view name) { return Check(name) == Verdict::Accepted; }
    // A line for the player saying what is wrong; empty for an accepted name.
    static std::string Explain(Verdict verdict);
};

}  // namespace game
