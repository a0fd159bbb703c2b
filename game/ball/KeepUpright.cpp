/*
 * Sets the object's rotation to 0 on enabling and after each update, undoing any turn made in
 * between.
 */
#include "game/ball/KeepUpright.h"

namespace game {

const fb::TypeInfo& KeepUpright::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<KeepUpright>("KeepUpright");
    return type;
}

void KeepUpright::OnEnabled() { Object().SetRotation(0); }

void KeepUpright::OnAfterUpdate() { Object().SetRotation(0); }

}  // namespace game
