/*
 * Sizes a label's text. Fields are in canvas units, but text is laid out in pixels: PixelStyle
 * multiplies by PixelScale on the way in and Measure divides by it on the way out.
 */
#include "platform/ui/UiText.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RectTransform.h"

namespace fb {

const TypeInfo& UiText::StaticType() {
    static const TypeInfo type =
        TypeInfo::Define<UiText>("UiText")
            .Field("text", &UiText::text)
            .Field("fontSize", &UiText::fontSize)
            .Field("color", &UiText::color)
            .Enum("alignment", &UiText::alignment, "UiTextAlign",
                  {{"TopLeft", 0}, {"Top", 1}, {"TopRight", 2}, {"Left", 3}, {"Center", 4}, {"Right", 5},
                   {"BottomLeft", 6}, {"Bottom", 7}, {"BottomRight", 8}})
            .Field("richText", &UiText::richText)
            .Field("bold", &UiText::bold)
            .Field("wrap", &UiText::wrap)
            .Field("lineSpacing", &UiText::lineSpacing)
            .Field("raycastTarget", &UiText::raycastTarget);
    return type;
}

float UiText::PixelScale() const {
    // abs keeps a mirrored label's size positive, and the floor keeps Measure from dividing by
    // zero.
    float s = std::abs(Object().LossyScale().y);
    return s > 1e-6f ? s : 1e-6f;
}

TextStyle UiText::PixelStyle() const {
    const float scale = PixelScale();
    TextStyle s;
    s.pixelSize = fontSize * scale;
    s.bold = bold;
    s.lineSpacing = lineSpacing;
    // Each row of UiTextAlign runs left, centre, right, so the remainder is the column: Bottom is
    // 7, and 7 % 3 = 1 gives Center. The row is not part of the style.
    switch (static_cast<int>(alignment) % 3) {
        case 0: s.align = TextAlign::Left; break;
        case 1: s.align = TextAlign::Center; break;
        default: s.align = TextAlign::Right; break;
    }
    if (wrap) {
        // At least one canvas unit: a rectangle 200 units wide at scale 1.5 wraps at 300 pixels,
        // an empty one at 1.5.
        if (auto* rt = GetComponent<RectTransform>()) s.wrapWidth = std::max(rt->RectSize().x, 1.0f) * scale;
    }
    return s;
}

TextSize UiText::Measure() const {
    const float scale = PixelScale();
    std::vector<TextRun> runs = Runs();
    TextSize m = MeasureText(runs, PixelStyle());
    m.width /= scale;
    m.height /= scale;
    m.lineHeight /= scale;
    return m;
}

}  // namespace fb
