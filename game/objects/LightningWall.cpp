/*
 * Draws a flickering line between two markers and starts its sound. OnCreate computes the evenly
 * spaced rest points and sizes the line to match; OnUpdate then moves the line's positions around
 * those points without changing them, so the jitter never accumulates. The sound is set up
 * separately in OnStart and does not depend on the arc.
 */
#include "game/objects/LightningWall.h"

#include <cmath>

#include "game/globals/GameGlobals.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/render/LineRenderer.h"

namespace game {
namespace {

constexpr float kArcWidth = 0.2f;
// Largest offset to either side, in world units, along the world axes and not along the arc.
constexpr float kJitterX = 0.3f;
constexpr float kJitterY = 0.2f;

// The first line renderer on the wall object, else on one of its direct children.
fb::LineRenderer* FindLine(const fb::GameObject& wall) {
    if (auto* line = wall.GetComponent<fb::LineRenderer>()) return line;
    for (const fb::GameObject* child : wall.Children()) {
        if (auto* line = child->GetComponent<fb::LineRenderer>()) return line;
    }
    return nullptr;
}

}  // namespace

const fb::TypeInfo& LightningWall::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LightningWall>("LightningWall")
                                         .Field("PointA", &LightningWall::PointA)
                                         .Field("PointB", &LightningWall::PointB)
                                         .Field("DischargeDelay", &LightningWall::DischargeDelay)
                                         .Private("_distance", &LightningWall::_distance)
                                         .Private("_initialPoints", &LightningWall::_initialPoints)
                                         .Private("_lineRenderer", &LightningWall::_lineRenderer)
                                         .Private("_lastDischarge", &LightningWall::_lastDischarge)
                                         .Private("_audioSourceLocal", &LightningWall::_audioSourceLocal);
    return type;
}

// A length of 4.6 rounds to 5 and gives 7 points, so 6 gaps of about 0.77. A length of 0 still
// gives 2 points, which keeps the division by count - 1 in OnCreate from dividing by zero.
int LightningWall::PointCount(float distance) {
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4): the default rounding mode.
    return static_cast<int>(std::nearbyint(distance)) + 2;
}

void LightningWall::OnCreate() {
    if (fb::LineRenderer* line = FindLine(Object())) _lineRenderer = line->Self<fb::LineRenderer>();
    const fb::GameObject* a = PointA.get();
    const fb::GameObject* b = PointB.get();
    if (!a || !b) return;  // no ends, no arc
    const fb::Vec2 from = a->Position().xy();
    const fb::Vec2 to = b->Position().xy();
    _distance = fb::Distance(from, to);
    // An infinite or NaN length has no valid conversion to int, so it must not reach PointCount.
    if (!std::isfinite(_distance)) return;
    const int count = PointCount(_distance);
    _initialPoints.clear();
    for (int i = 0; i < count; ++i) {
        // Runs from exactly 0 to exactly 1: with 4 points it is 0, 1/3, 2/3 and 1, so the first
        // and last points fall on the markers.
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        _initialPoints.push_back(from + (to - from) * t);
    }
    if (fb::LineRenderer* line = _lineRenderer.get()) {
        // The points come from world positions, so the wall's own transform must not be applied to
        // them again.
        line->useWorldSpace = true;
        line->SetPositionCount(count);
        for (int i = 0; i < count; ++i) line->SetPosition(i, {_initialPoints[static_cast<size_t>(i)], 0});
        line->SetWidth(kArcWidth, kArcWidth);
    }
}

void LightningWall::OnStart() {
    fb::AudioSource* source = GetComponent<fb::AudioSource>();
    if (!source) return;
    _audioSourceLocal = source->Self<fb::AudioSource>();
    // The setting is a percentage: 80 becomes 0.8. It is read once here, so a later change of the
    // setting does not reach this source.
    source->volume = static_cast<float>(GameGlobals::GameSettings.SFXVolume) / 100.0f;
    source->Play();
}

void LightningWall::OnUpdate() {
    const float now = Time().Now();
    // Written as a negated comparison so that a NaN delay also returns here and the arc stays
    // still.
    if (!(now - _lastDischarge > DischargeDelay)) return;
    _lastDischarge = now;
    fb::LineRenderer* line = _lineRenderer.get();
    fb::Random& random = GetEngine().Rand();
    // With no points this wraps round to the largest size_t, which does no harm because the loop
    // below then has no turns.
    const size_t last = _initialPoints.size() - 1;
    for (size_t i = 0; i < _initialPoints.size(); ++i) {
        // Both numbers are drawn for every point, the ends included.
        const float dx = random.Range(-kJitterX, kJitterX);
        const float dy = random.Range(-kJitterY, kJitterY);
        const fb::Vec2 p = _initialPoints[i];
        const bool end = i == 0 || i == last;
        if (line) line->SetPosition(static_cast<int>(i), end ? fb::Vec3{p, 0} : fb::Vec3{p.x + dx, p.y + dy, 0});
    }
}

}  // namespace game
