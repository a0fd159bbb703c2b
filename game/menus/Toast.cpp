/*
 * Builds a message from a template under the first top-level canvas and hands back its Toast. The
 * canvas's children are the only record of what is showing: Clear searches them, and Show calls it
 * before making a new message. Each message is removed by Clear or by its own OnAnimationFinished.
 */
#include "game/menus/Toast.h"

#include "game/menus/MenuObjects.h"
#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& Toast::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Toast>("Toast").Op("OnAnimationFinished",
                                                                               &Toast::OnAnimationFinished);
    return type;
}

Toast* Toast::Show(fb::Engine& engine, const fb::TemplateRef& templ, const std::string& text) {
    fb::GameObject* canvas = FirstTopLevelCanvas(engine);
    if (templ.empty() || !canvas) return nullptr;
    // Comes after the checks above, so a call without a template or canvas leaves the current
    // message alone.
    Clear(engine);
    fb::GameObject* made = engine.Instantiate(templ);
    if (!made) return nullptr;
    made->SetParent(canvas, false);
    if (fb::RectTransform* rect = made->GetComponent<fb::RectTransform>()) rect->Refresh();
    if (fb::UiText* label = made->GetComponentInChildren<fb::UiText>(true)) label->text = text;
    Toast* toast = made->GetComponent<Toast>();
    // An object without a Toast could never be found by Clear, so it is not kept.
    if (!toast) engine.Destroy(made);
    return toast;
}

void Toast::Clear(fb::Engine& engine) {
    fb::GameObject* canvas = FirstTopLevelCanvas(engine);
    if (!canvas) return;
    for (Toast* showing : canvas->GetComponentsInChildren<Toast>(true)) engine.Destroy(&showing->Object());
}

void Toast::OnAnimationFinished() { GetEngine().Destroy(&Object()); }

}  // namespace game
