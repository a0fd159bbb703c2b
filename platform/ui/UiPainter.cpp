/*
 * Paints the UI by walking its tree with two callbacks. The first draws an object's images, then
 * its labels, then its text fields, and pushes its clip; the second pops that clip. Fields in
 * canvas units become pixels through the object's world scale, while the screen rectangles arrive
 * in pixels already. Outlines are offset copies drawn before the shape or text they belong to.
 */
#include "platform/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/DrawContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiTree.h"

namespace fb {
namespace {

PixelRect ToPixels(const UiRect& r) { return {r.min.x, r.min.y, r.Width(), r.Height()}; }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The four diagonal offsets of an enabled outline, in pixels; none without one.
std::vector<Vec2> OutlineOffsets(GameObject& o, float scale, Color& color) {
    auto* outline = o.GetComponent<Outline>();
    // `color` is left unset here, so callers may read it only while looping over the offsets.
    if (!outline || !outline->Enabled()) return {};
    color = outline->color;
    // A distance of (1, 2) at scale 2 gives copies at (±2, ±4) pixels.
    Vec2 d = outline->distance * scale;
    return {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
}

// Pixels per canvas unit, from the y scale alone and without its sign. The floor keeps the result
// above zero for an element scaled down to nothing.
float PixelScale(GameObject& o) {
    float s = std::abs(o.LossyScale().y);
    return s > 1e-6f ? s : 1e-6f;
}

void PaintImage(DrawContext& dc, UiImage& image, const UiRect& screen) {
    GameObject& o = image.Object();
    Color color = image.color;
    if (auto* button = o.GetComponent<Button>(); button && button->Enabled()) {
        color = Multiply(color, button->CurrentTint());
    }
    PixelRect rect = ToPixels(screen);
    const float scale = PixelScale(o);
    const std::string& name = image.image.name;
    Vec2 natural;
    if (!name.empty()) {
        if (!dc.ImageSize(name, natural)) return;  // unknown images were refused when loading
        if (image.preserveAspect && natural.x > 0 && natural.y > 0) {
            // The smaller ratio makes both sides fit. A 50x50 image in a 200x100 rectangle gets k
            // = min(4, 2) = 2, so it draws at 100x100, moved 50 pixels right to centre it.
            float k = std::min(rect.w / natural.x, rect.h / natural.y);
            Vec2 size = natural * k;
            rect = {rect.x + (rect.w - size.x) * 0.5f, rect.y + (rect.h - size.y) * 0.5f, size.x, size.y};
        }
    }
    // Shared by the outline copies and the body, so both have the same shape.
    auto fill = [&](const PixelRect& r, Color c) {
        if (!name.empty()) {
            dc.DrawImage(name, r, c);
        } else if (image.cornerRadius > 0) {
            dc.FillRoundedRect(r, image.cornerRadius * scale, c);
        } else {
            dc.FillRect(r, c);
        }
    };
    Color outlineColor;
    for (Vec2 off : OutlineOffsets(o, scale, outlineColor)) {
        // Only the alpha of the tinted colour is passed on, so the outline keeps its own hue but
        // fades with the image.
        fill({rect.x + off.x, rect.y + off.y, rect.w, rect.h}, Multiply(outlineColor, {1, 1, 1, color.a}));
    }
    fill(rect, color);
}

// Where the top-left corner of a block of `size` goes in `screen` for an alignment.
Vec2 BlockTopLeft(const UiRect& screen, Vec2 size, int alignment) {
    float x = screen.min.x;
    // Columns are the remainder and rows the quotient: alignment 5 gives 5 % 3 = 2 (right) and 5 /
    // 3 = 1 (middle).
    switch (alignment % 3) {
        case 1: x = screen.Center().x - size.x * 0.5f; break;
        case 2: x = screen.max.x - size.x; break;
        default: break;
    }
    float y = screen.max.y;
    switch (alignment / 3) {
        // y is the block's top edge and points up, so centring adds half the height and bottom
        // alignment adds all of it.
        case 1: y = screen.Center().y + size.y * 0.5f; break;
        case 2: y = screen.min.y + size.y; break;
        default: break;
    }
    return {std::round(x), std::round(y)};
}

void PaintRuns(DrawContext& dc, GameObject& o, const std::vector<TextRun>& runs, Vec2 topLeft,
               const TextStyle& style, float scale) {
    Color outlineColor;
    std::vector<Vec2> offsets = OutlineOffsets(o, scale, outlineColor);
    if (!offsets.empty()) {
        std::vector<TextRun> shadow = runs;
        // Each run keeps its own alpha, so a word faded by its tag has an equally faded outline.
        for (TextRun& r : shadow) r.color = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * r.color.a};
        for (Vec2 off : offsets) dc.DrawText(shadow, topLeft + off, style);
    }
    dc.DrawText(runs, topLeft, style);
}

void PaintText(DrawContext& dc, UiText& label, const UiRect& screen) {
    if (label.text.empty()) return;
    std::vector<TextRun> runs = label.Runs();
    TextStyle style = label.PixelStyle();
    TextSize size = dc.MeasureText(runs, style);
    // A wrapped label is aligned by its wrap width, not by the width its lines happen to measure.
    Vec2 block{style.wrapWidth > 0 ? style.wrapWidth : size.width, size.height};
    Vec2 at = BlockTopLeft(screen, block, static_cast<int>(label.alignment));
    PaintRuns(dc, label.Object(), runs, at, style, label.PixelScale());
}

void PaintTextInput(DrawContext& dc, TextInput& input, const UiRect& screen, double now) {
    GameObject& o = input.Object();
    const float scale = PixelScale(o);
    TextStyle style;
    style.pixelSize = input.fontSize * scale;
    bool empty = input.text.empty();
    std::vector<TextRun> runs{{empty ? input.placeholder : input.text, empty ? input.placeholderColor : input.textColor}};
    TextSize size = dc.MeasureText(runs, style);
    float lineHeight = size.lineHeight > 0 ? size.lineHeight : style.pixelSize * 1.17f;
    Vec2 at{std::round(screen.min.x + input.padding * scale), std::round(screen.Center().y + lineHeight * 0.5f)};
    PixelRect clip = ToPixels(screen);
    // Text longer than the field is cut at its rectangle. Each path from here must reach the
    // PopClip below.
    dc.PushClip(clip);
    if (!runs[0].text.empty()) PaintRuns(dc, o, runs, at, style, scale);
    // Shown for the first half of each second since focus: focused at 10.0, it is visible at 10.3
    // and hidden at 10.7. Both times must come from the unscaled clock.
    bool caretOn = std::fmod(now - input.FocusTime(), 1.0) < 0.5;
    if (input.IsFocused() && caretOn) {
        // The caret goes beside the code point it stands before, wherever bidi shows that.
        size_t offset = 0;
        // Turns the caret's code point count into a byte offset by counting only bytes that start
        // a code point. In "aéb" (4 bytes) a caret of 2 skips é's second byte and stops at offset
        // 3. A caret at the end runs the loop out, leaving the text's size.
        for (int n = 0; offset < input.text.size(); ++offset) {
            if ((static_cast<unsigned char>(input.text[offset]) & 0xC0) != 0x80 && n++ == input.Caret()) break;
        }
        float x = at.x + TextCaretX(input.text, style, offset);
        float w = std::max(1.0f, std::round(scale * 2));
        dc.FillRect({x, at.y - lineHeight, w, lineHeight}, input.textColor);
    }
    dc.PopClip();
}

}  // namespace

void PaintUi(Engine& engine, DrawContext& dc) {
    const double now = engine.Time().unscaledTime;
    WalkUi(
        engine,
        [&](const UiElementView& v) {
            GameObject& o = *v.object;
            if (v.rect) {
                for (UiImage* image : o.GetComponents<UiImage>()) {
                    if (image->Enabled()) PaintImage(dc, *image, v.screen);
                }
                for (UiText* label : o.GetComponents<UiText>()) {
                    if (label->Enabled()) PaintText(dc, *label, v.screen);
                }
                for (TextInput* input : o.GetComponents<TextInput>()) {
                    if (input->Enabled()) PaintTextInput(dc, *input, v.screen, now);
                }
            }
            // Pushed after the object's own drawing, so the clip limits what is below it and not
            // its own image or text.
            if (auto* clip = o.GetComponent<UiClip>(); clip && clip->Enabled()) dc.PushClip(ToPixels(v.screen));
        },
        [&](const UiElementView& v) {
            // This test must match the one that pushed, or the clip stack loses its balance.
            if (auto* clip = v.object->GetComponent<UiClip>(); clip && clip->Enabled()) dc.PopClip();
        });
}

}  // namespace fb
