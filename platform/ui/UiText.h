#pragma once
// A text label in a UI rectangle. `text` may carry colour tags (see RichText.h) and
// line feeds; sizes are canvas units. The text block is placed inside the element's
// rectangle by `alignment` and may overflow it; PreferredSize() is what the block
// needs, so panels can size themselves to multi-line texts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/RichText.h"

namespace fb {

enum class UiTextAlign : int32_t {
    TopLeft = 0, Top = 1, TopRight = 2,
    Left = 3, Center = 4, Right = 5,
    BottomLeft = 6, Bottom = 7, BottomRight = 8,
};

// How big a block of text is, in the units of the font size it was measured at.
struct UiTextMetrics {
    float width = 0;       // the widest line
    float height = 0;      // all lines
    float lineHeight = 0;  // one line, with the spacing applied
    int lines = 0;
};

struct UiTextStyle {
    float fontSize = 24;
    bool bold = false;
    float lineSpacing = 1.0f;
    float wrapWidth = 0;  // > 0: break lines at spaces to fit
};

class UiText : public Component {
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
    // The text as shown (tags that take effect removed).
    std::string Visible() const { return VisibleText(text, richText); }
    // The coloured stretches to draw.
    std::vector<RichSpan> Spans() const { return ParseRichText(text, color, richText); }
    UiTextStyle Style() const;
    // Canvas units; with `wrap`, at the rectangle's current width.
    UiTextMetrics Measure();
    Vec2 PreferredSize() {
        UiTextMetrics m = Measure();
        return {m.width, m.height};
    }

    // How all UI text is measured. The default counts code points at a fixed advance;
    // the UI installation replaces it with the renderer's font metrics.
    using Measurer = std::function<UiTextMetrics(const std::vector<RichSpan>&, const UiTextStyle&)>;
    static void SetMeasurer(Measurer measurer);
    static UiTextMetrics MeasureSpans(const std::vector<RichSpan>& spans, const UiTextStyle& style);
};

}  // namespace fb
