#include "game/menus/BackButton.h"

namespace game {

const fb::TypeInfo& BackButton::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<BackButton>("BackButton")
                                         .Field("NavigationTarget", &BackButton::NavigationTarget)
                                         .Field("ShowDialog", &BackButton::ShowDialog);
    return type;
}

}  // namespace game
