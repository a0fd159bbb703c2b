/*
 * Shifts an object with the pointer. OnStart stores the starting position, and every OnUpdate
 * places the object relative to it.
 */
#include "game/level/CameraMove.h"

#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& CameraMove::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<CameraMove>("CameraMove").Private("startPos", &CameraMove::startPos);
    return type;
}

void CameraMove::OnStart() { startPos = Object().Position(); }

void CameraMove::OnUpdate() {
    fb::Engine& engine = GetEngine();
    const fb::Vec2 pointer = engine.Input().PointerPosition();
    const fb::Vec2 centre{static_cast<float>(engine.ScreenWidth() / 2), static_cast<float>(engine.ScreenHeight() / 2)};
    const fb::Vec2 drift = (pointer - centre) * 0.01f;
    // Adding to startPos rather than the current position keeps the drift from piling up frame
    // after frame; depth stays unchanged.
    Object().SetPosition({startPos.x + drift.x, startPos.y + drift.y, startPos.z});
}

}  // namespace game
