#pragma once
// The pull band of an aim: a stretched band from the ball to where the finger pulls
// (held at the full-power length), in a colour that runs from `lowPowerColor` to
// `fullPowerColor` with the power, over a darker `edgeColor` so that it reads on any
// sky, with a knob at its end. The ball places it (Ball::TrajectoryContainer holds it,
// so it shows and hides with the dots); this component only draws: the LineRenderers
// of its children "Edge" and "Core" and the SpriteRenderer of "Knob", all optional.

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace game {

class AimBand : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Color lowPowerColor{1.0f, 0.92f, 0.35f, 1};
    fb::Color fullPowerColor{0.95f, 0.2f, 0.12f, 1};
    fb::Color edgeColor{0.16f, 0.1f, 0.08f, 0.85f};
    float widthAtBall = 0.22f;  // world units; the band thins as it stretches
    float widthAtEnd = 0.12f;
    float edgeWidth = 0.05f;    // on each side of the core

    // The band from `ball` to `pullEnd` for a power of `power01` (0 to 1 of full power).
    void Show(fb::Vec3 ball, fb::Vec3 pullEnd, float power01);
    // The colour of the band at that share of full power.
    fb::Color ColorAt(float power01) const;

private:
    float _shownPower = 0;
};

}  // namespace game
