#pragma once
// The contact and trigger call-ins. A component that wants them implements
// ContactListener next to Component:
//
//   class Ball : public fb::Component, public fb::ContactListener { ... };
//
// The physics world delivers them after each step (never inside Box2D) to the live
// listeners on the objects of the two colliders: OnContactBegin when two solid
// colliders begin to touch, OnTriggerBegin/Stay/End while a collider overlaps a
// trigger (Stay every step, Begin and End once per pair).

#include "platform/base/Math.h"

namespace fb {

class Collider2D;
class GameObject;

// What a contact-begin call-in reports; the pointers are valid during the call-in.
struct Contact2D {
    Collider2D* self = nullptr;        // the receiving object's collider
    Collider2D* other = nullptr;       // the collider it touched
    GameObject* otherObject = nullptr; // the object that carries `other`
    Vec2 point;                        // a contact point, world units
    Vec2 normal;                       // from self towards other
    Vec2 relativeVelocity;             // other's linear velocity minus self's (spin not counted)
    float relativeSpeed = 0;           // |relativeVelocity|
};

class ContactListener {
public:
    virtual void OnContactBegin(const Contact2D& /*contact*/) {}
    virtual void OnTriggerBegin(Collider2D& /*other*/) {}
    virtual void OnTriggerStay(Collider2D& /*other*/) {}
    virtual void OnTriggerEnd(Collider2D& /*other*/) {}

protected:
    ~ContactListener() = default;
};

}  // namespace fb
