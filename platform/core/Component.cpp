/*
 * Passes a component's requests to the engine, reached through object_, which must be set before
 * any of these calls.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"

namespace fb {

Engine& Component::GetEngine() const { return object_->GetEngine(); }
const GameTime& Component::Time() const { return GetEngine().Time(); }

void Component::SetEnabled(bool enabled) { GetEngine().SetComponentEnabled(*this, enabled); }

bool Component::IsActiveAndEnabled() const {
    // Reads the enabled flag, not live_, so it can already be true before OnEnabled has been sent;
    // IsLive asks whether the call-in went out and also turns false as soon as Destroy is called.
    return enabled_ && !destroyed_ && object_->ActiveInHierarchy() && !object_->IsDestroyed();
}

bool Component::IsLive() const {
    return live_ && !IsDestroyed() && object_->ActiveInHierarchy() && !object_->IsDestroyed();
}

void Component::Invoke(std::string_view operation, float delay) { GetEngine().Invoke(*this, operation, delay); }
void Component::CancelInvoke(std::string_view operation) { GetEngine().CancelInvoke(*this, operation); }
bool Component::IsInvoking(std::string_view operation) const { return GetEngine().IsInvoking(*this, operation); }
void Component::StartRoutine(Routine routine) { GetEngine().StartRoutine(*this, std::move(routine)); }
void Component::StopAllRoutines() { GetEngine().StopRoutines(*this); }

}  // namespace fb
