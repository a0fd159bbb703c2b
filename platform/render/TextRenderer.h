#pragma once
// A text label in the world (the text layout's fonts, any script): `text` (UTF-8, "\n" breaks lines) of
// `size` world units per em, centred vertically on its object and aligned left,
// centred or right about it. The object's scale applies; rotation does not.

#include <cstdint>
#include <string>

#include "platform/render/Renderer.h"

namespace fb {

enum class TextAlignment : int32_t { Left = 0, Center = 1, Right = 2 };

class TextRenderer : public Renderer {
public:
    static const TypeInfo& StaticType();

    std::string text;
    float size = 0.5f;
    TextAlignment alignment = TextAlignment::Center;
    bool bold = false;

    // The text's width and height in world units (before the object's scale).
    Vec2 WorldSize() const;
    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;
};

}  // namespace fb
