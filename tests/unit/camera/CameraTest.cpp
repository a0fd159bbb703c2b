// The orthographic camera's projections at several window sizes and aspects.

#include <gtest/gtest.h>

#include <memory>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

// The expected values are worked out by hand from the camera's place and size, so the projections
// are not just compared with each other. The engine loads no scene; the camera is made in code.
TEST(CameraTest, ProjectionsRoundTripAtEveryWindowShape) {
    TempDir dir;
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    fb::Engine engine(config);
    fb::GameObject* o = engine.CreateObject("Main Camera");
    // An off-centre place, so a projection that left out the camera's position would fail.
    o->SetPosition({3, -2, -10});
    auto* camera = o->AddComponent<fb::Camera>();
    camera->size = 6.5f;
    ASSERT_EQ(fb::Camera::Main(engine), camera);

    struct Size {
        int w, h;
    };
    for (Size s : {Size{1280, 720}, Size{720, 1280}, Size{1920, 1080}}) {
        // The same camera serves all three shapes, so its projections must follow the engine's
        // current screen size.
        engine.SetScreenSize(s.w, s.h);
        const float w = static_cast<float>(s.w), h = static_cast<float>(s.h);
        // The size is half the visible height, whatever the aspect.
        EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), h / 13.0f) << s.w << "x" << s.h;
        fb::Vec3 centre = camera->ScreenToWorld({w / 2, h / 2});
        EXPECT_NEAR(centre.x, 3.0f, 1e-5f);
        EXPECT_NEAR(centre.y, -2.0f, 1e-5f);
        fb::Vec3 topRight = camera->ScreenToWorld({w, h});
        EXPECT_NEAR(topRight.y, -2.0f + 6.5f, 1e-4f);
        // Half the width is 6.5 * w / h: at 1280x720 that is 11.56, which puts the right edge at
        // 14.56; at 720x1280 it is 3.66.
        EXPECT_NEAR(topRight.x, 3.0f + 6.5f * w / h, 1e-4f);
        fb::Vec3 bottomLeft = camera->ScreenToWorld({0, 0});
        EXPECT_NEAR(bottomLeft.y, -2.0f - 6.5f, 1e-4f);  // y grows upwards on screen too
        fb::Box2 area = camera->VisibleArea();
        EXPECT_NEAR(area.Max().x, topRight.x, 1e-4f);
        EXPECT_NEAR(area.Min().y, bottomLeft.y, 1e-4f);
        for (fb::Vec2 p : {fb::Vec2{0, 0}, fb::Vec2{w, h}, fb::Vec2{17.5f, h - 3}, fb::Vec2{w * 0.9f, 41}}) {
            fb::Vec2 back = camera->WorldToScreen(camera->ScreenToWorld(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f) << s.w << "x" << s.h;
            EXPECT_NEAR(back.y, p.y, 1e-3f) << s.w << "x" << s.h;
        }
        // The point lies one unit right of and above the camera, so it lands h / 13 pixels from
        // the centre on both axes: 55.4 at a height of 720.
        fb::Vec2 onScreen = camera->WorldToScreen({4, -1, 0});
        EXPECT_NEAR(onScreen.x, w / 2 + h / 13.0f, 1e-3f);
        EXPECT_NEAR(onScreen.y, h / 2 + h / 13.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace fbtest
