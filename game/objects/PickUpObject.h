#pragma once
// A currency pick-up. The ball touching its trigger adds `Value` to the player's
// currency, shows a floating "+Value" from `MessageTextObject`, plays `PickUpSound`
// and removes the pick-up. Its animator's "FloatAnim" bob starts at
// `InitialAnimProgress`, which the level manager staggers between pick-ups.
//
// Collected once: the first overlap with the ball takes it out of play at once, so a
// second collider of the ball touching it in the same step finds nothing.

#include <string>

#include "platform/core/Component.h"
#include "platform/physics/ContactListener.h"

namespace fb {
class AudioSource;
}

namespace game {

class PickUpObject : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType();

    int Value = 0;
    float InitialAnimProgress = 0;  // 0..1 of the hover clip
    fb::TemplateRef MessageTextObject;
    fb::ClipRef PickUpSound;

    // The floating text's wording for a value: "+5", "+0", "+-3".
    static std::string ValueText(int value);

protected:
    void OnStart() override;
    void OnTriggerBegin(fb::Collider2D& other) override;

private:
    void ShowValue();

    fb::Ref<fb::AudioSource> _audioSource;
    bool _collected = false;
};

}  // namespace game
