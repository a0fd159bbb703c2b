#pragma once
// A squash on hard hits, for the look only: `squash` (a child holding the ball's look)
// is pressed flat along the hit and springs back, while `spinning` (the look itself)
// keeps turning with the ball so its face shows the spin. The body and its collider
// are never touched.

#include "platform/core/Component.h"
#include "platform/physics/ContactListener.h"

namespace game {

class SquashOnBounce : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::GameObject> squash;
    fb::Ref<fb::GameObject> spinning;
    float radius = 0.5f;         // how far the look's edge is from the centre
    float minSpeed = 2.5f;       // softer hits do not squash
    float speedForFull = 14.0f;  // hits this hard squash by maxSquash
    float maxSquash = 0.3f;
    float duration = 0.22f;      // seconds to spring back

protected:
    void OnContactBegin(const fb::Contact2D& contact) override;
    void OnEnabled() override;
    void OnAfterUpdate() override;

private:
    float _amount = 0;
    float _age = 0;
    fb::Vec2 _normal{0, -1};
};

}  // namespace game
