/*
 * Plays one state of an animation file at a time on an object. The file is loaded by name on first
 * need; then each frame moves the state's clock on, samples its tracks into pose and colours,
 * calls the operations of the events passed and lets the transitions choose another state. Enter
 * is the one way into a state, whether from start-up, Play or a transition. An event may call back
 * and play another state, so callers compare current_ with the state they began with.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <set>

#include "platform/anim/AnimationTarget.h"
#include "platform/core/CachedDynamicCast.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"

namespace fb {

const TypeInfo& Animator::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Animator>("Animator")
                                     .Field("controller", &Animator::controller)
                                     .Field("unscaledTime", &Animator::unscaledTime)
                                     .Field("speed", &Animator::speed)
                                     .Private("_state", &Animator::_state)
                                     .Private("_time", &Animator::_time)
                                     .Private("_finished", &Animator::_finished)
                                     .Private("_trueBools", &Animator::_trueBools);
    return type;
}

// Reads a file only when `controller` names another one than the one held. A failed name is
// remembered, so later calls return false without trying the file again until the name changes.
bool Animator::EnsureLoaded() {
    if (controller_ && controller_->name == controller) return true;
    if (failedName_ && *failedName_ == controller) return false;
    std::string error;
    std::shared_ptr<const AnimationController> loaded;
    if (controller.empty()) {
        error = "no controller named";
    } else {
        loaded = AnimationController::Load(GetEngine().Config().contentDir, controller, error);
    }
    if (!loaded) {
        failedName_ = controller;
        // Animation files are checked at start-up; one that still fails only stills this animator,
        // and is said once however many animators name it.
        static std::set<std::string> said;
        const std::string folder = AnimationController::MissingFolder(GetEngine().Config().contentDir);
        if (said.insert(folder.empty() ? error : folder).second) {
            Log::Line("Animator on '" + Object().Path() + "': " + error + " (not animated)");
        }
        return false;
    }
    controller_ = std::move(loaded);
    // The pointer leads into the states of the controller just replaced, so it must not outlive
    // it; OnStart or Play has to enter a state again.
    current_ = nullptr;
    // Parameters set before the file was read keep their values.
    for (const auto& [key, value] : controller_->parameters) {
        const std::string& name = key;  // clang 14 cannot capture a structured binding
        bool known = std::any_of(bools_.begin(), bools_.end(), [&](const auto& b) { return b.first == name; });
        if (!known) bools_.push_back({name, value});
    }
    _trueBools.clear();
    for (const auto& [name, value] : bools_) {
        if (value) _trueBools.push_back(name);
    }
    return true;
}

// Objects made in code get their controller after AddComponent; scene objects before.
void Animator::OnCreate() {
    if (!controller.empty()) EnsureLoaded();
}

// Enters the default state, then lets the transitions act at once: a parameter set before start-up
// can lead on to another state right here. A default state that Find does not know leaves current_
// null, and OnUpdate then does nothing.
void Animator::OnStart() {
    if (!EnsureLoaded() || current_) return;  // a state played before start-up stands
    if (const AnimationState* s = controller_->Find(controller_->defaultState)) Enter(*s, 0);
    CheckTransitions();
}

void Animator::OnUpdate() {
    if (!current_) return;
    Advance((unscaledTime ? Time().unscaledDeltaTime : Time().deltaTime) * speed);
}

bool Animator::HasState(const std::string& state) { return EnsureLoaded() && controller_->Find(state); }

bool Animator::Play(const std::string& state, float normalizedTime) {
    if (!EnsureLoaded()) return false;
    const AnimationState* s = controller_->Find(state);
    if (!s) {
        Log::Line("Animator on '" + Object().Path() + "': no state '" + state + "' in animation '" + controller + "'");
        return false;
    }
    Enter(*s, Clamp01(normalizedTime) * s->duration);
    return true;
}

// A name not yet known is added, which lets a value be set before the file is loaded. The
// transitions react at the next Advance, not here, so several parameters can be set together
// first.
void Animator::SetBool(const std::string& name, bool value) {
    auto it = std::find_if(bools_.begin(), bools_.end(), [&](const auto& b) { return b.first == name; });
    if (it == bools_.end()) {
        bools_.push_back({name, value});
    } else {
        it->second = value;
    }
    _trueBools.clear();
    for (const auto& [n, v] : bools_) {
        if (v) _trueBools.push_back(n);
    }
}

bool Animator::GetBool(const std::string& name) const {
    for (const auto& [n, v] : bools_) {
        if (n == name) return v;
    }
    if (controller_) {
        auto it = controller_->parameters.find(name);
        if (it != controller_->parameters.end()) return it->second;
    }
    return false;
}

float Animator::NormalizedTime() const {
    if (!current_) return 0;
    return current_->duration > 0 ? _time / current_->duration : 1.0f;
}

void Animator::Enter(const AnimationState& state, float time) {
    current_ = &state;
    _state = state.name;
    _time = std::clamp(time, 0.0f, state.duration);
    _finished = false;
    ApplyPose();
    // Events at the very point the state starts from happen on entry.
    FireEvents(_time, _time, true);
    if (!state.loop && _time >= state.duration) _finished = true;
}

void Animator::Advance(float seconds) {
    // With no time to spend, as while paused or at speed 0, the state stands still but a changed
    // parameter can still switch it; a negative step is treated alike.
    if (!current_ || seconds <= 0) {
        if (current_) CheckTransitions();
        return;
    }
    const AnimationState* state = current_;
    float from = _time;
    if (state->loop) {
        // With a 1 s lap, 0.8 plus 0.5 gives 1.3: the events in (0.8, 1] fire, then `to` becomes
        // 0.3 and `from` 0 for the rest. A step of 2.7 gives 3.5, then 2.5, which fmod cuts to
        // 0.5, so the laps between fire nothing. Landing exactly on the end does not wrap yet.
        float to = from + seconds;
        // One lap at most per call is plenty at frame rates; longer steps skip laps.
        while (to > state->duration && current_ == state) {
            FireEvents(from, state->duration, false);
            to -= state->duration;
            from = 0;
            if (to > state->duration) to = std::fmod(to, state->duration);
        }
        if (current_ != state) return;  // an event played another state
        _time = to;
        ApplyPose();
        FireEvents(from, to, false);
    } else if (!_finished) {
        float to = std::min(from + seconds, state->duration);
        _time = to;
        ApplyPose();
        // Set before the events, so that an operation called at the end already sees IsFinished as
        // true.
        if (to >= state->duration) _finished = true;
        FireEvents(from, to, false);
    }
    if (current_ == state) CheckTransitions();
}

void Animator::FireEvents(float from, float to, bool includeFrom) {
    const AnimationState* state = current_;
    for (const AnimationEvent& e : state->events) {
        // Apart from entry, the range leaves out its start and takes in its end: steps from 0.5 to
        // 0.6 and from 0.6 to 0.7 call an event at 0.6 once, in the first.
        bool due = includeFrom ? e.time == from : (e.time > from && e.time <= to);
        if (!due) continue;
        Call(e.operation);
        if (current_ != state) return;
    }
}

void Animator::Call(const std::string& operation) {
    // Hold the components: an operation may destroy the object or add components.
    std::vector<std::shared_ptr<Component>> components = Object().Components();
    bool found = false;
    for (const auto& c : components) {
        if (c->IsDestroyed()) continue;
        if (const OperationInfo* op = c->Type().FindOperation(operation)) {
            found = true;
            op->call(*c);
        }
    }
    if (!found && std::find(reportedOps_.begin(), reportedOps_.end(), operation) == reportedOps_.end()) {
        reportedOps_.push_back(operation);
        Log::Line("Animator on '" + Object().Path() + "': no component has the operation '" + operation + "'");
    }
}

// Makes at most one change a call, so a chain of states takes a call for each link. A transition
// to the current state is passed over, which keeps an any-state rule from restarting it every
// frame. An empty `when` list fits, and a looping state never satisfies atEnd.
void Animator::CheckTransitions() {
    if (!controller_ || !current_) return;
    for (const AnimationTransition& t : controller_->transitions) {
        if (t.to == current_->name) continue;
        if (!t.from.empty() && t.from != current_->name) continue;
        if (t.atEnd && (current_->loop || !_finished)) continue;
        bool fits = std::all_of(t.when.begin(), t.when.end(),
                                [&](const auto& cond) { return GetBool(cond.first) == cond.second; });
        if (!fits) continue;
        if (const AnimationState* s = controller_->Find(t.to)) Enter(*s, 0);
        return;
    }
}

void Animator::ApplyPose() {
    const AnimationState& s = *current_;
    GameObject& o = Object();
    bool moves = !s.position.Empty(), turns = !s.rotation.Empty(), scales = !s.scale.Empty();
    // A state without a position or rotation track keeps the last applied value, so the next state
    // that has one still measures from the same rest place.
    Vec2 offset = moves ? s.position.Sample(_time) : appliedOffset_;
    float rotation = turns ? s.rotation.Sample(_time) : appliedRotation_;
    Vec2 scale = scales ? s.scale.Sample(_time) : Vec2{1, 1};

    const bool colours = !s.color.Empty() || !s.alpha.Empty();
    FindTargets();
    AnimationTransformTarget* poseTarget = poseTarget_;
    if (poseTarget) {
        if (moves || turns || scales) poseTarget->SetAnimatedPose(offset, scale, rotation);
    } else {
        if (moves) {
            Vec3 p = o.LocalPosition();
            // Only the difference moves the object: going from offset 1 to 1.5 adds 0.5, whatever
            // other code did to the position since.
            Vec2 d = offset - appliedOffset_;
            o.SetLocalPosition({p.x + d.x, p.y + d.y, p.z});
        }
        if (turns) o.SetLocalRotation(o.LocalRotation() + rotation - appliedRotation_);
        if (scales) {
            // Taken once, before the first scale is written. Later factors multiply this and not
            // the current scale: a rest of 2 under 1.2 gives 2.4, and a following factor of 1
            // gives 2 again.
            if (!haveRestScale_) {
                restScale_ = o.LocalScale();
                haveRestScale_ = true;
            }
            o.SetLocalScale({restScale_.x * scale.x, restScale_.y * scale.y, restScale_.z});
        }
    }
    appliedOffset_ = offset;
    appliedRotation_ = rotation;
    if (colours) {
        for (AnimationTarget* t : colourTargets_) {
            // Without a colour track the target's own colour is kept, so an alpha track changes
            // its alpha alone; with both, the alpha track wins.
            Color c = s.color.Empty() ? t->AnimatedColor() : s.color.Sample(_time);
            if (!s.alpha.Empty()) c.a = s.alpha.Sample(_time);
            t->SetAnimatedColor(c);
        }
    }
}

// The first live pose target and every live colour target among the object's components.
// Components are only ever appended, or erased once destroyed, so their count and the last
// one tell a change; which are on their way out changes only with a destroy mark.
void Animator::FindTargets() {
    // Only the object's own count is read: the component list is not touched while it holds.
    const uint64_t changes = Object().ComponentChanges();
    // The flag tells the first call from a count that equals the initial 0. The raw pointers hold
    // only for the count they were found under, so ApplyPose calls this before using them.
    if (targetsKnown_ && targetsChanges_ == changes) return;
    const auto& components = Object().Components();
    poseTarget_ = nullptr;
    colourTargets_.clear();
    for (const auto& c : components) {
        if (c->IsDestroyed()) continue;
        if (!poseTarget_) poseTarget_ = CachedDynamicCast<AnimationTransformTarget>(c.get());
        if (auto* t = CachedDynamicCast<AnimationTarget>(c.get())) colourTargets_.push_back(t);
    }
    targetsChanges_ = changes;
    targetsKnown_ = true;
}

}  // namespace fb
