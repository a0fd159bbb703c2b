#pragma once
// A single-line text field (UTF-8). A tap focuses it; while focused, the UI system
// feeds it the frame's typed text and keys in order: "backspace" and "delete" remove
// one code point, "left"/"right"/"home"/"end" move the caret, "return" submits and
// ends editing. A press anywhere else also ends editing. Line feeds and other control
// characters are dropped, ill-formed UTF-8 is repaired, and characterLimit (code
// points, 0 for none) cuts what does not fit. `ValueChanged` follows every change of
// `text`, from typing or from SetText; `EditEnded` follows the loss of focus.
// The field draws its own text (or the placeholder while empty) and caret; put a
// UiImage on the same object for its background.

#include <string>
#include <string_view>

#include "platform/ui/UiWidget.h"

namespace fb {

class TextInput : public UiWidget {
public:
    static const TypeInfo& StaticType();

    std::string text;
    int characterLimit = 0;
    std::string placeholder;
    float fontSize = 24;
    Color textColor{0.1f, 0.1f, 0.1f, 1.0f};
    Color placeholderColor{0.5f, 0.5f, 0.5f, 1.0f};
    float padding = 8;  // canvas units between the rectangle's left edge and the text

    Event<TextInput, TextChangedArgs> ValueChanged;
    Event<TextInput, TextChangedArgs> Submitted;  // "return"
    Event<TextInput, TextChangedArgs> EditEnded;

    void SetText(std::string_view value);
    int Length();     // in code points
    int Caret() const { return _caret; }  // code points before the caret
    void SetCaret(int codePoints);

    bool IsFocused() const { return _focused; }
    // Unscaled time when it was last focused (the caret blinks from there).
    double FocusTime() const { return _focusTime; }
    void Focus();
    void Unfocus();

    // Editing, as the keyboard does (also when not focused).
    void Type(std::string_view utf8);
    void Backspace();
    void DeleteForward();
    // A key by its name; false for a key the field does not use.
    bool Key(std::string_view name);

protected:
    void OnTap(const UiPointerArgs&) override { Focus(); }
    void OnDisabled() override;

private:
    friend class UiSystem;
    void Normalise();
    void Changed();
    void SetFocusedFlag(bool focused);

    int _caret = 0;
    bool _focused = false;
    double _focusTime = 0;
};

}  // namespace fb
