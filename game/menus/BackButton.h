#pragma once
// The way back out of a scene: a UI button that leads to `NavigationTarget` through
// the loading scene, asking first when `ShowDialog` is set. For now it only carries
// those settings, which the level manager writes into its canvas's back button.

#include <string>

#include "platform/core/Component.h"

namespace game {

class BackButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    std::string NavigationTarget = "MainMenuScene";
    bool ShowDialog = true;
};

}  // namespace game
