#pragma once
// What a contact-begin call-in reports. Filled by the physics system after each
// step; the pointers are valid for the duration of the call-in.

#include "platform/base/Math.h"

namespace fb {

class Collider2D;
class GameObject;

struct Contact2D {
    Collider2D* self = nullptr;        // the receiving object's collider
    Collider2D* other = nullptr;       // the collider it touched
    GameObject* otherObject = nullptr; // the object that carries `other`
    Vec2 point;                        // a contact point, world units
    Vec2 normal;                       // from self towards other
    Vec2 relativeVelocity;             // other's velocity minus self's, at the contact
    float relativeSpeed = 0;           // |relativeVelocity|
};

}  // namespace fb
