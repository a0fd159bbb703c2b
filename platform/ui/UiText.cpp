#include "platform/ui/UiText.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace fb {
namespace {

// Code points, not bytes, so non-ASCII names measure sensibly.
float CountCodePoints(std::string_view s) {
    float n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) n += 1;
    }
    return n;
}

UiTextMetrics FixedAdvance(const std::vector<RichSpan>& spans, const UiTextStyle& style) {
    std::string all;
    for (const RichSpan& s : spans) all += s.text;
    const float advance = 0.6f * style.fontSize;
    UiTextMetrics m;
    m.lineHeight = 1.2f * style.fontSize * style.lineSpacing;
    size_t start = 0;
    while (true) {
        size_t end = all.find('\n', start);
        std::string_view line = std::string_view(all).substr(start, end == std::string::npos ? end : end - start);
        float width = CountCodePoints(line) * advance;
        int lines = 1;
        if (style.wrapWidth > 0 && width > style.wrapWidth) {
            lines = static_cast<int>(width / style.wrapWidth) + 1;
            width = style.wrapWidth;
        }
        m.width = std::max(m.width, width);
        m.lines += lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    m.height = m.lineHeight * static_cast<float>(m.lines);
    return m;
}

UiText::Measurer& CurrentMeasurer() {
    static UiText::Measurer measurer = FixedAdvance;
    return measurer;
}

}  // namespace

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

UiTextStyle UiText::Style() const {
    UiTextStyle s;
    s.fontSize = fontSize;
    s.bold = bold;
    s.lineSpacing = lineSpacing;
    if (wrap) {
        if (auto* rt = GetComponent<RectTransform>()) s.wrapWidth = std::max(rt->RectSize().x, 1.0f);
    }
    return s;
}

UiTextMetrics UiText::Measure() { return MeasureSpans(Spans(), Style()); }

void UiText::SetMeasurer(Measurer measurer) { CurrentMeasurer() = measurer ? std::move(measurer) : FixedAdvance; }

UiTextMetrics UiText::MeasureSpans(const std::vector<RichSpan>& spans, const UiTextStyle& style) {
    return CurrentMeasurer()(spans, style);
}

}  // namespace fb
