#pragma once
// An electric arc that flickers between two end markers and hums. It only draws and
// sounds: whether touching it hurts depends on the Dangerous and collider placed with
// it.
//
// On creation the straight arc is laid out once from the ends' places then (world
// space, round(distance) + 2 points, less than a unit apart); every redraw (at most one
// per DischargeDelay of game time) jitters the inner points afresh around it, the ends
// stay pinned. The wall's own audio source plays at the effects volume of its start-up.

#include <vector>

#include "platform/core/Component.h"

namespace fb {
class AudioSource;
class LineRenderer;
}  // namespace fb

namespace game {

class LightningWall : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::GameObject> PointA;
    fb::Ref<fb::GameObject> PointB;
    float DischargeDelay = 0.01f;  // seconds between redraws, at least

    // How many points an arc of this length gets.
    static int PointCount(float distance);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    float _distance = 0;
    std::vector<fb::Vec2> _initialPoints;
    fb::Ref<fb::LineRenderer> _lineRenderer;
    float _lastDischarge = 0;
    fb::Ref<fb::AudioSource> _audioSourceLocal;
};

}  // namespace game
