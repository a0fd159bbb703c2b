#pragma once
// Small look-ups the menus share.

#include <vector>

#include "platform/core/Engine.h"

namespace fb {
class Component;
class GameObject;
}  // namespace fb

namespace game {

// The scene's touch layer (the switch between screen touches and the world), looked up
// afresh at each switch; nullptr when the scene has none.
fb::Component* SceneTouchLayer(fb::Engine& engine);

// The scene's UI canvas: the first root object that carries a canvas.
fb::GameObject* FirstTopLevelCanvas(fb::Engine& engine);

// Builds a dialog from `templ`, puts it under `canvas` keeping its own layout, and returns
// the dialog component on its root; nullptr when the template or the component is missing.
template <class Dialog>
Dialog* CreateDialog(fb::Engine& engine, const fb::TemplateRef& templ, fb::GameObject* canvas) {
    fb::GameObject* made = templ.empty() ? nullptr : engine.Instantiate(templ);
    if (!made) return nullptr;
    if (canvas) made->SetParent(canvas, false);
    return made->GetComponent<Dialog>();
}

// Active itself and under active parents, whether or not the scene has switched it on yet
// (objects later in a scene file are still off while earlier ones are created).
bool ActiveInScene(const fb::GameObject& object);

}  // namespace game
