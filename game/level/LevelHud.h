#pragma once
// The in-level labels: jumps and best, distance, smash counts, the arena's clock and
// the power-up time, rewritten every frame (after every per-frame update, so the
// ball's timer of this frame shows) from the level manager's counts. Frames run while
// the game is paused, so a label is current at once even under a panel.
// The level manager adds it to its canvas; it shows what the manager counts and
// changes nothing.

#include "platform/core/Component.h"

namespace game {

class MainManager;

class LevelHud : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    void Attach(MainManager& manager);
    // Rewrites every label now.
    void Refresh();

protected:
    void OnAfterUpdate() override;

private:
    fb::Ref<MainManager> _manager;
};

}  // namespace game
