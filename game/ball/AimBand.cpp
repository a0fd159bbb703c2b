/*
 * Draws the band between the ball and the end of the pull, coloured by power. Show passes the same
 * two points to the child objects "Edge" and "Core" and puts "Knob" at the pull's end; a missing
 * child is passed over.
 */
#include "game/ball/AimBand.h"

#include <algorithm>

#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"

namespace game {

const fb::TypeInfo& AimBand::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<AimBand>("AimBand")
                                         .Field("lowPowerColor", &AimBand::lowPowerColor)
                                         .Field("fullPowerColor", &AimBand::fullPowerColor)
                                         .Field("edgeColor", &AimBand::edgeColor)
                                         .Field("widthAtBall", &AimBand::widthAtBall)
                                         .Field("widthAtEnd", &AimBand::widthAtEnd)
                                         .Field("edgeWidth", &AimBand::edgeWidth)
                                         .Private("_shownPower", &AimBand::_shownPower);
    return type;
}

fb::Color AimBand::ColorAt(float power01) const {
    // Power outside 0 to 1 is clamped, so the mix stays between the two colours.
    const float t = fb::Clamp01(power01);
    // Weighted both ways, so that no power and full power give their colours exactly.
    const auto mix = [t](float low, float full) { return low * (1 - t) + full * t; };
    return {mix(lowPowerColor.r, fullPowerColor.r), mix(lowPowerColor.g, fullPowerColor.g),
            mix(lowPowerColor.b, fullPowerColor.b), mix(lowPowerColor.a, fullPowerColor.a)};
}

void AimBand::Show(fb::Vec3 ball, fb::Vec3 pullEnd, float power01) {
    _shownPower = fb::Clamp01(power01);
    // No pull, no band: two points on one spot would draw a blot on the ball.
    const bool pulled = fb::Distance(ball.xy(), pullEnd.xy()) > 1e-4f;
    // With no points the lines have nothing to draw, which also clears the band of an earlier
    // call.
    const std::vector<fb::Vec3> points = pulled ? std::vector<fb::Vec3>{ball, pullEnd} : std::vector<fb::Vec3>{};
    const fb::Color core = ColorAt(_shownPower);
    auto line = [&](const char* name, float extra, fb::Color color) {
        fb::GameObject* child = Object().FindChild(name);
        auto* l = child ? child->GetComponent<fb::LineRenderer>() : nullptr;
        if (!l) return;
        l->useWorldSpace = true;
        l->SetWidth(widthAtBall + 2 * extra, widthAtEnd + 2 * extra);
        l->color = color;
        l->SetPositions(points);
    };
    line("Edge", edgeWidth, edgeColor);
    line("Core", 0, core);
    if (fb::GameObject* knob = Object().FindChild("Knob")) {
        // Hidden together with the band when there is no pull.
        knob->SetActive(pulled);
        knob->SetPosition(pullEnd);
        if (auto* sprite = knob->GetComponent<fb::SpriteRenderer>()) sprite->color = core;
    }
}

}  // namespace game
