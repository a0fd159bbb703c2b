/*
 * Turns a touch drag or a gamepad aim into an impulse on the ball's body, previews the flight,
 * runs the power-up states and sorts contacts into damage, kills, breakage and the portal. Touch
 * and gamepad share _panStartPoint, _power and _drawTrajectory; AimPoint() picks the finger that
 * counts, so power, direction, dots and band all follow from the same two screen points. OnCreate
 * finds the body whose drag OnStart reads for the preview. After that OnUpdate runs the power-up
 * timer and redraws the aim, OnAfterUpdate reads the gamepad, and OnStep counts the still time
 * that IsGrounded() falls back on. Damage and the portal first return the ball to its resting
 * state, then raise their events.
 */
#include "game/ball/Ball.h"

#include "game/ball/AimBand.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PowerUps.h"
#include "game/objects/Breakable.h"
#include "game/objects/Dangerous.h"
#include "game/objects/Monster.h"
#include "game/objects/Portal.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"
#include "platform/gestures/PanGesture.h"
#include "platform/input/InputState.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"

namespace game {
namespace {

constexpr float kMaxPower = Ball::MAX_POWER;
constexpr float kLowVelocity = 0.1f;
constexpr float kStillSeconds = 0.5f;
// The still time is a sum of 0.02 s steps in floats; 25 of them must count as 0.5 s.
constexpr float kStillSlack = 1e-4f;
// A speed despite its name: OnContactBegin compares it with the contact's relativeSpeed, and a
// touch at exactly 1 makes no sound.
constexpr float kBounceForce = 1.0f;

// A killed monster, a broken block or anything else already taken out of play in
// this step (destroyed or deactivated) is left alone.
bool InPlay(const fb::Component* c) {
    return c && !c->IsDestroyed() && !c->Object().IsDestroyed() && c->Object().ActiveInHierarchy();
}

// Gives null both for an object without a T and for one whose T is out of play, so callers have a
// single case to test.
template <class T>
T* InPlayOn(fb::GameObject& object) {
    T* c = object.GetComponent<T>();
    return InPlay(c) ? c : nullptr;
}

// An empty reference is passed over, so optional children need no test at the call.
void SetVisible(const fb::Ref<fb::GameObject>& object, bool visible) {
    if (fb::GameObject* o = object.get()) o->SetActive(visible);
}

// The predicted flight a fixed step at a time. After n steps of t seconds the ball is at
// P + S1(n) t V + S2(n) t^2 g, where S1(n) = k + k^2 + ... + k^n and
// S2(n) = n k + (n - 1) k^2 + ... + 1 k^n; S2 grows by S1 each step, so a whole preview
// costs one power a step.
class FlightPrediction {
public:
    // k_ is the share of the speed that one step leaves: a step of 0.02 with a drag of 0.5 gives
    // 0.99. The clamp matters for a drag above 50, where the factor would turn negative and the
    // predicted ball would jump back and forth.
    FlightPrediction(fb::Engine& engine, float step, float drag, fb::Vec2 position, fb::Vec2 velocity)
        : p_(position), a_(velocity * step), k_(fb::Clamp(1 - step * drag, 0.0f, 1.0f)) {
        const fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
        b_ = (world ? world->Gravity() : engine.Project().gravity) * (step * step);
    }
    // s1_ has to grow before s2_, which adds the new value. Without drag k_ is 1, so after three
    // calls s1_ is 3 and s2_ is 1 + 2 + 3 = 6: gravity already counts in the first step.
    fb::Vec2 Next() {
        ++n_;
        s1_ += std::pow(k_, static_cast<float>(n_));
        s2_ += s1_;
        return Now();
    }
    fb::Vec2 Now() const { return p_ + a_ * s1_ + b_ * s2_; }

private:
    // The start, the way the launch velocity covers in one step without drag, and the way gravity
    // adds in one step.
    fb::Vec2 p_, a_, b_;
    float k_;
    int n_ = 0;
    float s1_ = 0, s2_ = 0;
};

}  // namespace

// The type is built once, on the first call. ClipField() finds clips by the names registered here,
// so a clip that the power-up table names must keep the same string in both places.
const fb::TypeInfo& Ball::StaticType() {
    const fb::EnumNames states = {{"Normal", 0}, {"Fire", 1}, {"Spike", 2}, {"Electric", 3}};
    static const fb::TypeInfo type = fb::TypeInfo::Define<Ball>("Ball")
                                         .Field("TrajectoryContainer", &Ball::TrajectoryContainer)
                                         .Field("TrajectoryPoint", &Ball::TrajectoryPoint)
                                         .Field("BallExplosion", &Ball::BallExplosion)
                                         .Field("CheckPointObject", &Ball::CheckPointObject)
                                         .Field("HandObject", &Ball::HandObject)
                                         .Field("ShootSound", &Ball::ShootSound)
                                         .Field("BounceSound", &Ball::BounceSound)
                                         .Field("ExplodeSound", &Ball::ExplodeSound)
                                         .Field("ElectricSound", &Ball::ElectricSound)
                                         .Field("FireShootSound", &Ball::FireShootSound)
                                         .Field("FireSound", &Ball::FireSound)
                                         .Field("StateDurationIncrease", &Ball::StateDurationIncrease)
                                         .Enum("DefaultNormalState", &Ball::DefaultNormalState, "BallStateTypes", states)
                                         .Field("TrajectoryDotSpacing", &Ball::TrajectoryDotSpacing)
                                         .Field("TrajectorySteps", &Ball::TrajectorySteps)
                                         .Field("TrajectoryFade", &Ball::TrajectoryFade)
                                         .Field("TrajectoryOpacity", &Ball::TrajectoryOpacity)
                                         .Field("TrajectoryShrink", &Ball::TrajectoryShrink)
                                         .Private("_ridgidBody2d", &Ball::_ridgidBody2d)
                                         .Private("_panGesture", &Ball::_panGesture)
                                         .Private("_transform", &Ball::_transform)
                                         .Private("_distanceToGround", &Ball::_distanceToGround)
                                         .Private("_power", &Ball::_power)
                                         .Private("_trajectory", &Ball::_trajectory)
                                         .Private("_aimBand", &Ball::_aimBand)
                                         .Private("_drawTrajectory", &Ball::_drawTrajectory)
                                         .Private("_drag", &Ball::_drag)
                                         .Private("_panStartPoint", &Ball::_panStartPoint)
                                         .Private("_audioSourceGlobal", &Ball::_audioSourceGlobal)
                                         .Private("_audioSourceLocal", &Ball::_audioSourceLocal)
                                         .Enum("_ballState", &Ball::_ballState, "BallStateTypes", states, false)
                                         .Private("_stateActivationTime", &Ball::_stateActivationTime)
                                         .Private("_stateDuration", &Ball::_stateDuration)
                                         .Private("_reminingTime", &Ball::_reminingTime)
                                         .Private("_lowVelocityTime", &Ball::_lowVelocityTime)
                                         .Private("_isPanStarted", &Ball::_isPanStarted)
                                         .Private("_padAiming", &Ball::_padAiming)
                                         .Private("_padAimFromStick", &Ball::_padAimFromStick)
                                         .Private("_padAim", &Ball::_padAim)
                                         .Private("_padTriggerDown", &Ball::_padTriggerDown)
                                         .Private("_padWaitsForCentre", &Ball::_padWaitsForCentre)
                                         .Private("_stateEffects", &Ball::_stateEffects)
                                         .Private("_contactsClosed", &Ball::_contactsClosed)
                                         .Op("ActivateStateFireball", &Ball::ActivateStateFireball)
                                         .Op("ActivateStateSpikeball", &Ball::ActivateStateSpikeball)
                                         .Op("ActivateStateElectricball", &Ball::ActivateStateElectricball)
                                         .Op("ActivateStateNormal", &Ball::ActivateStateNormal)
                                         .Op("DamageBall", &Ball::DamageBall);
    return type;
}

// ---- creation and start-up ------------------------------------------------------------

void Ball::OnCreate() {
    fb::GameObject& o = Object();
    _ridgidBody2d = o.GetRef<fb::RigidBody2D>();
    // A missing child gives an empty reference, which SetVisible() later ignores.
    auto child = [&o](const char* name) {
        fb::GameObject* c = o.FindChild(name);
        return c ? c->Self() : fb::Ref<fb::GameObject>();
    };
    for (const PowerUp& powerUp : kPowerUps) {
        if (!powerUp.state) continue;
        const auto at = static_cast<size_t>(*powerUp.state);
        // The table need not be in the order of the state numbers: if state 3 came first, the list
        // would grow to four entries, with 0 to 2 empty until their own turn.
        if (_stateEffects.size() <= at) _stateEffects.resize(at + 1);
        _stateEffects[at] = child(powerUp.effect);
    }
    _audioSourceLocal = o.GetRef<fb::AudioSource>();
    _ballState = DefaultNormalState;
}

void Ball::OnEnabled() {
    // Shown again (after damage or the portal): contacts count again, and a gamepad aim
    // from the old place is over.
    _contactsClosed = false;
    // EndPadAim() also sets the wait for the centre, so a stick held while the ball was hidden
    // does not start a new aim at once.
    if (_padAiming) EndPadAim();
}

void Ball::OnStart() {
    fb::GameObject& o = Object();
    _transform = o.Self();
    _distanceToGround = MeasureHalfHeight();
    if (fb::PanGesture* pan = o.GetComponentInChildren<fb::PanGesture>()) {
        _panGesture = pan->Self<fb::PanGesture>();
    }
    // Read once: the preview goes on with this drag even if the body's is changed later.
    if (fb::RigidBody2D* body = _ridgidBody2d.get()) _drag = body->linearDrag;
    _audioSourceGlobal = GlobalSound::InstanceSource();
    CreateTrajectoryPoints();
    if (fb::PanGesture* pan = _panGesture.get()) {
        // The handlers capture a bare `this`, which is why each is added with the ball's
        // Lifetime().
        pan->PanStarted.Add(Lifetime(), [this](fb::PanGesture& g, const fb::EventArgs& e) { OnPanStarted(g, e); });
        pan->Panned.Add(Lifetime(), [this](fb::PanGesture& g, const fb::EventArgs& e) { OnPanned(g, e); });
        pan->PanCompleted.Add(Lifetime(), [this](fb::PanGesture& g, const fb::EventArgs& e) { OnPanCompleted(g, e); });
        pan->PanCancelled.Add(Lifetime(), [this](fb::PanGesture& g, const fb::EventArgs& e) { OnPanCancelled(g, e); });
    }
}

// The result sets the length of the ray in IsGrounded(). With neither a renderer nor a solid
// collider it is 0, the ray has no length, and grounding rests on the still time.
float Ball::MeasureHalfHeight() {
    fb::GameObject& o = Object();
    if (fb::Renderer* r = o.GetComponentInChildren<fb::Renderer>()) return r->Bounds().extents.y;
    // No renderer: the ball's own solid collider tells its size.
    for (fb::Collider2D* c : o.GetComponents<fb::Collider2D>()) {
        if (c->isTrigger) continue;
        if (fb::PhysicsWorld* world = fb::PhysicsWorld::Of(GetEngine())) world->Sync();
        return c->Bounds().extents.y;
    }
    return 0;
}

// ---- power-up states -------------------------------------------------------------------

void Ball::ActivateStateFireball() { ActivateState(BallStateTypes::Fire); }
void Ball::ActivateStateSpikeball() { ActivateState(BallStateTypes::Spike); }
void Ball::ActivateStateElectricball() { ActivateState(BallStateTypes::Electric); }
void Ball::ActivatePowerUp(BallStateTypes state) { ActivateState(state); }

// Starting another state restarts the timer, while the running one is lengthened. With an increase
// of 10, Fire started at 100 and bought again at 104 keeps its start and gets a duration of 20, so
// 16 seconds are left instead of 6. ResetStates() comes first so that the old effect and loop
// sound never overlap the new ones.
void Ball::ActivateState(BallStateTypes state) {
    ResetStates();
    if (state != DefaultNormalState) {
        const float now = Time().Now();
        if (state != _ballState) {
            _stateDuration = 0;
            _stateActivationTime = now;
        } else if (_stateActivationTime == -1) {
            _stateActivationTime = now;
        }
        _stateDuration += StateDurationIncrease;
    }
    _ballState = state;
    const PowerUp* look = PowerUpGiving(state);
    if (!look) return;  // Normal: no effect, no sound
    if (const fb::ClipRef* loop = ClipField(look->loopSound)) GlobalSoundPlayer::PlayLoopSound(_audioSourceLocal, *loop);
    SetVisible(EffectOf(state), true);
}

void Ball::ActivateStateNormal() {
    ResetStates();
    _ballState = DefaultNormalState;
    _stateActivationTime = -1;
    _stateDuration = 0;
    // At once: after damage the ball is hidden and its timer does not run, yet the
    // time label reads this.
    _reminingTime = -1;
    // A resting state other than Normal still needs its effect and loop sound. ActivateState()
    // starts no timer for it, because it equals DefaultNormalState, so the -1 set above stays.
    if (DefaultNormalState != BallStateTypes::Normal) ActivateState(DefaultNormalState);
}

void Ball::ResetStates() {
    if (fb::AudioSource* local = _audioSourceLocal.get()) {
        local->Stop();
        local->loop = false;
        local->clip = {};
    }
    // Hides every effect rather than the current one, so it works whatever _ballState holds at the
    // moment.
    for (const fb::Ref<fb::GameObject>& effect : _stateEffects) SetVisible(effect, false);
}

fb::Ref<fb::GameObject> Ball::EffectOf(BallStateTypes state) const {
    const auto at = static_cast<size_t>(state);
    return at < _stateEffects.size() ? _stateEffects[at] : fb::Ref<fb::GameObject>();
}

const fb::ClipRef* Ball::ClipField(const char* name) const {
    if (!name || !*name) return nullptr;
    const fb::FieldInfo* field = StaticType().FindField(name);
    // The codec tells the field's type. The cast below holds only for a field registered as a
    // clip, so a name such as "TrajectorySteps" gives null instead of a wrong pointer.
    if (!field || field->codec != &fb::CodecOf<fb::ClipRef>()) return nullptr;
    return static_cast<const fb::ClipRef*>(field->accessConst(*this));
}

void Ball::SetActiveFireballEffect(bool active) {
    if (_ballState == BallStateTypes::Fire) SetVisible(EffectOf(BallStateTypes::Fire), active);
}

// A start time of -1 means that no timer runs. The lower clamp makes the test for 0 exact: with a
// start of 100 and a duration of 20, a frame at 120.01 gives 0, not -0.01, and ends the state.
void Ball::UpdateStateTimer() {
    if (_stateActivationTime != -1) {
        const float now = Time().Now();
        _reminingTime = fb::Clamp(_stateDuration - (now - _stateActivationTime), 0.0f,
                                  std::numeric_limits<float>::max());
        if (_reminingTime == 0) {
            ActivateStateNormal();
            _reminingTime = 0;  // reads 0 in the frame it ran out, -1 from the next
        }
    } else {
        _reminingTime = -1;
    }
}

void Ball::OnUpdate() {
    UpdateStateTimer();
    // Redrawn each frame even when the finger rests, because the dots and the band start at the
    // ball's present position and the dots use its present velocity, and both may change during an
    // aim.
    if (_drawTrajectory) RefreshAim();
}

// ---- grounding -------------------------------------------------------------------------

void Ball::OnStep() {
    fb::RigidBody2D* body = _ridgidBody2d.get();
    // A ball without a body counts as having no speed, so its still time simply grows.
    const float speed = body ? body->Velocity().Length() : 0.0f;
    if (speed < kLowVelocity) {
        _lowVelocityTime += Time().fixedDeltaTime;
    } else {
        // One step at 0.1 or faster starts the count again. The half second has to be unbroken, so
        // the brief slow moment at the top of a throw does not pass for rest.
        _lowVelocityTime = 0;
    }
    // Still for the grounded test means still: on a gentle slope gravity would otherwise
    // out-pull the rolling resistance and the ball would creep on for seconds.
    if (body && speed > 0 && _lowVelocityTime >= kStillSeconds - kStillSlack && body->TouchesSolid()) body->Rest();
}

bool Ball::IsGrounded() {
    fb::Engine& engine = GetEngine();
    const int terrain = engine.LayerIndex("TerrainLayer");
    fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
    // A layer number outside 0 to 31 has no bit in the 32-bit mask and must not be shifted by; the
    // ray is then skipped and the still time alone decides.
    if (terrain >= 0 && terrain < 32 && world) {
        // Measured from the ball's centre. With a margin of 3 and a half height of 0.25 the ray is
        // 1 long and reaches 0.75 below the underside, so a ball just above the terrain counts as
        // grounded too.
        const float length = (1 + GROUND_DISTANCE_MARGIN) * _distanceToGround;
        if (world->Raycast(Object().Position().xy(), {0, -1}, length, 1u << terrain)) return true;
    }
    // Covers a ball at rest on something outside the terrain layer, which the ray does not see.
    return _lowVelocityTime >= kStillSeconds - kStillSlack;
}

// ---- aiming and launch -----------------------------------------------------------------

fb::Vec2 Ball::AimPoint() const {
    if (_padAiming) return _panStartPoint + _padAim;
    const fb::PanGesture* pan = _panGesture.get();
    // Without a pan gesture the finger falls on the start point, so the distance and with it the
    // power are 0.
    return pan ? pan->ScreenPosition() : _panStartPoint;
}

float Ball::CalculateDistance() const { return fb::Distance(AimPoint(), _panStartPoint); }

// Points from the finger back to the start, as with a slingshot: a pull of (-30, -40) pixels gives
// (0.6, 0.8). This screen direction serves unchanged as the world direction of the impulse.
fb::Vec2 Ball::CalculateDirection() const { return (_panStartPoint - AimPoint()).Normalized(); }

// On a 1920x1080 screen the short side is 1.5 times the reference, so a unit of power takes 27
// pixels and full power 351. A screen that reports no size falls back to the plain 18.
float Ball::PixelsPerPower() const {
    const fb::Engine& engine = GetEngine();
    const float shortSide = static_cast<float>(std::min(engine.ScreenWidth(), engine.ScreenHeight()));
    // Exactly PIXELS_PER_POWER at 720, so that replays made there play bit for bit.
    return PIXELS_PER_POWER * (shortSide > 0 ? shortSide / REFERENCE_SHORT_SIDE : 1.0f);
}

float Ball::FullPowerDrag() const { return PixelsPerPower() * kMaxPower; }

// At 18 pixels a unit, a drag of 90 gives a power of 5, and one of 300 gives 13 rather than 16.7.
float Ball::CalculatePower() const { return fb::Clamp(CalculateDistance() / PixelsPerPower(), 0.0f, kMaxPower); }

// Uses the stored _power but reads the direction afresh, so whoever moves the finger must update
// _power before the next redraw.
void Ball::RefreshAim() {
    SetTrajectory(LaunchVelocity(CalculateDirection() * _power));
    PlaceBand();
}

void Ball::PlaceBand() {
    AimBand* band = _aimBand.get();
    const fb::GameObject* self = _transform.get();
    if (!band || !self) return;
    const fb::Vec3 ball = self->Position();
    fb::Vec3 end = ball;
    fb::Vec2 pull = AimPoint() - _panStartPoint;
    const float full = FullPowerDrag();
    if (pull.Length() > full) pull = pull.Normalized() * full;  // the band stretches no further
    if (const fb::Camera* camera = fb::Camera::Main(GetEngine())) {
        // The difference of two converted points turns the pull into a world offset. Adding it to
        // the ball's own position keeps the band on the ball even if it has rolled away from
        // _panStartPoint. Without a camera both ends stay on the ball.
        const fb::Vec3 offset = camera->ScreenToWorld(_panStartPoint + pull) - camera->ScreenToWorld(_panStartPoint);
        end = {ball.x + offset.x, ball.y + offset.y, ball.z};
    }
    band->Show(ball, end, _power / kMaxPower);
}

void Ball::OnPanStarted(fb::PanGesture& sender, const fb::EventArgs&) {
    if (!IsGrounded()) return;
    _padAiming = false;  // the touch takes over
    _padAimFromStick = false;
    _isPanStarted = true;
    if (fb::Camera* camera = fb::Camera::Main(GetEngine())) {
        // The pull is measured from the ball, not from where the finger came down, so a touch
        // beside the ball already has some power. That is why _power is worked out below before
        // the first drawing.
        _panStartPoint = camera->WorldToScreen(Object().Position());
    } else {
        _panStartPoint = sender.StartScreenPosition();
    }
    SetVisible(HandObject, false);
    GameGlobals::PlayerData.ShowHand = false;
    _drawTrajectory = true;
    ShowTrajectory(true);
    _power = CalculatePower();
    RefreshAim();
}

void Ball::OnPanned(fb::PanGesture&, const fb::EventArgs&) {
    // While the gamepad aims, UpdatePadAim() owns _power, and a stray pan must not overwrite it.
    if (!_padAiming) _power = CalculatePower();
}

void Ball::OnPanCompleted(fb::PanGesture&, const fb::EventArgs&) {
    if (_padAiming) return;  // a pan that never started an aim of its own
    _drawTrajectory = false;
    ShowTrajectory(false);
    // Tested again because the ball may have left its ground during the drag. The preview is
    // hidden before this, so it goes away whether or not a launch follows.
    if (!IsGrounded() || !_isPanStarted) return;
    Launch();
}

// Needs the aim still in place, since the direction comes from AimPoint(). An impulse of zero is
// not passed to the body, but the shot is reported all the same.
void Ball::Launch() {
    _isPanStarted = false;
    const fb::Vec2 impulse = CalculateDirection() * _power;
    if (fb::RigidBody2D* body = _ridgidBody2d.get(); body && impulse.LengthSquared() > 0) body->AddImpulse(impulse);
    OnBallFired(fb::EventArgs{});
}

// After every OnUpdate, so that a menu walking the d-pad has claimed it by then.
void Ball::OnAfterUpdate() { UpdatePadAim(); }

// Runs one frame of the gamepad aim: reads the input, begins an aim if none runs and one is
// allowed, then ends it, moves its point, launches or redraws. A frame that begins an aim goes
// straight on, so the first push already moves the point.
void Ball::UpdatePadAim() {
    fb::Engine& engine = GetEngine();
    const fb::InputState& input = engine.Input();
    using fb::PadButton;
    const auto held = [&](PadButton b) { return input.PadHeld(b) && !input.PadClaimedByMenu(b) ? 1.0f : 0.0f; };
    const fb::Vec2 stick = input.LeftStick();
    const fb::Vec2 dpad{held(PadButton::DpadRight) - held(PadButton::DpadLeft),
                        held(PadButton::DpadUp) - held(PadButton::DpadDown)};
    const bool triggerDown = std::max(input.PadAxisValue(fb::PadAxis::LeftTrigger),
                                      input.PadAxisValue(fb::PadAxis::RightTrigger)) > PAD_TRIGGER_PRESS;
    const bool launch = (input.PadPressed(PadButton::A) && !input.PadClaimedByMenu(PadButton::A)) ||
                        (triggerDown && !_padTriggerDown);
    // Stored before any return below, so that a trigger held since before the aim is not taken for
    // a fresh pull once the aim begins.
    _padTriggerDown = triggerDown;

    const bool paused = engine.TimeScale() == 0 || GameGlobals::IsModalOpen();
    const bool touchAiming = _drawTrajectory && !_padAiming;
    if (!_padAiming) {
        const bool wantsAim = stick.LengthSquared() > 0 || dpad.LengthSquared() > 0;
        // After a launch or a cancelled aim, a new aim waits until the stick and the d-pad let go.
        if (!wantsAim) _padWaitsForCentre = false;
        // The wait for the centre is cleared above this test, so letting go counts even while the
        // game is paused or the ball is in flight. A touch aim under way is not interrupted.
        if (!wantsAim || _padWaitsForCentre || paused || touchAiming || !IsActiveAndEnabled() || !IsGrounded()) return;
        BeginPadAim();
    }
    if (paused || input.PadPressed(PadButton::B)) {
        EndPadAim();
        return;
    }
    const float fullDrag = FullPowerDrag();
    if (stick.LengthSquared() > 0) {
        // The stick sets the point outright instead of moving it: half deflection at 720 pixels is
        // 117 pixels, a power of 6.5.
        _padAim = stick * fullDrag;
        _padAimFromStick = true;
    } else if (_padAimFromStick) {
        EndPadAim();  // the stick went back to the centre: the next push aims again
        // Has to follow EndPadAim(), which has just set this flag; the stick is at the centre
        // already, so there is nothing to wait for.
        _padWaitsForCentre = false;
        return;
    }
    if (dpad.LengthSquared() > 0) {
        // Scaled with the screen so that the power grows at the same rate everywhere: from the
        // ball to full power takes 234 / 180 = 1.3 seconds at 720 pixels, and as long at 1080,
        // where the speed is 270.
        _padAim += dpad * (PAD_DPAD_SPEED * (PixelsPerPower() / PIXELS_PER_POWER) * Time().deltaTime);
        _padAimFromStick = false;
    }
    // Limits the length and keeps the direction. CalculatePower() clamps by itself, but a point
    // left to run on would need as long a way back before the power dropped.
    if (_padAim.Length() > fullDrag) _padAim = _padAim.Normalized() * fullDrag;
    _power = CalculatePower();
    // In the air the press is dropped and the aim goes on.
    if (launch && IsGrounded()) {
        _drawTrajectory = false;
        ShowTrajectory(false);
        Launch();  // still aiming: measured from the pad's point
        EndPadAim();
        return;
    }
    RefreshAim();
}

void Ball::BeginPadAim() {
    _padAiming = true;
    _isPanStarted = true;
    _padAimFromStick = false;
    // A new aim starts on the ball with no pull. The point is an offset from _panStartPoint, so
    // power and direction depend on it alone, and a missing camera does not change them.
    _padAim = {};
    if (fb::Camera* camera = fb::Camera::Main(GetEngine())) _panStartPoint = camera->WorldToScreen(Object().Position());
    SetVisible(HandObject, false);
    GameGlobals::PlayerData.ShowHand = false;
    _drawTrajectory = true;
    ShowTrajectory(true);
}

void Ball::EndPadAim() {
    // Must be read before the next line clears it, or the next aim would not wait for the stick
    // and d-pad to let go.
    _padWaitsForCentre = _padAiming;
    _padAiming = false;
    _padAimFromStick = false;
    _isPanStarted = false;
    _drawTrajectory = false;
    ShowTrajectory(false);
}

void Ball::OnPanCancelled(fb::PanGesture&, const fb::EventArgs&) {
    // A drag taken away (touch layer off, ball hidden) is never a release.
    _drawTrajectory = false;
    // With this cleared, a completion arriving after the cancel stops at its test in
    // OnPanCompleted().
    _isPanStarted = false;
    ShowTrajectory(false);
}

void Ball::ShowTrajectory(bool visible) { SetVisible(TrajectoryContainer, visible); }

void Ball::CreateTrajectoryPoints() {
    fb::GameObject* container = TrajectoryContainer.get();
    if (container && TrajectoryPoint) {
        const fb::Vec3 at = Object().Position();
        const float last = static_cast<float>(MAX_TRAJECTORY_POINTS - 1);
        for (int i = 0; i < MAX_TRAJECTORY_POINTS; ++i) {
            fb::GameObject* dot = GetEngine().Instantiate(TrajectoryPoint, at, 0, container);
            // Fewer dots are no trouble for the preview: SetTrajectory() goes by the length of the
            // list.
            if (!dot) break;
            if (auto* sprite = dot->GetComponentInChildren<fb::SpriteRenderer>(true)) {
                const float fade = TrajectoryFade * static_cast<float>(i) / static_cast<float>(MAX_TRAJECTORY_POINTS);
                const float before = sprite->color.a;
                // With a template alpha of 1, a fade of 1 and an opacity of 0.5, dot 0 gets 0.5,
                // dot 15 gets 0.25 and the last about 0.017. The clamp keeps a strong fade from
                // going below 0.
                sprite->color.a = fb::Clamp01((before - fade) * TrajectoryOpacity);
                // The outline fades with the fill, or a faded dot would be a dark ring.
                if (before > 0) sprite->outlineColor.a = fb::Clamp01(sprite->outlineColor.a * sprite->color.a / before);
            }
            // Divided by the last index, so that the last dot takes the whole shrink: 0.4 leaves
            // it at 0.6 of its size. A shrink above 1 stops at 0 instead of mirroring the dot.
            const float size = std::max(0.0f, 1 - TrajectoryShrink * static_cast<float>(i) / last);
            dot->SetLocalScale(dot->LocalScale() * size);
            _trajectory.push_back(dot->Self());
        }
        if (AimBand* band = container->GetComponentInChildren<AimBand>(true)) _aimBand = band->Self<AimBand>();
    }
    ShowTrajectory(false);
}

fb::Vec2 Ball::LaunchVelocity(fb::Vec2 impulse) {
    fb::RigidBody2D* body = _ridgidBody2d.get();
    if (!body) return impulse;
    // The floor under the mass prevents a division by zero. With a mass of 2, full power adds a
    // speed of 6.5.
    return body->Velocity() + impulse / std::max(body->mass.Get(), 1e-6f);
}

void Ball::SetTrajectory(fb::Vec2 velocity) {
    const fb::GameObject* self = _transform.get();
    if (!self) return;
    const fb::Vec3 p = self->Position();
    size_t shown = 0;
    fb::Vec2 lastDot;
    // Takes the next slot, so the caller must first check that one is left. A dot that no longer
    // exists still uses up its slot and counts for the spacing, and the others keep their places.
    const auto place = [&](fb::Vec2 at) {
        fb::GameObject* dot = _trajectory[shown++].get();
        lastDot = at;
        if (!dot) return;
        if (!dot->ActiveSelf()) dot->SetActive(true);
        dot->SetPosition({at.x, at.y, p.z});
    };
    if (!_trajectory.empty()) place(p.xy());
    // Steps by the engine's fixed step, the one the body moves in, so that the dots fall on places
    // the ball will reach.
    FlightPrediction flight(GetEngine(), Time().fixedDeltaTime, _drag, p.xy(), velocity);
    for (int n = 1; n <= TrajectorySteps && shown < _trajectory.size(); ++n) {
        const fb::Vec2 at = flight.Next();
        // Compared with the last dot, not the last step: with steps of 0.3 in a straight line and
        // a spacing of 0.5, step 1 is passed over and step 2, at 0.6, gets a dot.
        if (fb::Distance(at, lastDot) >= TrajectoryDotSpacing) place(at);
    }
    // Dots left over may still be showing from a longer preview in an earlier frame.
    for (size_t i = shown; i < _trajectory.size(); ++i) {
        if (fb::GameObject* dot = _trajectory[i].get(); dot && dot->ActiveSelf()) dot->SetActive(false);
    }
}

// ---- contacts --------------------------------------------------------------------------

void Ball::OnContactBegin(const fb::Contact2D& contact) {
    if (_contactsClosed || !contact.otherObject) return;
    fb::GameObject& other = *contact.otherObject;
    Dangerous* dangerous = InPlayOn<Dangerous>(other);
    Breakable* breakable = InPlayOn<Breakable>(other);
    const float force = contact.relativeSpeed;
    const bool damaged = CheckDangerousCollistion(dangerous);
    // A hit that hurts the ball makes no bounce sound; DamageBall() has its own.
    if (force > kBounceForce && !damaged) GlobalSoundPlayer::PlaySound(_audioSourceGlobal, BounceSound);
    CheckBreakableCollision(breakable, force);
}

void Ball::OnTriggerBegin(fb::Collider2D& other) {
    if (_contactsClosed) return;
    CheckDangerousCollistion(InPlayOn<Dangerous>(other.Object()));
    CheckPortalCollistion(InPlayOn<Portal>(other.Object()));
}

void Ball::OnTriggerStay(fb::Collider2D& other) {
    if (_contactsClosed) return;
    // Asked again during the overlap because the answer depends on the ball's state: a power-up
    // may run out while the ball is still inside the hazard.
    CheckDangerousCollistion(InPlayOn<Dangerous>(other.Object()));
}

// The result says whether the ball was hurt, not whether anything was hit. Killing and hurting are
// separate answers, so one hit can do both.
bool Ball::CheckDangerousCollistion(Dangerous* dangerous) {
    if (!InPlay(dangerous)) return false;
    const HazardHit hit = dangerous->HitBy(_ballState);
    if (hit.killedMonster) {
        // Reported before Kill(), so listeners run while the monster is still in play.
        OnBallMonsterKill(fb::EventArgs{});
        hit.killedMonster->Kill();
    }
    if (!hit.hurtsBall) return false;
    DamageBall();
    return true;
}

void Ball::CheckBreakableCollision(Breakable* breakable, float force) {
    if (!InPlay(breakable) || !breakable->BrokenBy(_ballState, force)) return;
    // Played before the block is destroyed, since the effect is the block's own.
    breakable->PlayBreakEffect();
    GetEngine().Destroy(&breakable->Object());
}

void Ball::CheckPortalCollistion(Portal* portal) {
    if (!InPlay(portal)) return;
    // Closed before the report, so that a contact arriving while the listeners run is ignored.
    _contactsClosed = true;
    OnBallInPortal(fb::EventArgs{});
}

void Ball::DamageBall() {
    if (BallExplosion) {
        // Created without a parent, so that the explosion stays visible when the ball is hidden.
        GetEngine().Instantiate(BallExplosion, Object().Position(), 0);
        GlobalSoundPlayer::PlaySound(_audioSourceGlobal, ExplodeSound);
    }
    // Set before the report: if a listener shows the ball again during the event, OnEnabled()
    // clears the flag and it stays clear.
    _contactsClosed = true;
    OnBallDamaged(fb::EventArgs{});
}

// ---- events ----------------------------------------------------------------------------

void Ball::OnBallFired(const fb::EventArgs& e) {
    // A ball that is hidden or disabled by now reports no shot and makes no sound.
    if (!IsActiveAndEnabled()) return;
    const PowerUp* look = PowerUpGiving(_ballState);
    const fb::ClipRef* own = look ? ClipField(look->shootSound) : nullptr;
    // The state's own shot sound comes first; a state without one, or a name that ClipField() does
    // not know, falls back to ShootSound.
    GlobalSoundPlayer::PlaySound(_audioSourceGlobal, own ? *own : ShootSound);
    BallFired.Raise(*this, e);
}

void Ball::OnBallDamaged(const fb::EventArgs& e) {
    // Comes before the event, so listeners find the ball in its resting state with no time left on
    // the timer. An override that leaves out this base method loses both the reset and the event.
    ActivateStateNormal();
    BallDamaged.Raise(*this, e);
}

void Ball::OnBallMonsterKill(const fb::EventArgs& e) { BallMonsterKill.Raise(*this, e); }

void Ball::OnBallInPortal(const fb::EventArgs& e) {
    ActivateStateNormal();
    BallInPortal.Raise(*this, e);
}

}  // namespace game
