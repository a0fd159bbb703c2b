/*
 * Edits a single line of UTF-8 text with a caret counted in code points. Typing, deleting and
 * caret moves first call Normalise, because `text` and `characterLimit` are public and may have
 * been set directly; then they turn the caret into a byte offset through Starts. Edits that alter
 * the text end in Changed, which raises ValueChanged. Focus is requested through UiSystem where
 * there is one, and SetFocusedFlag records the result and raises EditEnded when focus is lost.
 */
#include "platform/ui/TextInput.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Utf8.h"
#include "platform/ui/UiSystem.h"

namespace fb {
namespace {

// Byte offsets of each code point of well-formed UTF-8, and the end.
std::vector<size_t> Starts(std::string_view s) {
    // One entry more than there are code points: "aé" gives 0, 1, 3. A caret at the end is
    // therefore a valid index, and the count is size() - 1, which is 0 for empty text.
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes have 10 as their top two bits; any other byte starts a code point.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    }
    out.push_back(s.size());
    return out;
}

// Well-formed, single-line text.
std::string Clean(std::string_view in) {
    std::string repaired = Utf8::IsValid(in) ? std::string(in) : Utf8::Repaired(in);
    std::string out;
    out.reserve(repaired.size());
    for (char c : repaired) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) continue;  // ASCII bytes never occur inside a multi-byte sequence
        out += c;
    }
    return out;
}

// At most `limit` code points of `s` (all of it for a limit below 0).
std::string FirstCodePoints(const std::string& s, int limit) {
    if (limit < 0) return s;
    std::vector<size_t> starts = Starts(s);
    int count = static_cast<int>(starts.size()) - 1;
    if (count <= limit) return s;
    return s.substr(0, starts[static_cast<size_t>(limit)]);
}

}  // namespace

const TypeInfo& TextInput::StaticType() {
    static const TypeInfo type = TypeInfo::Define<TextInput>("TextInput")
                                     .Field<bool>("interactable", &TextInput::interactable)
                                     .Field("text", &TextInput::text)
                                     .Field("characterLimit", &TextInput::characterLimit)
                                     .Field("placeholder", &TextInput::placeholder)
                                     .Field("fontSize", &TextInput::fontSize)
                                     .Field("textColor", &TextInput::textColor)
                                     .Field("placeholderColor", &TextInput::placeholderColor)
                                     .Field("padding", &TextInput::padding)
                                     .Private("_caret", &TextInput::_caret)
                                     .Private("_focused", &TextInput::_focused);
    return type;
}

// Brings `text` within the rules and the caret within the text, without raising ValueChanged. A
// characterLimit of 0 or less is passed on as -1, since FirstCodePoints would cut everything at 0.
void TextInput::Normalise() {
    std::string clean = FirstCodePoints(Clean(text), characterLimit > 0 ? characterLimit : -1);
    if (clean != text) text = std::move(clean);
    _caret = Clamp(_caret, 0, static_cast<int>(Starts(text).size()) - 1);
}

void TextInput::Changed() {
    // The handlers may release the field; this reference holds it until Raise returns. The
    // arguments carry a copy of the text, so a handler that edits the field does not alter them.
    auto keep = shared_from_this();
    TextChangedArgs args;
    args.text = text;
    ValueChanged.Raise(*this, args);
}

int TextInput::Length() {
    Normalise();
    return static_cast<int>(Starts(text).size()) - 1;
}

void TextInput::SetCaret(int codePoints) {
    Normalise();
    _caret = Clamp(codePoints, 0, Length());
}

void TextInput::SetText(std::string_view value) {
    std::string clean = FirstCodePoints(Clean(value), characterLimit > 0 ? characterLimit : -1);
    // Compared before the move below, which empties `clean` into `text`. The caret goes to the end
    // even when the text is the same.
    bool changed = clean != text;
    text = std::move(clean);
    _caret = Length();
    if (changed) Changed();
}

void TextInput::Type(std::string_view utf8) {
    Normalise();
    std::string add = Clean(utf8);
    // Only what still fits is inserted: with a limit of 5 and 3 code points present, at most 2 are
    // kept. The floor of 0 matters because FirstCodePoints reads a negative limit as none.
    if (characterLimit > 0) add = FirstCodePoints(add, std::max(characterLimit - Length(), 0));
    if (add.empty()) return;
    std::vector<size_t> starts = Starts(text);
    text.insert(starts[static_cast<size_t>(_caret)], add);
    // Advances by code points, while the insertion above works in bytes.
    _caret += static_cast<int>(Starts(add).size()) - 1;
    Changed();
}

void TextInput::Backspace() {
    Normalise();
    if (_caret == 0) return;
    std::vector<size_t> starts = Starts(text);
    // Removes all bytes of the code point before the caret: in "aé" with the caret at 2, bytes 1
    // up to 3.
    size_t from = starts[static_cast<size_t>(_caret - 1)], to = starts[static_cast<size_t>(_caret)];
    text.erase(from, to - from);
    --_caret;
    Changed();
}

void TextInput::DeleteForward() {
    Normalise();
    std::vector<size_t> starts = Starts(text);
    // The last entry of `starts` is the end of the text, so this holds exactly when no code point
    // follows the caret.
    if (_caret + 1 >= static_cast<int>(starts.size())) return;
    size_t from = starts[static_cast<size_t>(_caret)], to = starts[static_cast<size_t>(_caret + 1)];
    text.erase(from, to - from);
    Changed();
}

// True means the key belongs to the field, even if it changed nothing, such as "backspace" at the
// start. "left" and "right" may step outside the text, as SetCaret clamps.
bool TextInput::Key(std::string_view name) {
    if (name == "backspace") {
        Backspace();
    } else if (name == "delete") {
        DeleteForward();
    } else if (name == "left") {
        SetCaret(_caret - 1);
    } else if (name == "right") {
        SetCaret(_caret + 1);
    } else if (name == "home") {
        SetCaret(0);
    } else if (name == "end") {
        SetCaret(Length());
    } else if (name == "return") {
        // Submitted is raised before focus is given up. The reference is needed past the handlers
        // because Unfocus still uses the object.
        auto keep = shared_from_this();
        TextChangedArgs args;
        args.text = text;
        Submitted.Raise(*this, args);
        Unfocus();
    } else {
        return false;
    }
    return true;
}

void TextInput::Focus() {
    if (!IsInteractive()) return;
    if (auto* ui = GetEngine().GetSystem<UiSystem>()) {
        ui->SetFocus(this);
    } else {
        SetFocusedFlag(true);
    }
}

void TextInput::Unfocus() {
    if (!_focused) return;
    // The system is asked to clear the focus only if this field holds it; otherwise another
    // element's focus would be taken away.
    if (auto* ui = GetEngine().GetSystem<UiSystem>(); ui && ui->Focused() == this) {
        ui->SetFocus(nullptr);
    } else {
        SetFocusedFlag(false);
    }
}

void TextInput::SetFocusedFlag(bool focused) {
    // Ignoring a repeated state keeps EditEnded to one notification for each loss of focus.
    if (focused == _focused) return;
    _focused = focused;
    if (focused) {
        _focusTime = GetEngine().Time().unscaledTime;
        SetCaret(Length());
        return;
    }
    auto keep = shared_from_this();
    TextChangedArgs args;
    args.text = text;
    EditEnded.Raise(*this, args);
}

void TextInput::OnDisabled() {
    UiWidget::OnDisabled();
    Unfocus();
}

}  // namespace fb
