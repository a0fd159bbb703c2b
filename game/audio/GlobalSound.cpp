/*
 * Describes the effects player to the engine's type system, with ErrorSound as its field.
 */
#include "game/audio/GlobalSound.h"

namespace game {

const fb::TypeInfo& GlobalSound::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<GlobalSound>("GlobalSound").Field("ErrorSound", &GlobalSound::ErrorSound);
    return type;
}

}  // namespace game
