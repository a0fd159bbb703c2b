#pragma once
// M mutes and unmutes music and effects, in every scene (it rides on the effects player,
// which outlives scenes). Muting keeps the volumes in force, sets both to 0 and saves the
// settings; unmuting puts the kept volumes back and saves. The settings file holds only the
// two volumes, so after a restart with both at 0 nothing is kept and unmuting gives 100/100.
// Both at 0 counts as muted, however they got there. Not while a text field is being typed
// into; once a press (game/globals/FrameKeys). A toast (ToastTemplate) says which way it went.

#include "platform/core/Component.h"

namespace game {

class MuteKey : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr const char* MUTED_TEXT = "Sound off (M turns it on)";
    static constexpr const char* UNMUTED_TEXT = "Sound on";

    fb::TemplateRef ToastTemplate;  // may be left empty

    // Mutes or unmutes as M does; true when it muted.
    static bool Toggle();

protected:
    void OnUpdate() override;
};

}  // namespace game
