/*
 * Records where the ball goes after a launch and turns the finished path into dots for the next
 * aim. BallFired starts a recording, OnStep adds places to _flight, and EndFlight moves them to
 * _lastFlight and works out _dotPlaces. Rest, the size limit, a new aim, a new launch or disabling
 * ends the recording. OnAfterUpdate then decides each frame whether the dots show.
 */
#include "game/ball/ShotGhost.h"

#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/globals/GhostSetting.h"
#include "platform/core/Engine.h"
#include "platform/physics/RigidBody2D.h"

namespace game {

const fb::TypeInfo& ShotGhost::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<ShotGhost>("ShotGhost")
                                         .Field("container", &ShotGhost::container)
                                         .Field("dot", &ShotGhost::dot)
                                         .Field("dotSpacing", &ShotGhost::dotSpacing)
                                         .Field("maxDots", &ShotGhost::maxDots)
                                         .Field("restSpeed", &ShotGhost::restSpeed)
                                         .Field("restSeconds", &ShotGhost::restSeconds)
                                         .Field("maxFlightSteps", &ShotGhost::maxFlightSteps)
                                         .Private("_ball", &ShotGhost::_ball)
                                         .Private("_body", &ShotGhost::_body)
                                         .Private("_flight", &ShotGhost::_flight)
                                         .Private("_recording", &ShotGhost::_recording)
                                         .Private("_stillSteps", &ShotGhost::_stillSteps)
                                         .Private("_lastFlight", &ShotGhost::_lastFlight)
                                         .Private("_dotPlaces", &ShotGhost::_dotPlaces)
                                         .Private("_dots", &ShotGhost::_dots)
                                         .Private("_shown", &ShotGhost::_shown);
    return type;
}

std::vector<fb::Vec2> ShotGhost::PlaceDots(const std::vector<fb::Vec2>& flight, float spacing, int maxDots) {
    if (flight.size() < 2 || maxDots < 2) return {};
    float length = 0;
    for (size_t i = 1; i < flight.size(); ++i) length += fb::Distance(flight[i - 1], flight[i]);
    if (!(length > 0)) return {};
    // Widening divides the whole length by the gaps available: a flight of 60 units with 120 dots
    // needs 60 / 119, about 0.504, so a spacing of 0.35 gives way to that. It also keeps the
    // spacing above zero when the field is zero or negative.
    spacing = std::max(spacing, length / static_cast<float>(maxDots - 1));
    std::vector<fb::Vec2> dots{flight.front()};
    for (size_t i = 1; i + 1 < flight.size(); ++i) {
        if (fb::Distance(dots.back(), flight[i]) >= spacing) dots.push_back(flight[i]);
    }
    // The end always shows; a dot just before it would crowd it.
    if (dots.size() > 1 && fb::Distance(dots.back(), flight.back()) < spacing * 0.5f) dots.pop_back();
    dots.push_back(flight.back());
    if (dots.size() > static_cast<size_t>(maxDots)) {
        // Cuts the surplus from just before the end, so the first and the last place both stay.
        dots.erase(dots.begin() + (maxDots - 1), dots.end() - 1);
    }
    return dots;
}

void ShotGhost::OnStart() {
    fb::GameObject& o = Object();
    _body = o.GetRef<fb::RigidBody2D>();
    if (Ball* ball = o.GetComponent<Ball>()) {
        _ball = ball->Self<Ball>();
        ball->BallFired.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) { StartFlight(); });
    }
    ShowDots(false);
}

void ShotGhost::StartFlight() {
    // A launch during a recording first closes the old flight; otherwise the assign below would
    // throw its places away.
    if (_recording) EndFlight();
    _flight.assign(1, Object().Position().xy());
    _recording = true;
    _stillSteps = 0;
}

void ShotGhost::EndFlight() {
    _recording = false;
    _lastFlight = std::move(_flight);
    _flight.clear();
    // The dots are worked out once per flight, so a later change to dotSpacing or maxDots shows
    // only after the next one.
    _dotPlaces = PlaceDots(_lastFlight, dotSpacing, maxDots);
}

void ShotGhost::OnDisabled() {
    // Hidden: hurt, in the portal, or the level is going. The flight ends where it was.
    if (_recording) {
        const fb::Vec2 at = Object().Position().xy();
        if (_flight.empty() || _flight.back() != at) _flight.push_back(at);
        EndFlight();
    }
    // The holder is not touched here. ShowDots compares against the holder's own active state, not
    // _shown, so the next update still puts it right.
    _shown = false;
}

void ShotGhost::OnStep() {
    if (!_recording) return;
    // Before this step: the place the previous step left the ball at.
    const fb::Vec2 at = Object().Position().xy();
    // A place equal to the last one is skipped, so a ball lying still does not use up
    // maxFlightSteps.
    if (_flight.empty() || _flight.back() != at) _flight.push_back(at);
    fb::RigidBody2D* body = _body.get();
    const float speed = body ? body->Velocity().Length() : 0.0f;
    // Slow steps must follow each other: one faster step, as at the top of a bounce's rebound,
    // starts the count again. Without a body the speed counts as 0, so the recording still ends.
    _stillSteps = speed < restSpeed ? _stillSteps + 1 : 0;
    const float step = std::max(Time().fixedDeltaTime, 1e-4f);
    // With restSeconds 0.5 and a step of 0.02 s this is 25 steps. The floors keep the division
    // defined and ask for at least one slow step.
    const int stillStepsToRest = std::max(1, static_cast<int>(std::lround(restSeconds / step)));
    if (_stillSteps >= stillStepsToRest || static_cast<int>(_flight.size()) >= maxFlightSteps) EndFlight();
}

bool ShotGhost::Aiming() const {
    const Ball* ball = _ball.get();
    const fb::GameObject* preview = ball ? ball->TrajectoryContainer.get() : nullptr;
    return preview && preview->ActiveSelf();
}

void ShotGhost::OnAfterUpdate() {
    const bool aiming = Aiming();
    // A new aim while the ball still rolls: the flight so far is the one to correct.
    if (aiming && _recording) EndFlight();
    // EndFlight has to come first, so the flight just ended is already the one shown in this
    // frame. The setting is asked for only while aiming with dots to show.
    ShowDots(aiming && _dotPlaces.size() >= 2 && GhostSetting::Shown(GetEngine().Config().dataDir));
}

void ShotGhost::ShowDots(bool visible) {
    _shown = visible;
    fb::GameObject* holder = container.get();
    if (!holder) return;
    if (visible) {
        // Dots are kept and reused between flights, and copies are made only when a flight needs
        // more than there are. Leaving on a failed copy keeps this loop from running forever.
        while (_dots.size() < _dotPlaces.size() && dot) {
            fb::GameObject* d = GetEngine().Instantiate(dot, Object().Position(), 0, holder);
            if (!d) break;
            _dots.push_back(d->Self());
        }
        const float z = Object().Position().z;
        for (size_t i = 0; i < _dots.size(); ++i) {
            fb::GameObject* d = _dots[i].get();
            if (!d) continue;
            // After a flight of 40 dots, one of 25 switches off dots 25 to 39 and leaves them for
            // later.
            const bool used = i < _dotPlaces.size();
            if (used) d->SetPosition({_dotPlaces[i].x, _dotPlaces[i].y, z});
            if (d->ActiveSelf() != used) d->SetActive(used);
        }
    }
    if (holder->ActiveSelf() != visible) holder->SetActive(visible);
}

}  // namespace game
