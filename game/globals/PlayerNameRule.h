#pragma once
// Which names a player may choose: the score service holds names to the same rule, so a
// name the game accepts is never refused there. A name is refused when it is empty, not
// valid UTF-8, longer than MaxCodePoints, holds a control or format character (bidi
// controls, zero-width space, byte order mark ...; the zero-width joiner and non-joiner,
// which emoji and some scripts need, are allowed), a line or paragraph separator, or has
// no visible character at all (only spaces and zero-width characters).

#include <string>
#include <string_view>

namespace game {

class PlayerNameRule {
public:
    PlayerNameRule() = delete;

    static constexpr int MaxCodePoints = 20;

    enum class Verdict { Accepted, Empty, NotUtf8, TooLong, HiddenCharacter, NothingVisible };

    static Verdict Check(std::string_view name);
    static bool IsAcceptable(std::string_view name) { return Check(name) == Verdict::Accepted; }
    // A line for the player saying what is wrong; empty for an accepted name.
    static std::string Explain(Verdict verdict);
};

}  // namespace game
