#include "game/globals/PlayerNameRule.h"

namespace game {

std::string PlayerNameRule::Explain(Verdict verdict) {
    switch (verdict) {
        case Verdict::Accepted: return "";
        case Verdict::Empty: return "Please enter a name.";
        case Verdict::NotUtf8: return "That name cannot be read.";
        // Counted as the service stores it: an accent or a vowel sign counts on its own.
        case Verdict::TooLong: return "Names are at most 20 characters, marks included.";
        case Verdict::HiddenCharacter: return "That name holds a character that cannot be shown.";
        case Verdict::NothingVisible: return "A name needs at least one letter.";
    }
    return "";
}

}  // namespace game
