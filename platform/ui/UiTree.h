#pragma once
// Walking the UI in draw order, the UI ray cast and the runner's look-up of a named
// element. Draw order: root canvases by sortOrder (creation order among equals), each
// tree depth-first, an object before its children, later siblings on top.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/ui/UiRect.h"

namespace fb {

class Canvas;
class Engine;
class GameObject;
class RectTransform;

struct UiElementView {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;  // nullptr for an object without one (its children still count)
    Canvas* canvas = nullptr;       // the root canvas of the tree
    UiRect screen;                  // pixels
    bool clipped = false;           // an ancestor's UiClip limits it to `clip` (pixels)
    UiRect clip;
};

// Visits every active object below each root canvas (the canvas object first),
// bringing layouts up to date on the way down; `leave` follows an object's subtree.
void WalkUi(Engine& engine, const std::function<void(const UiElementView&)>& enter,
            const std::function<void(const UiElementView&)>& leave = {});

// Whether an element takes part in ray casts: it has a UiImage or UiText with
// raycastTarget on, or an interactive widget or Draggable (all enabled).
bool IsUiHitTarget(const GameObject& object);

// The elements whose rectangle holds the screen point (pixels), top first.
std::vector<GameObject*> UiRaycast(Engine& engine, Vec2 screenPoint);

// The centre (pixels) of the named UI element's rectangle: the topmost visible
// element of that name, or "a/b/c" as a path from the scene roots. nullopt with a
// message when there is none, it is hidden, not on a canvas or off the screen.
std::optional<Vec2> FindUiElementCenter(Engine& engine, const std::string& name, std::string& error);

}  // namespace fb
