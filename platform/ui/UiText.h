#pragma once
// A text label in a UI rectangle. `text` may carry colour tags (see RichText.h) and
// line feeds; sizes are canvas units. The block of text is placed inside the
// element's rectangle by `alignment` and may overflow it; PreferredSize() is what the
// block needs, so panels can size themselves to multi-line texts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/AnimationTarget.h"
#include "platform/core/Component.h"
#include "platform/render/DrawContext.h"
#include "platform/ui/RichText.h"

namespace fb {

enum class UiTextAlign : int32_t {
    TopLeft = 0, Top = 1, TopRight = 2,
    Left = 3, Center = 4, Right = 5,
    BottomLeft = 6, Bottom = 7, BottomRight = 8,
};

class UiText : public Component, public AnimationTarget {
public:
    static const TypeInfo& StaticType();

    std::string text;
    float fontSize = 24;
    Color color{0.1f, 0.1f, 0.1f, 1.0f};
    UiTextAlign alignment = UiTextAlign::TopLeft;
    bool richText = true;
    bool bold = false;
    bool wrap = false;  // break lines at spaces to fit the rectangle's width
    float lineSpacing = 1.0f;
    bool raycastTarget = true;

    void SetText(std::string value) { text = std::move(value); }
    // The text as shown (the tags that take effect removed).
    std::string Visible() const { return VisibleText(text, richText); }
    // The coloured runs to draw.
    std::vector<TextRun> Runs() const { return ParseRichText(text, color, richText); }

    // Pixels per canvas unit where the label is drawn (the canvas's scale times any
    // scaling of the label and its parents).
    float PixelScale() const;
    // The style for drawing at PixelScale().
    TextStyle PixelStyle() const;
    // The block's size in canvas units (with `wrap`, at the rectangle's width).
    TextSize Measure() const;
    Vec2 PreferredSize() const {
        TextSize m = Measure();
        return {m.width, m.height};
    }

    // Colour and alpha tracks of an Animator on the object.
    Color AnimatedColor() const override { return color; }
    void SetAnimatedColor(Color c) override { color = c; }
};

}  // namespace fb
