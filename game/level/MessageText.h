#pragma once
// A floating text in the world (the "+5" of a pick-up). Its creator sets
// `MessageToDisplay` before start-up; the end event of the object's one-shot
// animation calls OnAnimationFinished, which removes the object.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class TextRenderer;
}

namespace game {

class MessageText : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    std::string MessageToDisplay;

    void OnAnimationFinished();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    fb::Ref<fb::TextRenderer> _text;
};

}  // namespace game
