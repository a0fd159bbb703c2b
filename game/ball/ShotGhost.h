#pragma once
// The last shot's ghost: while the player aims, the previous launch's actual flight in
// this level shows as a faint dotted line, so the next shot can be corrected. It sits on
// the ball object next to `Ball` and records the ball's place at every physics step from
// a launch until the ball rests (slower than `restSpeed` for `restSeconds`), is taken out
// of play (a hit by a hazard, the portal: the ball is hidden), or is aimed again. Dots are
// copies of `dot` under `container`, each at a recorded place, about `dotSpacing` apart
// (wider when the flight would need more than `maxDots`).
//
// Drawn only: the dots carry no collider and nothing here touches the physics world. A
// level restart loads the scene again, which starts with no ghost. Hidden while the
// player's setting (GhostSetting) is off; the flights are still recorded.

#include <vector>

#include "platform/core/Component.h"

namespace fb {
class RigidBody2D;
}

namespace game {

class Ball;

class ShotGhost : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::GameObject> container;  // a hidden child of the ball, shown while the ghost is
    fb::TemplateRef dot;
    float dotSpacing = 0.35f;  // world units between dots, at least
    int maxDots = 120;
    float restSpeed = 0.1f;
    float restSeconds = 0.5f;
    int maxFlightSteps = 1500;  // 30 s: a flight longer than that ends there

    // The last finished flight, one place a physics step from the launch; empty before one.
    const std::vector<fb::Vec2>& LastFlight() const { return _lastFlight; }
    // The places of the last flight that carry a dot, first and last included.
    const std::vector<fb::Vec2>& DotPlaces() const { return _dotPlaces; }

    // The dots for `flight`: its first place, then each place at least `spacing` from the
    // previous dot, and its last place; `spacing` widens so that at most `maxDots` are used.
    static std::vector<fb::Vec2> PlaceDots(const std::vector<fb::Vec2>& flight, float spacing, int maxDots);

protected:
    void OnStart() override;
    void OnDisabled() override;
    void OnStep() override;
    void OnAfterUpdate() override;

private:
    void StartFlight();
    void EndFlight();
    bool Aiming() const;
    void ShowDots(bool visible);

    fb::Ref<Ball> _ball;
    fb::Ref<fb::RigidBody2D> _body;
    std::vector<fb::Vec2> _flight;  // being recorded
    bool _recording = false;
    int _stillSteps = 0;
    std::vector<fb::Vec2> _lastFlight;
    std::vector<fb::Vec2> _dotPlaces;
    std::vector<fb::Ref<fb::GameObject>> _dots;
    bool _shown = false;
};

}  // namespace game
