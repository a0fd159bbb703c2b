#pragma once
// Keeps its object level while its parent turns (flames that rise, a hint hand that
// does not spin with the ball). Only the look: nothing here touches physics.

#include "platform/core/Component.h"

namespace game {

class KeepUpright : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

protected:
    void OnEnabled() override;
    void OnAfterUpdate() override;
};

}  // namespace game
