#include "game/objects/PickUpObject.h"


#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/GameGlobals.h"
#include "game/objects/PlayerBall.h"
#include "platform/anim/Animator.h"
#include "platform/base/Math.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"

namespace game {
namespace {

// The ball lives above this folder: it is recognised by the interface it implements.
bool CarriesBall(const fb::GameObject& object) { return object.GetComponent<PlayerBall>() != nullptr; }

// The floating text's component also lives above this folder: it is reached through
// its field table, by the field that holds the text to show.
bool SetMessage(fb::GameObject& object, const std::string& message) {
    for (const auto& c : object.Components()) {
        const fb::FieldInfo* field = c->Type().FindField("MessageToDisplay");
        if (field && field->codec == &fb::CodecOf<std::string>()) {
            *static_cast<std::string*>(field->access(*c)) = message;
            return true;
        }
    }
    for (fb::GameObject* child : object.Children()) {
        if (SetMessage(*child, message)) return true;
    }
    return false;
}

}  // namespace

const fb::TypeInfo& PickUpObject::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PickUpObject>("PickUpObject")
                                         .Field("Value", &PickUpObject::Value)
                                         .Field("InitialAnimProgress", &PickUpObject::InitialAnimProgress)
                                         .Field("MessageTextObject", &PickUpObject::MessageTextObject)
                                         .Field("PickUpSound", &PickUpObject::PickUpSound)
                                         .Private("_audioSource", &PickUpObject::_audioSource)
                                         .Private("_collected", &PickUpObject::_collected);
    return type;
}

std::string PickUpObject::ValueText(int value) {
    std::string text = "+";
    text += std::to_string(value);
    return text;
}

void PickUpObject::OnStart() {
    _audioSource = GlobalSound::InstanceSource();
    fb::Animator* animator = GetComponent<fb::Animator>();
    if (animator && animator->HasState("FloatAnim")) animator->Play("FloatAnim", InitialAnimProgress);
}

void PickUpObject::OnTriggerBegin(fb::Collider2D& other) {
    if (_collected || !CarriesBall(other.Object())) return;
    _collected = true;
    ShowValue();
    GlobalSoundPlayer::PlaySound(_audioSource, PickUpSound);
    GameGlobals::PlayerData.MainCurrency = fb::SaturatingAdd(GameGlobals::PlayerData.MainCurrency, Value);
    // Out of play now (its trigger leaves the world after this step), gone at the frame's end.
    Object().SetActive(false);
    GetEngine().Destroy(&Object());
}

void PickUpObject::ShowValue() {
    if (!MessageTextObject) return;
    if (fb::GameObject* text = GetEngine().Instantiate(MessageTextObject, Object().Position(), 0)) {
        SetMessage(*text, ValueText(Value));
    }
}

}  // namespace game
