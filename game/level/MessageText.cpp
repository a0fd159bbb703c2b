/*
 * Finds a text renderer under its object on creation, gives it the message at start-up, and
 * destroys the whole object when the animation reports its end.
 */
#include "game/level/MessageText.h"

#include "platform/core/Engine.h"
#include "platform/render/TextRenderer.h"

namespace game {

const fb::TypeInfo& MessageText::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<MessageText>("MessageText")
                                         .Field("MessageToDisplay", &MessageText::MessageToDisplay)
                                         .Private("_text", &MessageText::_text)
                                         .Op("OnAnimationFinished", &MessageText::OnAnimationFinished);
    return type;
}

void MessageText::OnCreate() {
    if (fb::TextRenderer* text = Object().GetComponentInChildren<fb::TextRenderer>(true)) {
        _text = text->Self<fb::TextRenderer>();
    }
}

void MessageText::OnStart() {
    // The message is copied here once, so changing MessageToDisplay after start-up leaves the
    // drawn text as it was.
    if (fb::TextRenderer* text = _text.get()) text->text = MessageToDisplay;
}

void MessageText::OnAnimationFinished() { GetEngine().Destroy(&Object()); }

}  // namespace game
