// Aiming with the gamepad through the real input state: how far the stick and the d-pad
// pull, what A and the triggers launch with, when an aim starts and ends, and the d-pad
// left alone while a menu walks it. Gravity is off in these scenes, so a launch's velocity
// is the impulse: minus the aim's direction times the power.

#include "platform/input/InputState.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using fb::PadAxis;
using fb::PadButton;

json RestingGround() { return Box("Ground", {0, -2.0f}, {6, 1}, "TerrainLayer"); }

class BallPadAimTest : public BallTest {
protected:
    fb::InputState& Input() { return engine->Input(); }
    void Stick(fb::Vec2 at) {
        Input().QueuePadAxis(PadAxis::LeftX, at.x);
        Input().QueuePadAxis(PadAxis::LeftY, at.y);
        Frames(1);
    }
    void Hold(PadButton b, bool down) { Input().QueuePadButton(b, down); }
    void Press(PadButton b) {
        Hold(b, true);
        Frames(1);
        Hold(b, false);
        Frames(1);
    }
    void Trigger(float v) {
        Input().QueuePadAxis(PadAxis::RightTrigger, v);
        Frames(1);
    }
    bool PadAiming() { return FieldOf<bool>(TheBall(), "_padAiming"); }
    float Power() { return FieldOf<float>(TheBall(), "_power"); }
    bool PreviewShown() { return TheBall().TrajectoryContainer->ActiveSelf(); }
    void ExpectVelocity(fb::Vec2 v) {
        EXPECT_NEAR(Body().Velocity().x, v.x, 1e-3);
        EXPECT_NEAR(Body().Velocity().y, v.y, 1e-3);
    }
};

// The stick is the finger: full deflection is a full-power drag (234 pixels, power 13),
// the dead zone's edge is none, and the ball flies away from where the stick points.
TEST_F(BallPadAimTest, StickDeflectionMapsToTheDragsPower) {
    struct Case {
        fb::Vec2 stick;
        bool aims;
        float power;
        fb::Vec2 velocity;
    };
    const float diagonal = 13 / std::sqrt(2.0f);
    const Case cases[] = {
        {{0.15f, 0}, false, 0, {0, 0}},          // inside the dead zone: no aim
        {{0.6f, 0}, true, 6.5f, {-6.5f, 0}},     // half the travel past it: half a full drag
        {{1, 0}, true, 13, {-13, 0}},            // full deflection: full power
        {{0, -1}, true, 13, {0, 13}},            // pulled back: straight up
        {{1, 1}, true, 13, {-diagonal, -diagonal}},  // a square gate's corner is still full
        {{-0.36f, 0.48f}, true, 6.5f, {3.9f, -5.2f}},  // 0.6 long at an angle: direction kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << ", " << c.stick.y);
        Start(json::array({RestingGround()}));
        Stick(c.stick);
        EXPECT_EQ(PadAiming(), c.aims);
        EXPECT_EQ(PreviewShown(), c.aims);
        if (c.aims) {
            EXPECT_NEAR(Power(), c.power, 1e-4);
        }
        Press(PadButton::A);
        EXPECT_EQ(TakeEvents(), c.aims ? std::vector<std::string>{"fired"} : std::vector<std::string>{});
        ExpectVelocity(c.velocity);
        EXPECT_FALSE(PreviewShown());
        engine.reset();
    }
}

TEST_F(BallPadAimTest, TheDpadPullsAtItsSpeedUpToFullPower) {
    Start(json::array({RestingGround()}));
    Hold(PadButton::DpadRight, true);
    Frames(30);  // half a second: 90 pixels
    Hold(PadButton::DpadRight, false);
    Frames(1);
    EXPECT_TRUE(PadAiming()) << "a d-pad aim stays when the d-pad lets go";
    EXPECT_NEAR(Power(), 90.0f / 18, 0.2f);
    const float power = Power();
    Trigger(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
    ExpectVelocity({-power, 0});
    engine.reset();

    Start(json::array({RestingGround()}));
    Hold(PadButton::DpadUp, true);
    Frames(120);  // two seconds would be 360 pixels
    EXPECT_FLOAT_EQ(Power(), 13);
}

TEST_F(BallPadAimTest, AnAimStartsOnlyOnTheGroundAndEndsAsItShould) {
    // Begun in the air: no aim.
    Start(json::array({RestingGround()}));
    engine->FindAny("Ground")->SetActive(false);
    Stick({1, 0});
    EXPECT_FALSE(PadAiming());
    engine.reset();

    // The stick back at the centre ends a stick aim without a launch; a new aim needs the
    // stick to have let go after a launch.
    Start(json::array({RestingGround()}));
    Stick({1, 0});
    Stick({0, 0});
    EXPECT_FALSE(PadAiming());
    EXPECT_FALSE(PreviewShown());
    EXPECT_THAT(TakeEvents(), IsEmpty());
    Stick({1, 0});
    Hold(PadButton::A, true);
    Frames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
    Body().SetVelocity({0, 0});
    Frames(2);
    EXPECT_FALSE(PadAiming()) << "the stick still held after the launch is no new aim";
    Stick({0, 0});
    Stick({0.6f, 0});
    EXPECT_TRUE(PadAiming());

    // B ends it; so does a pause.
    Press(PadButton::B);
    EXPECT_FALSE(PadAiming());
    Stick({0, 0});
    Stick({1, 0});
    ASSERT_TRUE(PadAiming());
    engine->SetTimeScale(0);
    Frames(1);
    EXPECT_FALSE(PadAiming());
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(BallPadAimTest, ATriggerLaunchesOnlyWhenPulledDuringTheAim) {
    Start(json::array({RestingGround()}));
    Trigger(1);  // pulled before the aim
    Stick({1, 0});
    Frames(2);
    EXPECT_THAT(TakeEvents(), IsEmpty()) << "a trigger already held launches nothing";
    Trigger(0.4f);
    Trigger(0.45f);
    EXPECT_THAT(TakeEvents(), IsEmpty()) << "not past half way";
    Trigger(0.6f);
    EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
}

// Claims the pad in its update, as PadMenuFocus does while it has buttons to walk.
class ClaimsPad : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<ClaimsPad>("ClaimsPad").Field("WithA", &ClaimsPad::WithA);
        return type;
    }
    bool WithA = true;

protected:
    void OnUpdate() override { GetEngine().Input().ClaimPadForMenu(WithA); }
};

TEST_F(BallPadAimTest, AMenuWalkingThePadKeepsTheDpadAndAFromTheBall) {
    fb::TypeRegistry::Global().Add<ClaimsPad>();
    for (bool withA : {true, false}) {
        SCOPED_TRACE(withA ? "the d-pad and A claimed" : "the d-pad claimed");
        Start(json::array(
            {RestingGround(), Box("Menu", {30, 30}, {1, 1}, "Default", json::array({{{"type", "ClaimsPad"}, {"WithA", withA}}}))}));
        Hold(PadButton::DpadRight, true);
        Frames(10);
        EXPECT_FALSE(PadAiming()) << "the d-pad is the menu's";
        Hold(PadButton::DpadRight, false);
        Stick({1, 0});
        EXPECT_TRUE(PadAiming()) << "the stick still aims";
        Press(PadButton::A);
        EXPECT_EQ(TakeEvents(), withA ? std::vector<std::string>{} : std::vector<std::string>{"fired"});
        engine.reset();
    }
}

}  // namespace
}  // namespace balltest
