#include "platform/physics/ContactTracker.h"

#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider2D.h"

namespace fb {

bool ContactTracker::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Collider2D* a = ColliderOf(fixtureA);
    const Collider2D* b = ColliderOf(fixtureB);
    if (!a || !b || a == b) return false;
    return project_.LayersCollide(a->Link().layer, b->Link().layer);
}

void ContactTracker::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    bool flipped = b->Link().seq < a->Link().seq;
    if (flipped) std::swap(a, b);
    ContactPair& pair = pairs_[{a->Link().seq, b->Link().seq}];
    if (!pair.a) {
        pair.a = a;
        pair.b = b;
    }
    const bool sensor = fa->IsSensor() || fb->IsSensor();
    if (pair.touching == 0 && !pair.active && !pair.haveBegin) {
        pair.trigger = sensor;
        pair.haveBegin = true;
        if (!sensor) {
            // Velocities here are those of the end of the last step (or of the swept
            // move of this one): the solver has not yet pushed the bodies apart.
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            const int n = contact->GetManifold()->pointCount;
            b2Vec2 p(0, 0);
            for (int i = 0; i < n; ++i) p += wm.points[i];
            if (n > 0) p *= 1.0f / static_cast<float>(n);
            // The bodies' own (centre) velocities: a rolling ball hits as hard as it
            // moves, its spin adds nothing.
            b2Vec2 va = fa->GetBody()->GetLinearVelocity();
            b2Vec2 vb = fb->GetBody()->GetLinearVelocity();
            b2Vec2 rel = vb - va;  // B relative to A, normal from A to B
            b2Vec2 normal = wm.normal;
            if (flipped) {
                rel = -rel;
                normal = -normal;
            }
            pair.point = {p.x, p.y};
            pair.normal = {normal.x, normal.y};
            pair.relativeVelocity = {rel.x, rel.y};
        }
    }
    ++pair.touching;
}

void ContactTracker::EndContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    if (b->Link().seq < a->Link().seq) std::swap(a, b);
    auto it = pairs_.find({a->Link().seq, b->Link().seq});
    if (it != pairs_.end() && it->second.touching > 0) --it->second.touching;
}

}  // namespace fb
