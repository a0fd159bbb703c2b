/*
 * Describes a component that has no fields, only a type name.
 */
#include "game/objects/Portal.h"

namespace game {

const fb::TypeInfo& Portal::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Portal>("Portal");
    return type;
}

}  // namespace game
