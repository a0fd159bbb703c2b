#pragma once
// The one component of "LoadingScene": two seconds after it starts (game time,
// so a paused game waits), it opens the scene named by GameGlobals::SceneToLoad.

#include "platform/core/Component.h"

namespace game {

class Loader : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    void LoadLevel();

protected:
    void OnStart() override;
};

}  // namespace game
