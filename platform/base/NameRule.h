#pragma once
// The one rule for players' names, shared by the game and the score service so that a
// name the game accepts is never refused there (and the other way round). A name is read
// as UTF-8, put in NFC, and trimmed of blanks at both ends (spaces of every width, the
// Hangul and braille blanks, the two joiners); what is left is the name, and it must
//   - hold 1 to MaxCodePoints code points, counted after NFC (a mark counts);
//   - hold at least one character that shows: a letter, digit, punctuation or symbol;
//   - hold nothing that cannot be shown or that moves text around it: controls, format
//     characters other than the zero-width joiner and non-joiner (bidi controls,
//     zero-width space, byte order mark, soft hyphen ...), line and paragraph separators,
//     private-use, unassigned and noncharacter code points.
// Internal blanks stay as typed.

#include <string>
#include <string_view>

namespace fb {

class NameRule {
public:
    NameRule() = delete;

    static constexpr int MaxCodePoints = 20;

    enum class Verdict { Accepted, Empty, NotUtf8, TooLong, HiddenCharacter, NothingVisible };

    struct Result {
        Verdict verdict = Verdict::Empty;
        // The name as it is stored, sent and shown (NFC, trimmed); empty unless accepted.
        std::string name;
    };

    static Result Check(std::string_view raw);

    // The form in which a search matches names: NFC, blanks at both ends trimmed (as
    // Check keeps a name), then case folded, so "ann", " ANN" and "Ann" find one another.
    // Empty for text that is not UTF-8.
    static std::string SearchForm(std::string_view text);
};

}  // namespace fb
