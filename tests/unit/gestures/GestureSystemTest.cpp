// Touches routed to gestures through the engine: hit tests, the camera, the touch
// layer, the UI's claims, thresholds in centimetres, the transform follower.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/gestures/GestureSystem.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/gestures/PanGesture.h"
#include "platform/gestures/ScaleGesture.h"
#include "platform/gestures/TapGesture.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/gestures/TransformFollower.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Claims, like a UI would, every pointer that goes down left of x = 200.
class LeftStripUi : public fb::EngineSystem {
public:
    // Puts the claim ahead of the gesture system in the same frame; after it, the touch would
    // already have been given to a gesture.
    int Order() const override { return fb::GestureSystem::kOrder - 50; }
    void OnDispatchInput(fb::Engine& engine) override {
        for (const auto& e : engine.Input().Events()) {
            // Looks at the press alone. The claim then holds for the pointer wherever it moves,
            // and a press at exactly 200 is not claimed.
            if (e.kind == fb::InputEventKind::PointerDown && e.position.x < 200) engine.Input().ClaimForUi(e.pointer);
        }
    }
};

class GestureSystemTest : public fbtest::EngineFixture {
protected:
    void SetUp() override {
        fbtest::EngineFixture::SetUp();
        fb::RegisterPhysicsTypes();
        fb::RegisterGestureTypes();
        // Written before the engine is made, which gets this folder as its content. The Touch
        // layer ignores Default and itself, so touch areas take touches without pushing bodies
        // about.
        dir.Write("content/project.json",
                  R"({"layers": ["Default", "Touch"], "ignoreCollisions": [["Touch", "Default"], ["Touch", "Touch"]]})");
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = dir / "content";
        config.dataDir = dir / "data";
        engine = std::make_unique<fb::Engine>(config);  // 1280 x 720, 96 dpi
        fb::InstallPhysics(*engine);
        fb::InstallGestures(*engine);
        engine->AddSystem(std::make_unique<LeftStripUi>());

        camera = engine->CreateObject("Main Camera");
        camera->SetPosition({0, 0, -10});
        camera->AddComponent<fb::Camera>()->size = 5;  // 72 pixels per unit
        layer = camera->AddComponent<fb::TouchLayer>();
        cameraPan = Watch(camera->AddComponent<fb::PanGesture>(), "Camera");
        cameraScale = camera->AddComponent<fb::ScaleGesture>();
        cameraScale->Scaled.Add([this](fb::ScaleGesture& g, const fb::EventArgs&) { scales.push_back(g.DeltaScale()); });
        follower = camera->AddComponent<fb::TransformFollower>();

        ball = engine->CreateObject("Ball");
        // Without gravity the ball stays at the world's origin, the middle of the screen, where
        // the tests expect it.
        ball->AddComponent<fb::RigidBody2D>()->gravityScale = 0;
        ball->AddComponent<fb::CircleCollider2D>()->radius = 0.5f;
        // A child of the ball, so hiding the ball hides its touch area and pan as well.
        fb::GameObject* touch = engine->CreateObject("TouchController", ball);
        touch->SetLayer(engine->LayerIndex("Touch"));
        auto* area = touch->AddComponent<fb::CircleCollider2D>();
        area->radius = 1;  // 72 pixels around (640, 360)
        area->isTrigger = true;
        ballPan = Watch(touch->AddComponent<fb::PanGesture>(), "Ball");
        Frame();
    }

    // Logs the four pan events as "Who:What@x,y", with the pixels cut to whole numbers. Returns
    // the pan so that it can wrap AddComponent.
    fb::PanGesture* Watch(fb::PanGesture* pan, const std::string& who) {
        auto note = [this, who](const char* what) {
            // Copies who, as the handler is called long after Watch has returned.
            return [this, who, what](fb::PanGesture& g, const fb::EventArgs&) {
                fb::Vec2 p = g.ScreenPosition();
                events.push_back(who + ":" + what + "@" + std::to_string(static_cast<int>(p.x)) + "," +
                                 std::to_string(static_cast<int>(p.y)));
            };
        };
        pan->PanStarted.Add(note("Started"));
        pan->Panned.Add(note("Panned"));
        pan->PanCompleted.Add(note("Completed"));
        pan->PanCancelled.Add(note("Cancelled"));
        return pan;
    }

    void Frame() { engine->Frame(1.0 / 60.0); }
    void Wheel(float steps, fb::Vec2 at) {
        fb::InputEvent e;
        e.kind = fb::InputEventKind::Wheel;
        e.pointer = fb::InputState::kMousePointer;
        e.position = at;
        e.wheelSteps = steps;
        engine->Input().Queue(e);
        Frame();
    }
    // One event and one frame: Down, Move and Up never share a frame, so the number of logged
    // events follows from the number of calls.
    void Down(int finger, float x, float y) {
        engine->Input().QueueDown(finger, {x, y});
        Frame();
    }
    void Move(int finger, float x, float y) {
        engine->Input().QueueMove(finger, {x, y});
        Frame();
    }
    void Up(int finger) {
        engine->Input().QueueUp(finger);
        Frame();
    }
    void Drag(float x0, float y0, float x1, float y1) {
        Down(0, x0, y0);
        // Four equal moves, the last one at the end point: from (690, 360) to (590, 300) they stop
        // at (665, 345), (640, 330), (615, 315) and (590, 300).
        for (int i = 1; i <= 4; ++i) Move(0, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        Up(0);
    }
    // Hands over the log and leaves it empty, so a check sees what happened since the last one.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    fb::GameObject* camera = nullptr;
    fb::GameObject* ball = nullptr;
    fb::TouchLayer* layer = nullptr;
    fb::PanGesture* cameraPan = nullptr;
    fb::PanGesture* ballPan = nullptr;
    fb::ScaleGesture* cameraScale = nullptr;
    fb::TransformFollower* follower = nullptr;
    std::vector<std::string> events;
    std::vector<float> scales;
};

TEST_F(GestureSystemTest, ATouchOnTheBallsTouchAreaGoesToItsPanOnly) {
    // 50 pixels from the centre: past the ball's own 36, within the area's 72. The first move
    // covers about 29 pixels, over the threshold of 18.9, so Started and the first Panned come
    // together at (665, 345).
    Drag(690, 360, 590, 300);  // starts inside the 72-pixel touch area, off the ball itself
    EXPECT_THAT(Take(), ElementsAre("Ball:Started@665,345", "Ball:Panned@665,345", "Ball:Panned@640,330",
                                    "Ball:Panned@615,315", "Ball:Panned@590,300", "Ball:Completed@590,300"));
    Drag(1000, 360, 1100, 360);  // elsewhere: the camera's full-screen pan
    std::vector<std::string> got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "Camera:Started@1025,360");
    EXPECT_EQ(got.back(), "Camera:Completed@1100,360");
    // No event of the ball may be among them, since the log holds both pans.
    for (const auto& e : got) EXPECT_EQ(e.rfind("Camera:", 0), 0u) << e;
}

TEST_F(GestureSystemTest, SwitchingTheTouchLayerOffCancelsThePanAndMutesTheWorld) {
    Down(0, 640, 360);
    Move(0, 700, 360);
    EXPECT_THAT(Take(), ElementsAre("Ball:Started@700,360", "Ball:Panned@700,360"));
    // The cancel is expected at once; no frame runs before the log is read.
    layer->SetEnabled(false);
    EXPECT_THAT(Take(), ElementsAre("Ball:Cancelled@700,360"));
    // The finger is still down here, so its move and release check that a cancelled pan neither
    // goes on nor completes.
    Move(0, 720, 360);
    Up(0);
    Drag(1000, 100, 1100, 100);
    Wheel(1, {640, 360});
    EXPECT_THAT(Take(), IsEmpty());  // no completion, nothing new
    EXPECT_THAT(scales, IsEmpty());
    layer->SetEnabled(true);
    Drag(640, 360, 700, 360);
    EXPECT_FALSE(Take().empty());
}

TEST_F(GestureSystemTest, AFingerDownWhileTheLayerIsOffStaysMutedAfterItComesBack) {
    layer->SetEnabled(false);
    // What counts is the state at the press. The 100 pixels that follow would start a pan
    // otherwise.
    Down(0, 640, 360);
    layer->SetEnabled(true);
    Move(0, 740, 360);
    Up(0);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(GestureSystemTest, ATouchThatBeganOnTheUiNeverReachesTheWorld) {
    Drag(150, 360, 400, 360);  // begins in the claimed strip, ends in the world
    EXPECT_THAT(Take(), IsEmpty());
    // The same row, but pressed right of the strip, to show that the position of the press makes
    // the difference.
    Drag(250, 360, 400, 360);
    EXPECT_FALSE(Take().empty());
}

TEST_F(GestureSystemTest, ThresholdsAreCentimetresAtTheDisplaysDpi) {
    struct Case {
        float dpi;
        float move;
        bool starts;
    };
    // 0.5 cm is 18.9 pixels at 96 dpi and 50 pixels at 254 dpi.
    for (Case c : {Case{96, 18, false}, Case{96, 20, true}, Case{254, 45, false}, Case{254, 55, true}}) {
        // Half a centimetre is 0.5 / 2.54 * dpi pixels. The moves lie just below and just above
        // it: 18 and 20 around 18.9, 45 and 55 around 50.
        engine->SetScreenDpi(c.dpi);
        Down(0, 1000, 200);
        Move(0, 1000 + c.move, 200);
        // Ends the touch, and Take empties the log, so the next case starts clean.
        Up(0);
        std::vector<std::string> got = Take();
        EXPECT_EQ(!got.empty(), c.starts) << c.dpi << " dpi, " << c.move << " px";
    }
}

TEST_F(GestureSystemTest, TheFollowerDragsTheViewSmoothlyInWorldUnits) {
    // Well away from the ball's touch area, so the camera's pan gets the finger.
    Down(0, 900, 300);
    Move(0, 1044, 300);  // 144 pixels: 2 world units at size 5 on 720 pixels
    // The world follows the finger: the camera goes the other way, a share per frame.
    float afterOne = camera->Position().x;
    EXPECT_LT(afterOne, 0.0f);
    EXPECT_GT(afterOne, -2.0f);
    // The finger rests while the camera closes a third of what is left per frame: -0.67, then
    // -1.11, and so on. After 60 frames the rest is far below the tolerance.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(camera->Position().x, -2.0f, 1e-4f);
    // The follower must leave the depth alone.
    EXPECT_EQ(camera->Position().z, -10.0f);
    Up(0);
    // Speed 20 at 60 frames a second covers a third of the way each frame.
    EXPECT_NEAR(afterOne, -2.0f / 3.0f, 1e-4f);
}

TEST_F(GestureSystemTest, TwoFingersOnTheCameraScaleWithoutPanning) {
    Down(0, 900, 300);
    Down(1, 1000, 300);
    // The gap grows from 100 to 200 pixels, a factor of 2, and with the next move to 300, a factor
    // of 1.5; together 3. The moves are long enough for a pan, but a second finger rules it out.
    Move(1, 1100, 300);
    Move(0, 800, 300);
    Up(0);
    Up(1);
    EXPECT_THAT(Take(), IsEmpty());
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_NEAR(scales[0] * scales[1], 3.0f, 1e-5f);  // 100 pixels apart to 300
}

TEST_F(GestureSystemTest, TheWheelOverTheBallScalesTheCameraAboutThePointer) {
    // The pointer is over the ball, whose touch area has a pan but no scale gesture, so the wheel
    // reaches the camera's. One step back divides by 1.1.
    Wheel(-1, {640, 360});
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_NEAR(scales[0], 1.0f / 1.1f, 1e-6f);
    EXPECT_EQ(cameraScale->ScreenPosition(), (fb::Vec2{640, 360}));
}

TEST_F(GestureSystemTest, HidingTheBallMidDragCancelsItsPan) {
    Down(0, 640, 360);
    Move(0, 700, 360);
    // Drops the start and the first pan, leaving the cancel alone to be checked.
    Take();
    ball->SetActive(false);
    // The release after the cancel must not add a Completed.
    Up(0);
    EXPECT_THAT(Take(), ElementsAre("Ball:Cancelled@700,360"));
}

TEST_F(GestureSystemTest, ATapOnAWorldButtonGivesItsScreenPosition) {
    fb::GameObject* button = engine->CreateObject("Button");
    // 640 + 5 * 72 and 360 + 2 * 72: screen y grows upwards, as the world's does. The taps at
    // (1010, 500) fall within the button's 72 pixels.
    button->SetPosition({5, 2, 0});  // (1000, 504) on screen
    button->AddComponent<fb::CircleCollider2D>()->radius = 1;
    auto* tap = button->AddComponent<fb::TapGesture>();
    std::vector<fb::Vec2> taps;
    tap->Tapped.Add([&](fb::TapGesture& g, const fb::EventArgs&) { taps.push_back(g.ScreenPosition()); });
    Down(0, 1010, 500);
    Up(0);
    Down(0, 1010, 500);
    // 50 pixels are past the threshold, so the release that follows gives no second tap.
    Move(0, 1060, 500);  // a drag, not a tap
    Up(0);
    EXPECT_THAT(taps, ElementsAre(fb::Vec2{1010, 500}));
    EXPECT_THAT(Take(), IsEmpty());  // the button's touches did not pan the camera
}

TEST_F(GestureSystemTest, WithoutATouchLayerTheWorldGetsNoTouches) {
    engine->Destroy(camera->GetComponent<fb::TouchLayer>());
    Frame();
    // Crosses the ball and is long enough to pan, so the silence comes from the layer that is
    // gone.
    Drag(640, 360, 740, 360);
    EXPECT_THAT(Take(), IsEmpty());
}

}  // namespace
}  // namespace fbtest
