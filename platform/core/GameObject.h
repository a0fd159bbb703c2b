#pragma once
// A scene object: a name, a placement (position, rotation about z in degrees, scale)
// under an optional parent, an own-active flag, a physics layer and components.
// Objects are created and owned by the Engine; hold them through Ref<GameObject>.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Ref.h"

namespace fb {

class Component;
class Engine;
class TypeInfo;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Engine& engine, std::string name, uint64_t id);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    uint64_t Id() const { return id_; }  // creation order
    Engine& GetEngine() const { return engine_; }
    Ref<GameObject> Self() { return Ref<GameObject>(shared_from_this()); }

    // Hierarchy.
    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    // keepWorld: keep the world placement (true) or the local one (false).
    void SetParent(GameObject* parent, bool keepWorld = true);
    GameObject* FindChild(std::string_view name) const;   // direct child, active or not
    GameObject* FindByPath(std::string_view path) const;  // "a/b/c" below this object
    std::string Path() const;                             // names from the root, joined by '/'
    GameObject& Root();
    bool IsAncestorOf(const GameObject* other) const;

    // Placement.
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    float Rotation() const;
    void SetRotation(float degrees);
    Vec3 LossyScale() const;
    Vec2 TransformPoint(Vec2 local) const;
    // TransformPoint for `count` points in place, the placement worked out once.
    void TransformPoints(Vec2* points, size_t count) const;
    Vec2 InverseTransformPoint(Vec2 world) const;
    Vec2 TransformVector(Vec2 local) const;  // direction and scale, no translation

    // Activity.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool IsDestroyed() const { return destroyPending_; }

    // Components.
    template <class T>
    T* AddComponent();
    Component* AddComponent(const TypeInfo& type);
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }
    // Counts additions to this object's components and their marks for destruction, so that
    // what caches its components knows when to look again (without a scan per mark anywhere).
    uint64_t ComponentChanges() const { return componentChanges_; }
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::shared_ptr<T> GetComponentShared() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetRef() const {
        return Ref<T>(GetComponentShared<T>());
    }

private:
    friend class Engine;
    struct Affine {
        float a, b, c, d;  // column-major 2x2: x' = a*x + c*y, y' = b*x + d*y
        Vec2 t;
        float z, zScale;
    };
    Affine WorldMatrix() const;
    Affine LocalMatrix() const;
    void AttachComponent(const std::shared_ptr<Component>& c, const TypeInfo& type);
    void RefreshActive(bool parentActive);
    void CollectSubtree(std::vector<GameObject*>& out);

    Engine& engine_;
    std::string name_;
    uint64_t id_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when the engine activates it
    bool building_ = true;            // being loaded: no call-ins yet
    bool destroyPending_ = false;
    bool surviveSceneChange_ = false;
    int layer_ = 0;
    std::vector<std::shared_ptr<Component>> components_;
    uint64_t componentChanges_ = 0;
};

}  // namespace fb

#include "platform/core/Component.h"
#include "platform/core/CachedDynamicCast.h"

namespace fb {

template <class T>
T* GameObject::AddComponent() {
    return static_cast<T*>(AddComponent(T::StaticType()));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->IsDestroyed()) continue;
        if (auto* p = CachedDynamicCast<T>(c.get())) return p;
    }
    return nullptr;
}

template <class T>
std::shared_ptr<T> GameObject::GetComponentShared() const {
    for (const auto& c : components_) {
        if (c->IsDestroyed()) continue;
        if (auto* p = CachedDynamicCast<T>(c.get())) return std::shared_ptr<T>(c, p);
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->IsDestroyed()) continue;
        if (auto* p = CachedDynamicCast<T>(c.get())) out.push_back(p);
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !building_) return nullptr;
    if (T* p = GetComponent<T>()) return p;
    for (GameObject* child : children_) {
        if (T* p = child->GetComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && !building_) return out;
    for (T* p : GetComponents<T>()) out.push_back(p);
    for (GameObject* child : children_) {
        for (T* p : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(p);
    }
    return out;
}

template <class C>
template <class T>
std::shared_ptr<Component> TypeInfo::Builder<C>::FindShared(GameObject& o) {
    return o.GetComponentShared<T>();
}

}  // namespace fb
