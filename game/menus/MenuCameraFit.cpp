/*
 * Compares the screen size with the last fitted one on every update and recomputes the camera size
 * through SizeFor when they differ.
 */
#include "game/menus/MenuCameraFit.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& MenuCameraFit::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<MenuCameraFit>("MenuCameraFit")
                                         .Field("Area", &MenuCameraFit::Area)
                                         .Field("MinSize", &MenuCameraFit::MinSize)
                                         .Private("_fittedWidth", &MenuCameraFit::_fittedWidth)
                                         .Private("_fittedHeight", &MenuCameraFit::_fittedHeight);
    return type;
}

float MenuCameraFit::SizeFor(int screenWidth, int screenHeight) const {
    // Guards the divisions below against a screen without width or height.
    if (screenWidth <= 0 || screenHeight <= 0) return MinSize;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // Camera size is half the visible height, so the width needed is divided by the aspect. For a
    // 17 by 10 area, 1600x900 needs 4.78 for the width and gets 5; 900x1600 gets 8.5 / 0.5625,
    // about 15.1.
    return std::max({MinSize, Area.y / 2, Area.x / 2 / aspect});
}

void MenuCameraFit::OnUpdate() {
    if (GetEngine().ScreenWidth() != _fittedWidth || GetEngine().ScreenHeight() != _fittedHeight) Fit();
}

void MenuCameraFit::Fit() {
    // Stored before the camera look-up, so an object without a camera does not retry on every
    // update.
    _fittedWidth = GetEngine().ScreenWidth();
    _fittedHeight = GetEngine().ScreenHeight();
    if (fb::Camera* camera = GetComponent<fb::Camera>()) {
        camera->size = SizeFor(GetEngine().ScreenWidth(), GetEngine().ScreenHeight());
    }
}

}  // namespace game
