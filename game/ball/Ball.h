#pragma once
// The player's ball: power-up states with their timers, effects and loop sounds;
// aiming by a drag on its touch area with a dotted preview of the flight, and the
// launch; aiming by the gamepad (below); the grounded test; contacts with hazards, monsters, breakables and the
// portal; and the four events the level manager listens to. Once the grounded test counts
// the ball as still (slower than 0.1 for 0.5 s) while it touches something solid, it is
// put to rest (RigidBody2D::Rest): it stays put instead of creeping down a gentle slope.
//
// What the ball object carries (content/templates/Ball.json): a dynamic RigidBody2D
// (gravity scale 1, so the preview matches the flight), a collider, a
// renderer on it or below it (its bounds give the half-height), an AudioSource (loop
// sounds), a hidden child for each power-up's effect (named in game/globals/PowerUps.h:
// "Fireball", "Spikeball", "Electricball"), and a PanGesture on it or below it (the
// child "TouchController" with the touch trigger).
//
// Power follows the drag's length in screen pixels (never the zoom), PIXELS_PER_POWER for
// each unit on a screen whose short side is REFERENCE_SHORT_SIDE and in proportion on
// others: full power is 234 pixels at 1280x720 and 13/40 of the short side anywhere, a
// drag that fits the window, or a thumb on a phone.
//
// The preview: dot 0 on the ball, then a dot at each fixed step of the predicted flight
// (up to TrajectorySteps steps) that lies at least TrajectoryDotSpacing from the last dot,
// until the dots run out; unused dots hide. Every dot is a place the ball really passes
// (until it touches something).
// With the defaults (spacing 0, 29 steps) dot i is step i. Dot i's alpha is the template's
// alpha a as (a - TrajectoryFade * i / 30) * TrajectoryOpacity, its outline fading alike,
// and it shrinks by TrajectoryShrink * i / 29. An AimBand under TrajectoryContainer
// shows the pull from the ball to the finger and the power in its colour.
//
// The gamepad aims as a drag would, from the resting ball: the left stick is the finger,
// pulled away from where the ball should fly, full deflection a full-power drag; the
// d-pad moves that finger at PAD_DPAD_SPEED pixels a second (at 720 pixels, in
// proportion elsewhere).
// A or a trigger launches with the drag's power rule. Letting the stick go back to the
// centre ends a stick aim (a d-pad aim stays); B, a pause, or a touch aim ends it too.
// After a launch or an ended aim the next one waits until the stick and d-pad let go.
// While a menu walks the d-pad (InputState::ClaimPadForMenu) the ball leaves it alone.
//
// Contacts: hazards and breakables say what a hit by a ball in its state does; the
// ball asks and acts on the answer. Doors and teleport points act on the ball as a
// PlayerBall and never name it. The damage and portal reports end the ball's interest
// in contacts and overlaps until it is shown again (the level manager hides it at
// once); a killed monster or a broken block (destroyed or deactivated) is never
// handled twice.

#include <vector>

#include "game/globals/BallStateTypes.h"
#include "game/objects/PlayerBall.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/physics/ContactListener.h"

namespace fb {
class AudioSource;
class PanGesture;
class RigidBody2D;
}  // namespace fb

namespace game {

class AimBand;
class Breakable;
class Dangerous;
class Portal;

class Ball : public fb::Component, public fb::ContactListener, public PlayerBall {
public:
    static const fb::TypeInfo& StaticType();

    using BallStateTypes = game::BallStateTypes;

    static constexpr float GROUND_DISTANCE_MARGIN = 3.0f;
    static constexpr int MAX_TRAJECTORY_POINTS = 30;
    static constexpr float PIXELS_PER_POWER = 18.0f;  // on a screen whose short side is 720
    static constexpr float MAX_POWER = 13.0f;
    static constexpr float REFERENCE_SHORT_SIDE = 720.0f;
    static constexpr float PAD_DPAD_SPEED = 180.0f;
    static constexpr float PAD_TRIGGER_PRESS = 0.5f;  // a trigger pulled past this launches

    fb::Ref<fb::GameObject> TrajectoryContainer;
    fb::TemplateRef TrajectoryPoint;
    fb::TemplateRef BallExplosion;
    fb::TemplateRef CheckPointObject;
    fb::Ref<fb::GameObject> HandObject;
    fb::ClipRef ShootSound;
    fb::ClipRef BounceSound;
    fb::ClipRef ExplodeSound;
    fb::ClipRef ElectricSound;
    fb::ClipRef FireShootSound;
    fb::ClipRef FireSound;
    float StateDurationIncrease = 10;
    BallStateTypes DefaultNormalState = BallStateTypes::Normal;
    float TrajectoryDotSpacing = 0;                    // world units; 0: a dot every step
    int TrajectorySteps = MAX_TRAJECTORY_POINTS - 1;  // how far the preview looks ahead
    float TrajectoryFade = 1;
    float TrajectoryOpacity = 0.5f;
    float TrajectoryShrink = 0;

    // Raised with the ball as sender and empty arguments.
    fb::Event<Ball> BallFired;
    fb::Event<Ball> BallDamaged;
    fb::Event<Ball> BallInPortal;
    fb::Event<Ball> BallMonsterKill;

    // A short ray down hits "TerrainLayer", or the ball has been nearly still for 0.5 s.
    bool IsGrounded();
    BallStateTypes BallState() const override { return _ballState; }
    // Seconds left of the running power-up; -1 when no timer runs.
    float ReminingTime() const { return _reminingTime; }
    // Screen pixels of drag per unit of power on this screen, and the drag that gives full power.
    float PixelsPerPower() const;
    float FullPowerDrag() const;

    void ActivateStateFireball();
    void ActivateStateSpikeball();
    void ActivateStateElectricball();
    // What buying the power-up that gives `state` does: starts it, or lengthens it when it runs.
    void ActivatePowerUp(BallStateTypes state);
    // Back to the resting state (DefaultNormalState), without a timer.
    void ActivateStateNormal();
    // Shows or hides the flames, only while the ball is in the Fire state.
    void SetActiveFireballEffect(bool active) override;
    // The explosion (when BallExplosion is set) and the damage report.
    void DamageBall();

protected:
    virtual void OnBallFired(const fb::EventArgs& e);
    virtual void OnBallDamaged(const fb::EventArgs& e);
    virtual void OnBallMonsterKill(const fb::EventArgs& e);
    virtual void OnBallInPortal(const fb::EventArgs& e);

    void OnCreate() override;
    void OnEnabled() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnAfterUpdate() override;
    void OnStep() override;
    void OnContactBegin(const fb::Contact2D& contact) override;
    void OnTriggerBegin(fb::Collider2D& other) override;
    void OnTriggerStay(fb::Collider2D& other) override;

private:
    void ActivateState(BallStateTypes state);
    void ResetStates();
    void UpdateStateTimer();
    // The effect child shown in `state` (empty for a state without one).
    fb::Ref<fb::GameObject> EffectOf(BallStateTypes state) const;
    // The clip field of this ball that the power-up table names; null for "" or no such clip.
    const fb::ClipRef* ClipField(const char* name) const;

    void OnPanStarted(fb::PanGesture& sender, const fb::EventArgs& e);
    void OnPanned(fb::PanGesture& sender, const fb::EventArgs& e);
    void OnPanCompleted(fb::PanGesture& sender, const fb::EventArgs& e);
    void OnPanCancelled(fb::PanGesture& sender, const fb::EventArgs& e);
    // The finger of the aim: the touch, or the gamepad's point next to the ball.
    fb::Vec2 AimPoint() const;
    void Launch();
    void UpdatePadAim();
    void BeginPadAim();
    void EndPadAim();
    float CalculateDistance() const;
    fb::Vec2 CalculateDirection() const;
    float CalculatePower() const;
    // The dots and the band for the aim as it stands.
    void RefreshAim();
    void PlaceBand();
    // The velocity a launch with this impulse gives: the current one plus the
    // impulse over the mass (the ball may still be rolling while it is aimed).
    fb::Vec2 LaunchVelocity(fb::Vec2 impulse);
    void SetTrajectory(fb::Vec2 velocity);
    void CreateTrajectoryPoints();
    void ShowTrajectory(bool visible);
    float MeasureHalfHeight();

    bool CheckDangerousCollistion(Dangerous* dangerous);
    void CheckBreakableCollision(Breakable* breakable, float force);
    void CheckPortalCollistion(Portal* portal);

    fb::Ref<fb::RigidBody2D> _ridgidBody2d;
    fb::Ref<fb::PanGesture> _panGesture;
    fb::Ref<fb::GameObject> _transform;
    float _distanceToGround = 0;
    float _power = 0;
    std::vector<fb::Ref<fb::GameObject>> _trajectory;
    fb::Ref<AimBand> _aimBand;
    bool _drawTrajectory = false;
    float _drag = 0;
    fb::Vec2 _panStartPoint;
    fb::Ref<fb::AudioSource> _audioSourceGlobal;
    fb::Ref<fb::AudioSource> _audioSourceLocal;
    BallStateTypes _ballState = BallStateTypes::Normal;
    float _stateActivationTime = -1;
    float _stateDuration = 0;
    float _reminingTime = -1;
    float _lowVelocityTime = 0;
    bool _isPanStarted = false;
    bool _padAiming = false;
    bool _padAimFromStick = false;  // the stick set the aim last: back at the centre ends it
    fb::Vec2 _padAim;               // the gamepad's finger, pixels from _panStartPoint
    bool _padTriggerDown = false;
    bool _padWaitsForCentre = false;
    // Each power-up state's effect child, by the state's number (PowerUps.h names them).
    std::vector<fb::Ref<fb::GameObject>> _stateEffects;
    // Set by the damage and portal reports; cleared when the ball is shown again.
    bool _contactsClosed = false;
};

}  // namespace game
