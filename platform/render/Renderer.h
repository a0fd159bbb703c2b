#pragma once
// The base of every world renderer: a colour (with alpha), a sorting order, and
// bounds in world space. The render system draws active renderers by ascending
// sortingOrder, farther z first; the animator's colour tracks reach them through
// AnimationTarget.

#include <span>
#include <vector>

#include "platform/anim/AnimationTarget.h"
#include "platform/core/Component.h"
#include "platform/render/DrawContext.h"

namespace fb {

// The main camera's projection for one frame.
struct RenderView {
    DrawContext& draw;
    Vec2 cameraPosition;
    float pixelsPerUnit = 1;
    Vec2 screenCenter;
    Box2 visible;  // world rectangle on screen

    Vec2 ToScreen(Vec2 world) const { return (world - cameraPosition) * pixelsPerUnit + screenCenter; }
};

// An object's local-to-world placement as an affine map (rotation, scale, parents).
struct WorldMap {
    Vec2 origin, ex{1, 0}, ey{0, 1};
    Vec2 Apply(Vec2 local) const { return origin + ex * local.x + ey * local.y; }
    Vec2 ApplyVector(Vec2 local) const { return ex * local.x + ey * local.y; }
    static WorldMap Of(const GameObject& object);
};

class Renderer : public Component, public AnimationTarget {
public:
    static const TypeInfo& StaticType();

    Color color;
    int sortingOrder = 0;

    // The world-space box around what it draws.
    virtual Box2 Bounds() const;
    virtual void Draw(const RenderView& view);

    Color AnimatedColor() const override { return color; }
    void SetAnimatedColor(Color c) override { color = c; }

    // The smallest box around the points (a zero box at the origin for none).
    static Box2 BoxAround(std::span<const Vec2> points, float margin = 0);
};

// The base fields, for the field table of each renderer type.
template <class C>
TypeInfo::Builder<C>& AddRendererFields(TypeInfo::Builder<C>& type) {
    return type.template Field<Color>("color", &C::color).template Field<int>("sortingOrder", &C::sortingOrder);
}

}  // namespace fb
