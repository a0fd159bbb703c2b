/*
 * Registers the tile's type: the fields added by WorldButtonFields, then Difficulty with the names
 * Easy, Medium and Hard for 0, 1 and 2.
 */
#include "game/menus/BatSmashButton.h"

namespace game {

const fb::TypeInfo& BatSmashButton::StaticType() {
    static const fb::TypeInfo type = [] {
        auto b = fb::TypeInfo::Define<BatSmashButton>("BatSmashButton");
        WorldButtonFields(b);
        b.Enum("Difficulty", &BatSmashButton::Difficulty, "BatSmashDifficulty",
               {{"Easy", 0}, {"Medium", 1}, {"Hard", 2}});
        return fb::TypeInfo(b);
    }();
    return type;
}

}  // namespace game
