#include "game/objects/Monster.h"

#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& Monster::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Monster>("Monster").Op("Kill", &Monster::Kill);
    return type;
}

void Monster::Kill() {
    fb::GameObject* holder = Object().Parent();
    GetEngine().Destroy(holder ? holder : &Object());
}

}  // namespace game
