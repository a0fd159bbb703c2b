/*
 * Keeps a list of the body's recent places and hands it to the line renderer after every update. A
 * fast ball adds a place at the front, a slow one loses the oldest, and enabling empties both list
 * and line.
 */
#include "game/ball/FlightTrail.h"

#include "platform/physics/RigidBody2D.h"
#include "platform/render/LineRenderer.h"

namespace game {

const fb::TypeInfo& FlightTrail::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<FlightTrail>("FlightTrail")
                                         .Field("length", &FlightTrail::length)
                                         .Field("minSpeed", &FlightTrail::minSpeed)
                                         .Field("width", &FlightTrail::width)
                                         .Private("_places", &FlightTrail::_places);
    return type;
}

fb::LineRenderer* FlightTrail::Line() { return GetComponent<fb::LineRenderer>(); }

// The search starts at the parent, so a body on the trail's own object is not found.
fb::RigidBody2D* FlightTrail::Body() {
    for (fb::GameObject* o = Object().Parent(); o; o = o->Parent()) {
        if (auto* body = o->GetComponent<fb::RigidBody2D>()) return body;
    }
    return nullptr;
}

void FlightTrail::OnEnabled() {
    _places.clear();
    if (fb::LineRenderer* line = Line()) line->SetPositions({});
}

void FlightTrail::OnAfterUpdate() {
    fb::LineRenderer* line = Line();
    fb::RigidBody2D* body = Body();
    if (!line || !body) return;
    const size_t keep = static_cast<size_t>(std::max(length, 2));
    if (body->Velocity().Length() >= minSpeed) {
        fb::Vec3 at = body->Object().Position();
        at.z += 0.01f;  // just behind the ball
        _places.insert(_places.begin(), at);
        if (_places.size() > keep) _places.resize(keep);
    } else if (!_places.empty()) {
        // One place goes per frame, so nine places take eight slow frames to drop below the two a
        // line needs.
        _places.pop_back();
    }
    line->useWorldSpace = true;
    line->SetWidth(width, width * 0.1f);
    line->SetPositions(_places.size() >= 2 ? _places : std::vector<fb::Vec3>{});
}

}  // namespace game
