#pragma once
// Test content for the BallLab scene, not part of the game: it listens to the ball's
// four events and shows their counts (and the ball's state) in a label, offers
// buttons for the power-ups, shows the hint hand at start, and brings the ball back
// to its spawn point after damage or the portal, as a level would.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class Button;
class UiText;
}  // namespace fb

namespace game {

class Ball;

class BallLabManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<Ball> BallObject;
    fb::Ref<fb::GameObject> SpawnPoint;
    fb::Ref<fb::UiText> CountsText;
    fb::Ref<fb::UiText> StateText;
    fb::Ref<fb::Button> NormalButton;
    fb::Ref<fb::Button> FireButton;
    fb::Ref<fb::Button> SpikeButton;
    fb::Ref<fb::Button> ElectricButton;
    float RespawnDelay = 1.0f;

    // Puts the ball back at the spawn point, at rest, and shows it.
    void Respawn();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void TakeBallAway();
    void ShowCounts();

    int _fired = 0;
    int _damaged = 0;
    int _inPortal = 0;
    int _monsterKills = 0;
};

}  // namespace game
