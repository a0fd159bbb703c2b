/*
 * Works out an element's rectangle from its parent's and writes the result to the object's local
 * position. Refresh climbs through RectOf to the root canvas and then settles each level on the
 * way back, so a parent is up to date before its child is placed. The rectangle is kept in the
 * element's own space, with the pivot at the origin, along with a screen copy.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace fb {
namespace {

Canvas* OwnRootCanvas(GameObject& o) {
    Canvas* c = o.GetComponent<Canvas>();
    return c && c->Enabled() && c->IsRoot() ? c : nullptr;
}

// Takes the extremes of all four corners, so a rotated element gets the upright box around it.
UiRect ScreenBox(GameObject& o, const UiRect& local) {
    Vec2 corners[4] = {local.min, {local.max.x, local.min.y}, local.max, {local.min.x, local.max.y}};
    o.TransformPoints(corners, 4);
    UiRect r{corners[0], corners[0]};
    for (Vec2 c : corners) {
        r.min = {std::min(r.min.x, c.x), std::min(r.min.y, c.y)};
        r.max = {std::max(r.max.x, c.x), std::max(r.max.y, c.y)};
    }
    return r;
}

}  // namespace

const TypeInfo& RectTransform::StaticType() {
    static const TypeInfo type = TypeInfo::Define<RectTransform>("RectTransform")
                                     .Field("anchorMin", &RectTransform::anchorMin)
                                     .Field("anchorMax", &RectTransform::anchorMax)
                                     .Field("pivot", &RectTransform::pivot)
                                     .Field("anchoredPosition", &RectTransform::anchoredPosition)
                                     .Field("size", &RectTransform::size)
                                     .Private("_screenRect", &RectTransform::_screenRect);
    return type;
}

// An object with neither a RectTransform nor a root canvas yields a default rectangle, and the
// climb stops there.
UiRect RectTransform::RectOf(GameObject& object) {
    if (auto* rt = object.GetComponent<RectTransform>()) {
        rt->Refresh();
        return rt->_rect;
    }
    if (Canvas* c = OwnRootCanvas(object)) {
        c->Refresh();
        return c->Rect();
    }
    return {};
}

void RectTransform::Refresh() {
    GameObject* parent = Object().Parent();
    RefreshBelow(parent ? RectOf(*parent) : UiRect{});
}

UiRect RectTransform::RefreshBelow(const UiRect& parentRect) {
    GameObject& o = Object();
    if (Canvas* c = OwnRootCanvas(o)) {
        // The canvas decides its own placement: the whole screen.
        c->Refresh();
        _rect = c->Rect();
    } else {
        // Across a parent from 0 to 800 with anchors 0 and 1, size -20 and pivot 0.5, the span is
        // 800, the width 780, `ref` 400 and the rectangle runs from -390 to 390.
        Vec2 ps = parentRect.Size();
        Vec2 aMin = parentRect.min + Vec2{anchorMin.x * ps.x, anchorMin.y * ps.y};
        Vec2 aMax = parentRect.min + Vec2{anchorMax.x * ps.x, anchorMax.y * ps.y};
        Vec2 span = aMax - aMin;
        Vec2 sz = span + size;
        Vec2 ref = aMin + Vec2{span.x * pivot.x, span.y * pivot.y};

        Vec3 local = o.LocalPosition();
        // Moved by other code since the last refresh, and anchoredPosition untouched.
        if (_placed && anchoredPosition == _lastAnchored && local.xy() != _lastLocal) {
            // Takes the move over as the new offset, or the next lines would undo it: with `ref`
            // 400, an object moved to 450 gets 50 and stays. If anchoredPosition changed as well,
            // it wins.
            anchoredPosition = local.xy() - ref;
        }
        Vec2 at = ref + anchoredPosition;
        o.SetLocalPosition({at, local.z});
        _lastAnchored = anchoredPosition;
        _lastLocal = at;
        _placed = true;
        _rect = {{-pivot.x * sz.x, -pivot.y * sz.y}, {(1 - pivot.x) * sz.x, (1 - pivot.y) * sz.y}};
    }
    UiRect screen = ScreenBox(o, _rect);
    // Stored as centre and half size, not as two corners.
    _screenRect = {screen.Center(), screen.Size() * 0.5f};
    return _rect;
}

UiRect RectTransform::Rect() {
    Refresh();
    return _rect;
}

UiRect RectTransform::ScreenRect() {
    Refresh();
    return LastScreenRect();
}

Vec2 RectTransform::ScreenPosition() {
    Refresh();
    return Object().Position().xy();
}

void RectTransform::SetScreenPosition(Vec2 pixels) {
    // Settles pending changes first, so that the move below is the only difference. The second
    // Refresh then turns it into anchoredPosition; a root canvas goes back to the origin instead.
    Refresh();
    GameObject& o = Object();
    o.SetPosition({pixels.x, pixels.y, o.Position().z});
    Refresh();
}

Vec2 RectTransform::ScreenToLocal(Vec2 pixels) {
    Refresh();
    return Object().InverseTransformPoint(pixels);
}

void RectTransform::Set(Vec2 newAnchorMin, Vec2 newAnchorMax, Vec2 newPivot, Vec2 newAnchoredPosition,
                        Vec2 newSize) {
    anchorMin = newAnchorMin;
    anchorMax = newAnchorMax;
    pivot = newPivot;
    anchoredPosition = newAnchoredPosition;
    size = newSize;
    Refresh();
}

}  // namespace fb
