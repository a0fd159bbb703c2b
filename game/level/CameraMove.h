#pragma once
// Makes its object drift with the pointer: one world unit for every 100 pixels the
// pointer is away from the screen's centre, resting where it started when the
// pointer is at the centre (the whole-pixel half of the screen's size).

#include "platform/core/Component.h"

namespace game {

class CameraMove : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    fb::Vec3 startPos;
};

}  // namespace game
