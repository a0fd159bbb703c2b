#pragma once
// Plays the states of an animation file (content/animations/NAME.json, see
// AnimationController.h) on its object: position offsets, scale and rotation on
// the object's transform (or on an AnimationTransformTarget component, such as a
// UI rectangle), colour and alpha on the object's AnimationTarget components
// (its renderers). Bool parameters choose states through the file's transitions;
// Play starts a state by name from a normalised time; events call a named
// operation on every component of the object that declares it.
//
// Position and rotation are applied as changes since the last frame, so other
// code may move the object meanwhile; scale multiplies the scale the object had
// when the animator first touched it. Time is scaled game time (frozen while
// paused) unless `unscaledTime` is set.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/AnimationController.h"
#include "platform/core/Component.h"

namespace fb {

class AnimationTarget;
class AnimationTransformTarget;

class Animator : public Component {
public:
    static const TypeInfo& StaticType();

    std::string controller;     // the file's name, without folder and extension
    bool unscaledTime = false;
    float speed = 1.0f;

    // Starts `state` at `normalizedTime` (0: its start, 1: its end, clamped).
    // False (and a log line) when there is no such state.
    bool Play(const std::string& state, float normalizedTime = 0);
    bool HasState(const std::string& state);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    const std::string& CurrentState() const { return _state; }
    float StateTime() const { return _time; }
    float NormalizedTime() const;
    // A one-shot state that has reached its end.
    bool IsFinished() const { return _finished; }

    // Moves the current state on by `seconds` (the frame does this with its clock).
    void Advance(float seconds);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    bool EnsureLoaded();
    void Enter(const AnimationState& state, float time);
    void ApplyPose();
    void FindTargets();
    void FireEvents(float from, float to, bool includeFrom);
    void Call(const std::string& operation);
    void CheckTransitions();

    std::shared_ptr<const AnimationController> controller_;
    const AnimationState* current_ = nullptr;
    std::optional<std::string> failedName_;
    std::vector<std::pair<std::string, bool>> bools_;
    Vec2 appliedOffset_{};
    float appliedRotation_ = 0;
    bool haveRestScale_ = false;
    Vec3 restScale_{1, 1, 1};
    // The components the pose and colours go to, found again only when the object's
    // components, or which of them are on their way out, changed.
    AnimationTransformTarget* poseTarget_ = nullptr;
    std::vector<AnimationTarget*> colourTargets_;
    uint64_t targetsChanges_ = 0;
    bool targetsKnown_ = false;
    std::vector<std::string> reportedOps_;

    std::string _state;
    float _time = 0;
    bool _finished = false;
    std::vector<std::string> _trueBools;
};

}  // namespace fb
