/*
 * Lays out a UI element from its parent's rectangle, then places its object and keeps the
 * resulting local rectangle and screen box. Refresh climbs through RectOf, so ancestors are
 * settled before the element itself, and RefreshBelow does the work from a parent rectangle
 * already known. That work is skipped while the inputs and the transforms up the parent chain are
 * bit for bit those of the last refresh. The queries refresh first, so they answer for the current
 * fields.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <bit>

#include "platform/ui/Canvas.h"

namespace fb {
namespace {

// Comparing bits lets a NaN equal itself, so it does not force a new layout each time; 0 and -0
// differ, which costs one extra refresh.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// The refresh's own inputs in one row: the parent's rectangle and the fields.
void InputBits(uint32_t (&out)[14], const UiRect& parentRect, const RectTransform& r) {
    const float in[14] = {parentRect.min.x, parentRect.min.y, parentRect.max.x, parentRect.max.y,
                          r.anchorMin.x,    r.anchorMin.y,    r.anchorMax.x,    r.anchorMax.y,
                          r.pivot.x,        r.pivot.y,        r.anchoredPosition.x, r.anchoredPosition.y,
                          r.size.x,         r.size.y};
    for (int i = 0; i < 14; ++i) out[i] = Bits(in[i]);
}

// The upright box around the four transformed corners. It grows with rotation: a 2 by 2 square
// turned 45 degrees gives a box about 2.83 wide.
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

// An object with neither a RectTransform nor a root canvas gives an empty rectangle at the origin
// and ends the climb, so elements below it do not see the rectangles further up.
UiRect RectTransform::RectOf(GameObject& object) {
    if (auto* rt = object.GetComponent<RectTransform>()) {
        rt->Refresh();
        return rt->_rect;
    }
    if (Canvas* c = object.GetComponent<Canvas>(); c && c->Enabled() && c->IsRoot()) {
        c->Refresh();
        return c->Rect();
    }
    return {};
}

Canvas* RectTransform::OwnCanvas() {
    const auto& components = Object().Components();
    const uint64_t marks = GetEngine().DestroyMarks();
    // The lookup is repeated when the component count, the last component or the engine's destroy
    // marks differ. owner_before in both directions compares identity without locking, even for an
    // expired pointer. A null result is kept too, hence the separate known flag.
    if (!_canvasKnown || _canvasCount != components.size() || _canvasMarks != marks ||
        (!components.empty() &&
         (_canvasLast.owner_before(components.back()) || components.back().owner_before(_canvasLast)))) {
        _canvas = Object().GetComponent<Canvas>();
        _canvasCount = components.size();
        _canvasLast = components.empty() ? std::weak_ptr<Component>() : components.back();
        _canvasMarks = marks;
        _canvasKnown = true;
    }
    return _canvas;
}

// The chain starts at the object itself, so a move by other code is noticed. Ancestors count even
// if the parent's rectangle is unchanged, because the screen box depends on their transforms.
bool RectTransform::SameAsLastRefresh(const UiRect& parentRect) const {
    if (!_refreshed) return false;
    uint32_t now[14];
    InputBits(now, parentRect, *this);
    if (!std::equal(std::begin(now), std::end(now), std::begin(_inputBits))) return false;
    size_t i = 0;
    for (const GameObject* p = &Object(); p; p = p->Parent(), ++i) {
        // The noted pointer is compared, not followed, so it may belong to an object that is gone.
        if (i == _placedFrom.size() || _placedFrom[i].object != p) return false;
        const Vec3 at = p->LocalPosition();
        const Vec3 sc = p->LocalScale();
        const uint32_t bits[5] = {Bits(at.x), Bits(at.y), Bits(p->LocalRotation()), Bits(sc.x), Bits(sc.y)};
        if (!std::equal(std::begin(bits), std::end(bits), std::begin(_placedFrom[i].bits))) return false;
    }
    return i == _placedFrom.size();
}

// Has to run after the object is placed; otherwise its old position would be noted and the next
// comparison would fail.
void RectTransform::NoteRefresh(const UiRect& parentRect) {
    InputBits(_inputBits, parentRect, *this);
    _placedFrom.clear();
    for (const GameObject* p = &Object(); p; p = p->Parent()) {
        const Vec3 at = p->LocalPosition();
        const Vec3 sc = p->LocalScale();
        _placedFrom.push_back({p, {Bits(at.x), Bits(at.y), Bits(p->LocalRotation()), Bits(sc.x), Bits(sc.y)}});
    }
    _refreshed = true;
}

void RectTransform::Refresh() {
    GameObject* parent = Object().Parent();
    RefreshBelow(parent ? RectOf(*parent) : UiRect{});
}

UiRect RectTransform::RefreshBelow(const UiRect& parentRect) {
    GameObject& o = Object();
    Canvas* c = OwnCanvas();
    if (c && c->Enabled() && c->IsRoot()) {
        // The canvas decides its own placement: the whole screen.
        c->Refresh();
        _rect = c->Rect();
        // The canvas's size is not among the noted inputs, so nothing may be reused from here,
        // also if the canvas is later disabled.
        _refreshed = false;
    } else {
        if (SameAsLastRefresh(parentRect)) return _rect;
        Vec2 ps = parentRect.Size();
        Vec2 aMin = parentRect.min + Vec2{anchorMin.x * ps.x, anchorMin.y * ps.y};
        Vec2 aMax = parentRect.min + Vec2{anchorMax.x * ps.x, anchorMax.y * ps.y};
        Vec2 span = aMax - aMin;
        // The size adds to the span between the anchors. In a parent 100 wide, anchors 0 and 1
        // with size -20 give 80; with both anchors at 0.5 the span is 0 and the size is the width
        // itself.
        Vec2 sz = span + size;
        Vec2 ref = aMin + Vec2{span.x * pivot.x, span.y * pivot.y};

        Vec3 local = o.LocalPosition();
        // Moved by other code since the last refresh, and anchoredPosition untouched.
        if (_placed && anchoredPosition == _lastAnchored && local.xy() != _lastLocal) {
            // Solves the placement below for the anchored position so that the outside move
            // survives: with ref.x 10, an object moved to x 35 gets 25. If anchoredPosition was
            // changed as well, the field wins and the move is dropped.
            anchoredPosition = local.xy() - ref;
        }
        Vec2 at = ref + anchoredPosition;
        o.SetLocalPosition({at, local.z});
        _lastAnchored = anchoredPosition;
        _lastLocal = at;
        _placed = true;
        // In the element's own space the pivot is the origin: 80 by 40 with pivot 0.5, 0.5 runs
        // from (-40, -20) to (40, 20).
        _rect = {{-pivot.x * sz.x, -pivot.y * sz.y}, {(1 - pivot.x) * sz.x, (1 - pivot.y) * sz.y}};
    }
    // Uses the object's transform, so it must follow the placement above. The box is then stored
    // as centre and half size.
    UiRect screen = ScreenBox(o, _rect);
    _screenRect = {screen.Center(), screen.Size() * 0.5f};
    if (!(c && c->Enabled() && c->IsRoot())) NoteRefresh(parentRect);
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

// This is where the pivot lies, not the centre, unless the pivot is 0.5, 0.5.
Vec2 RectTransform::ScreenPosition() {
    Refresh();
    return Object().Position().xy();
}

void RectTransform::SetScreenPosition(Vec2 pixels) {
    // Settles pending field changes first. A changed anchoredPosition would otherwise win over the
    // move below; the second refresh then turns that move into a new anchoredPosition.
    Refresh();
    GameObject& o = Object();
    o.SetPosition({pixels.x, pixels.y, o.Position().z});
    Refresh();
}

// The result is measured from the pivot, in the same space as Rect().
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
    // One refresh after all five fields are set, so no half-changed layout is placed.
    Refresh();
}

}  // namespace fb
