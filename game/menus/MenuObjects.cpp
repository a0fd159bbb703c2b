/*
 * Searches the live scene on every call and keeps no result, so callers get the present state and
 * pay for a new search.
 */
#include "game/menus/MenuObjects.h"

#include "platform/gestures/TouchLayer.h"
#include "platform/ui/Canvas.h"

namespace game {

fb::Component* SceneTouchLayer(fb::Engine& engine) { return engine.FindComponent<fb::TouchLayer>(true); }

fb::GameObject* FirstTopLevelCanvas(fb::Engine& engine) {
    for (fb::GameObject* root : engine.Roots()) {
        if (root->GetComponent<fb::Canvas>()) return root;
    }
    return nullptr;
}

bool ActiveInScene(const fb::GameObject& object) {
    for (const fb::GameObject* o = &object; o; o = o->Parent()) {
        // One switched-off ancestor is enough to make the answer false.
        if (!o->ActiveSelf()) return false;
    }
    return true;
}

}  // namespace game
