#pragma once
// The base of every component. A component belongs to one scene object, has an
// enabled flag and receives the engine's call-ins in the frame order of the engine:
//
//   OnCreate       once, when its object is created (or first becomes active)
//   OnEnabled      whenever it becomes active and enabled; OnDisabled the reverse
//   OnStart        once, before its first frame, after every OnCreate of its scene
//   OnStep         every physics step (fixed 0.02 s of game time)
//   (systems bring call-ins of their own, such as contacts and triggers)
//   OnUpdate       every frame
//   OnAfterUpdate  every frame, after all OnUpdate and due delayed calls
//   OnDestroyed    when its object is destroyed (end of frame) or the scene unloads
//
// Inactive objects and disabled components get no per-frame or per-step call-ins.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeInfo.h"

namespace fb {

class Engine;
class GameObject;
struct GameTime;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    GameObject& Object() const { return *object_; }
    const TypeInfo& Type() const { return *type_; }
    Engine& GetEngine() const;
    const GameTime& Time() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // Destroyed, or to be destroyed at the end of this frame.
    bool IsDestroyed() const { return doomed_ || destroyed_; }
    // What systems check before delivering their own call-ins (contacts, triggers):
    // OnEnabled sent and OnDisabled not, on an active object, nothing destroyed.
    bool IsLive() const;

    // Handle to this component; reads as empty once it is destroyed.
    template <class T = Component>
    Ref<T> Self() {
        return Ref<T>(std::static_pointer_cast<T>(shared_from_this()));
    }
    // For event handlers that should drop out when this component goes.
    std::weak_ptr<const void> Lifetime() const { return weak_from_this(); }

    template <class T>
    T* GetComponent() const;

    // Calls the named operation (declared with Op in the field table) after `delay`
    // seconds of game time, even if the object is inactive by then.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke(std::string_view operation = {});
    bool IsInvoking(std::string_view operation = {}) const;

    // Starts a delayed routine owned by this component.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

protected:
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnStart() {}
    virtual void OnStep() {}
    virtual void OnUpdate() {}
    virtual void OnAfterUpdate() {}
    virtual void OnDestroyed() {}

private:
    friend class GameObject;
    friend class Engine;

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;  // OnEnabled sent, OnDisabled not yet
    bool doomed_ = false;
    bool destroyed_ = false;
};

}  // namespace fb

#include "platform/core/GameObject.h"

template <class T>
T* fb::Component::GetComponent() const {
    return object_->GetComponent<T>();
}
