#pragma once
// R in a level: plays again exactly as the end-of-run panel's "Play Again" and the canvas's
// restart button do (the level manager's Restart: the panel closes, the mode's target goes
// through the loading scene). Sits next to the level manager (content/templates/LevelManager.json);
// the level list has one too, without a run to restart, so there it does nothing. Ignored under
// any open panel except the end-of-run panel itself, and while a text field is being typed into;
// once a press (game/globals/FrameKeys).

#include "platform/core/Component.h"

namespace game {

class LevelKeys : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

protected:
    void OnUpdate() override;
};

}  // namespace game
