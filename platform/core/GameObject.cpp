/*
 * Keeps a scene object's placement, its links to parent and children, its active state and its
 * components. Only local placement is stored; world values are worked out by walking up the
 * parents on each call, so a moved ancestor needs no update pass. Active state is cached instead,
 * so a change of flag or parent is pushed down the subtree by RefreshActive, which tells the
 * engine of each switch. While an object is still being built, those refreshes and the engine's
 * notice of a new component are held back.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace fb {

GameObject::GameObject(Engine& engine, std::string name, uint64_t id)
    : engine_(engine), name_(std::move(name)), id_(id) {}

GameObject::~GameObject() = default;

GameObject::Affine GameObject::LocalMatrix() const {
    float r = DegToRad(localRotation_);
    // Most objects never turn: cos and sin of (signed) zero are exactly 1 and that zero.
    float cs = 1, sn = r;
    if (r != 0) {
        cs = std::cos(r);
        sn = std::sin(r);
    }
    return {cs * localScale_.x, sn * localScale_.x, -sn * localScale_.y, cs * localScale_.y,
            localPosition_.xy(), localPosition_.z, localScale_.z};
}

// Starts with the local matrix and puts each ancestor's matrix in front of it, nearest parent
// first. With a parent at (10, 0), turned 90 degrees and scaled by 2, the parent's a, b, c, d are
// 0, 2, -2, 0, so a child at local (1, 0) lands at (10, 2).
GameObject::Affine GameObject::WorldMatrix() const {
    Affine m = LocalMatrix();
    for (const GameObject* p = parent_; p; p = p->parent_) {
        Affine q = p->LocalMatrix();
        Affine r;
        r.a = q.a * m.a + q.c * m.b;
        r.b = q.b * m.a + q.d * m.b;
        r.c = q.a * m.c + q.c * m.d;
        r.d = q.b * m.c + q.d * m.d;
        r.t = {q.a * m.t.x + q.c * m.t.y + q.t.x, q.b * m.t.x + q.d * m.t.y + q.t.y};
        r.z = q.z + q.zScale * m.z;
        r.zScale = q.zScale * m.zScale;
        m = r;
    }
    return m;
}

Vec3 GameObject::Position() const {
    if (!parent_) return localPosition_;
    Affine m = WorldMatrix();
    return {m.t.x, m.t.y, m.z};
}

void GameObject::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    Affine p = parent_->WorldMatrix();
    Vec2 local = parent_->InverseTransformPoint(world.xy());
    // A parent flattened in z has no inverse there, so local z becomes 0 instead of dividing by
    // zero.
    float z = p.zScale != 0 ? (world.z - p.z) / p.zScale : 0.0f;
    localPosition_ = {local.x, local.y, z};
}

float GameObject::Rotation() const {
    float r = localRotation_;
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRotation_;
    return r;
}

// Angles simply add up along the parents and are not wrapped: asking for 90 under a parent at 30
// stores 60, and 350 under 20 reads back as 370.
void GameObject::SetRotation(float degrees) { localRotation_ = degrees - (parent_ ? parent_->Rotation() : 0.0f); }

Vec3 GameObject::LossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = parent_; p; p = p->parent_) {
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    }
    return s;
}

Vec2 GameObject::TransformPoint(Vec2 local) const {
    Affine m = WorldMatrix();
    return {m.a * local.x + m.c * local.y + m.t.x, m.b * local.x + m.d * local.y + m.t.y};
}

void GameObject::TransformPoints(Vec2* points, size_t count) const {
    Affine m = WorldMatrix();
    for (size_t i = 0; i < count; ++i) {
        Vec2 p = points[i];
        points[i] = {m.a * p.x + m.c * p.y + m.t.x, m.b * p.x + m.d * p.y + m.t.y};
    }
}

Vec2 GameObject::TransformVector(Vec2 local) const {
    Affine m = WorldMatrix();
    return {m.a * local.x + m.c * local.y, m.b * local.x + m.d * local.y};
}

// Solves the 2x2 part by its determinant after taking off the translation. A zero scale in x or y
// makes the determinant 0, and a default point is returned.
Vec2 GameObject::InverseTransformPoint(Vec2 world) const {
    Affine m = WorldMatrix();
    float det = m.a * m.d - m.b * m.c;
    if (det == 0) return {};
    Vec2 v = world - m.t;
    return {(m.d * v.x - m.c * v.y) / det, (-m.b * v.x + m.a * v.y) / det};
}

bool GameObject::IsAncestorOf(const GameObject* other) const {
    for (const GameObject* p = other ? other->parent_ : nullptr; p; p = p->parent_) {
        if (p == this) return true;
    }
    return false;
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    // Refusing itself and its own descendants keeps the hierarchy free of cycles, which every walk
    // up the parents relies on to end. A null parent passes and makes this a root.
    if (parent == parent_ || parent == this || IsAncestorOf(parent)) return;
    // World values must be read before the links change, since they are computed through the old
    // parent.
    Vec3 worldPos = Position();
    float worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
        // World scale 6 under a parent scale of 3 gives local 2; under a parent scale of 0 the 6
        // is kept.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    if (!building_) RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* c : children_) {
        if (!c->destroyPending_ && c->name_ == name) return c;
    }
    return nullptr;
}

// Empty parts and "." are skipped, so "a//./b" finds the same as "a/b", and an empty path gives
// this object.
GameObject* GameObject::FindByPath(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            at = at->FindChild(part);
            if (!at) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

GameObject& GameObject::Root() {
    GameObject* at = this;
    while (at->parent_) at = at->parent_;
    return *at;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!building_) RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now) {
            engine_.OnBecameActive(*this);
        } else {
            engine_.OnBecameInactive(*this);
        }
        // A call-in may have switched this object again; that call has handled the subtree.
        if (activeInHierarchy_ != now) return;
    }
    // Walks a copy, because call-ins may reparent objects and change children_; the parent check
    // then skips those that have moved away.
    std::vector<GameObject*> children = children_;
    for (GameObject* c : children) {
        if (c->parent_ == this) c->RefreshActive(activeInHierarchy_);
    }
}

void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (GameObject* c : children_) c->CollectSubtree(out);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    std::shared_ptr<Component> c = type.Create();
    // Attached first, so the component has its object and type before the engine hears of it.
    AttachComponent(c, type);
    if (!building_) engine_.ComponentAttached(*this, *c);
    return c.get();
}

void GameObject::AttachComponent(const std::shared_ptr<Component>& c, const TypeInfo& type) {
    c->object_ = this;
    c->type_ = &type;
    components_.push_back(c);
    // Both counters must move with the list: one tells caches of this object's components to look
    // again, the other does so for engine-wide lists.
    ++componentChanges_;
    engine_.ComponentsChanged();
}

}  // namespace fb
