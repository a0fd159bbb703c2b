#pragma once
// How systems deliver the call-ins that belong to them (contacts, triggers) to a
// component; skipped for components that are not live (inactive or disabled).

#include "platform/core/Component.h"

namespace fb {

class CallIns {
public:
    static bool Live(const Component& c) {
        return c.live_ && !c.IsDestroyed() && c.object_->ActiveInHierarchy() && !c.object_->IsDestroyed();
    }
    static void ContactBegin(Component& c, const Contact2D& contact) {
        if (Live(c)) c.OnContactBegin(contact);
    }
    static void TriggerBegin(Component& c, Collider2D& other) {
        if (Live(c)) c.OnTriggerBegin(other);
    }
    static void TriggerStay(Component& c, Collider2D& other) {
        if (Live(c)) c.OnTriggerStay(other);
    }
    static void TriggerEnd(Component& c, Collider2D& other) {
        if (Live(c)) c.OnTriggerEnd(other);
    }
};

}  // namespace fb
