// Aiming through real touches on the ball's touch area: launch power from screen
// pixels, the aim states, the preview dots and their match with the flight, the launch
// sound and event, the hint hand, and a ball template that lacks its optional pieces.

#include <cmath>

#include "game/globals/GameGlobals.h"
#include "platform/camera/Camera.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Terrain 1 below the ball's lowest point: inside the grounded ray, not touching.
json Ground() { return Box("Ground", {0, -2.0f}, {6, 1}, "TerrainLayer"); }
// Terrain the ball rests on.
json Floor() { return Box("Ground", {0, -1.0f}, {40, 1}, "TerrainLayer"); }

// Tests build a small world with Start, take the ball's place on the screen with BallOnScreen, and
// drive the aim by Down, Move and Up in pixels around that point. The helpers read the ball's
// fields by their string names, so renaming such a field means changing it here too. In the
// expected numbers 18 pixels of drag make one unit of power, up to 13, and the launch goes
// opposite to the drag.
class BallAimTest : public BallTest {
protected:
    // Puts the ball in the air, or back over ground, in the middle of a gesture without moving it.
    // The world must hold an object named "Ground", and FindAny has to find it while it is
    // inactive, or it could not be turned on again.
    void SetGround(bool on) { engine->FindAny("Ground")->SetActive(on); }
    // Folds two flags into one word. A release in the air leaves the pan started but the drawing
    // off, which reads as "Armed": the start point is kept for the next drag.
    std::string AimState() {
        const bool started = FieldOf<bool>(TheBall(), "_isPanStarted");
        const bool drawing = FieldOf<bool>(TheBall(), "_drawTrajectory");
        if (!started && !drawing) return "Idle";
        if (started && drawing) return "Aiming";
        if (started) return "Armed";
        // No case expects this pair of flags, so if the ball ever gets into it the comparison
        // fails with a readable text.
        return "drawing without an aim";
    }
    float Power() { return FieldOf<float>(TheBall(), "_power"); }
    fb::GameObject& Container() { return *TheBall().TrajectoryContainer.get(); }
    // Returns copies of the positions, so a test can take them while aiming and still compare them
    // with the flight after the release.
    std::vector<fb::Vec2> Dots() {
        std::vector<fb::Vec2> out;
        for (auto& dot : FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory")) {
            out.push_back(dot->Position().xy());
        }
        return out;
    }
};

TEST_F(BallAimTest, PowerComesFromScreenPixelsAtAnyZoom) {
    for (float zoom : {5.0f, 10.0f}) {
        SCOPED_TRACE("camera size " + std::to_string(zoom));
        Start(json::array({Ground()}));
        // Set before BallOnScreen, so that the ball's screen point is taken at the zoom under
        // test. The same pixel distances must then give the same power at both sizes.
        MainCamera().size = zoom;
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        Move(s);  // the pan starts here, with the finger on the ball's point
        EXPECT_EQ(AimState(), "Aiming");
        EXPECT_EQ(FieldOf<fb::Vec2>(TheBall(), "_panStartPoint"), s);
        EXPECT_FLOAT_EQ(Power(), 0);
        // 117 / 18 = 6.5. The next drag is vertical and twice as long, 234 / 18 = 13, so the
        // length counts and not the x part alone.
        Move(s + fb::Vec2{117, 0});
        EXPECT_FLOAT_EQ(Power(), 6.5f);
        Move(s + fb::Vec2{0, -234});
        EXPECT_FLOAT_EQ(Power(), 13);
        // 300 / 18 would be about 16.7; the power stays at the limit of 13.
        Move(s + fb::Vec2{300, 0});
        EXPECT_FLOAT_EQ(Power(), 13);
        engine.reset();
    }
}

TEST_F(BallAimTest, AimStatesFollowTheirTable) {
    enum class Op { Down, Move, Up, GroundOff, GroundOn, MoveBallRight };
    struct Step {
        Op op;
        // Up, the ground switches and the ball's move ignore this and leave it at zero.
        fb::Vec2 at{};  // pixels from the ball's first place on the screen
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* state;
        std::vector<std::string> events;
        fb::Vec2 velocity;
    };
    // Velocities are the pixels over 18, turned round: 117 to the right gives -6.5. In the armed
    // case the ball moves one unit right between the drags, yet the finger at 180 launches it at
    // 180 / 18 = 10, because the distance still counts from the first drag's start point.
    const std::vector<Case> cases = {
        {"aimed and released on the ground: launched",
         {{Op::Down, {30, 0}}, {Op::Move, {117, 0}}, {Op::Up}}, "Idle", {"fired"}, {-6.5f, 0}},
        {"released in the air: armed, nothing launched",
         {{Op::Down, {30, 0}}, {Op::Move, {117, 0}}, {Op::GroundOff}, {Op::Up}}, "Armed", {}, {0, 0}},
        {"armed: the next grounded release launches, measured from the kept start point",
         {{Op::Down, {30, 0}}, {Op::Move, {117, 0}}, {Op::GroundOff}, {Op::Up},
          {Op::MoveBallRight}, {Op::Down, {102, 0}}, {Op::Move, {180, 0}}, {Op::GroundOn}, {Op::Up}},
         "Idle", {"fired"}, {-10, 0}},
        {"begun in the air: no preview and no launch",
         {{Op::GroundOff}, {Op::Down, {30, 0}}, {Op::Move, {117, 0}}, {Op::GroundOn}, {Op::Up}}, "Idle", {}, {0, 0}},
        {"released on the ball's own point: fired without an impulse",
         {{Op::Down, {30, 0}}, {Op::Move, {0, 0}}, {Op::Up}}, "Idle", {"fired"}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(json::array({Ground()}));
        // Taken once per case. After MoveBallRight the offsets still count from the first place,
        // which is what lets the armed case tell the kept start point from a new one.
        const fb::Vec2 s0 = BallOnScreen();
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Op::Down: Down(s0 + step.at); break;
                case Op::Move:
                    Move(s0 + step.at);
                    EXPECT_EQ(Container().ActiveSelf(), AimState() == "Aiming") << "the preview shows while aiming";
                    break;
                case Op::Up: Up(); break;
                case Op::GroundOff: SetGround(false); break;
                case Op::GroundOn: SetGround(true); break;
                // The ground is 6 wide around x = 0, so it still lies under the ball at x = 1 once
                // it is switched on again.
                case Op::MoveBallRight: TheBall().Object().SetPosition({1, 0, 0}); break;
            }
        }
        EXPECT_EQ(AimState(), c.state);
        EXPECT_FALSE(Container().ActiveSelf());
        EXPECT_EQ(TakeEvents(), c.events);
        const fb::Vec2 v = Body().Velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4);
        // The event decides whether a sound is due, not the velocity: the release on the ball's
        // own point has no impulse but still fires and still plays the launch sound.
        const bool fired = !c.events.empty();
        EXPECT_EQ(TakeSounds(), fired ? std::vector<std::string>{"oneshot Shoot GlobalSound"} : std::vector<std::string>{});
        engine.reset();
    }
}

TEST_F(BallAimTest, TheLaunchSoundFollowsTheState) {
    const std::pair<State, const char*> cases[] = {{State::Normal, "oneshot Shoot GlobalSound"},
                                                   {State::Fire, "oneshot FireShoot GlobalSound"},
                                                   {State::Spike, "oneshot Shoot GlobalSound"},
                                                   {State::Electric, "oneshot Shoot GlobalSound"}};
    for (auto [state, sound] : cases) {
        Start(json::array({Ground()}));
        if (state == State::Fire) TheBall().ActivateStateFireball();
        if (state == State::Spike) TheBall().ActivateStateSpikeball();
        if (state == State::Electric) TheBall().ActivateStateElectricball();
        // Empties the record, so that a sound made by the start or by the change of state is not
        // taken for the launch sound.
        TakeSounds();
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        Move(s + fb::Vec2{100, 0});
        Up();
        EXPECT_THAT(TakeSounds(), ElementsAre(sound));
        EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
        engine.reset();
    }
}

TEST_F(BallAimTest, AnOffOrDisabledBallFiresNothing) {
    // The raiser itself checks the component: a disabled ball launches silently.
    Start(json::array({Ground()}));
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    // Disabled between the drag and the release: the aim is already open, and the same gesture on
    // an enabled ball would fire.
    TheBall().SetEnabled(false);
    Up();
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_THAT(TakeSounds(), IsEmpty());
}

TEST_F(BallAimTest, TheFirstAimHidesTheHintHandAndClearsItsFlag) {
    Start(json::array({Ground()}));
    fb::GameObject& hand = *TheBall().HandObject.get();
    hand.SetActive(true);  // the level manager shows it at level start
    const fb::Vec2 s = BallOnScreen();

    SetGround(false);  // an aim begun in the air is no aim
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    Up();
    // A whole gesture in the air, release included, must leave both the hand and the flag as they
    // were. The flag is a static of GameGlobals, so the test relies on it being true at the start.
    EXPECT_TRUE(hand.ActiveSelf());
    EXPECT_TRUE(game::GameGlobals::PlayerData.ShowHand);

    SetGround(true);
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    // Checked before Up: the aim itself hides the hand, not the launch.
    EXPECT_FALSE(hand.ActiveSelf());
    EXPECT_FALSE(game::GameGlobals::PlayerData.ShowHand);
    Up();
}

TEST_F(BallAimTest, ADragTakenAwayIsNoRelease) {
    Start(json::array({Ground()}));
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    ASSERT_EQ(AimState(), "Aiming");
    engine->FindAny("Touch")->GetComponent<fb::TouchLayer>()->SetEnabled(false);  // a pause panel
    // The frame lets the loss of the touch reach the ball. The aim must end as "Idle" and not as
    // "Armed", or a later grounded release could launch from the old start point.
    Frames(1);
    EXPECT_EQ(AimState(), "Idle");
    EXPECT_FALSE(Container().ActiveSelf());
    Up();
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(BallAimTest, ThirtyDotsFadeAlongThePreview) {
    for (float alpha : {1.0f, 0.4f}) {
        SCOPED_TRACE("dot alpha " + std::to_string(alpha));
        Options o;
        o.dotAlpha = alpha;
        Start(json::array({Ground()}), {0, 0}, o);
        // Read before any touch: the dots exist from the start and wait in a hidden container.
        auto& dots = FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory");
        ASSERT_EQ(dots.size(), 30u);
        EXPECT_FALSE(Container().ActiveSelf());
        for (size_t i = 0; i < dots.size(); ++i) {
            EXPECT_EQ(dots[i]->Parent(), &Container());
            // The alpha falls by 1/30 per dot and is then halved. From 1.0, dot 0 has 0.5 and dot
            // 15 has 0.25. From 0.4, dot 0 has 0.2 and the value reaches zero at dot 12, so the
            // later dots need the clamp to stay out of the negative.
            const float expected = std::max(0.0f, (alpha - static_cast<float>(i) / 30) * 0.5f);
            EXPECT_NEAR(dots[i]->GetComponent<fb::SpriteRenderer>()->color.a, expected, 1e-6) << "dot " << i;
        }
        engine.reset();
    }
}

TEST_F(BallAimTest, ThePreviewIsTheFlight) {
    // Drag 0: the plain parabola; drag 50 (t x drag = 1): every dot on the ball; in
    // between the drag bends it. Each time the ball then flies through the dots.
    for (float drag : {0.0f, 0.5f, 50.0f}) {
        SCOPED_TRACE("linear drag " + std::to_string(drag));
        Options o;
        o.gravity = {0, -9.81};
        o.linearDrag = drag;
        Start(json::array({Floor()}), {0, 0}, o);
        Steps(75);  // settle on the floor
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        // The drag goes down and left, so the ball leaves up and right and clears the floor during
        // the compared steps. Its length is about 116.6 pixels, a power of about 6.48, hence the
        // check for more than 6 below.
        Move(s + fb::Vec2{-60, -100});
        Frames(1);
        const std::vector<fb::Vec2> dots = Dots();
        const fb::Vec2 p = TheBall().Object().Position().xy();
        const fb::Vec2 start = FieldOf<fb::Vec2>(TheBall(), "_panStartPoint");
        const fb::Vec2 finger = s + fb::Vec2{-60, -100};
        const fb::Vec2 v = (start - finger).Normalized() * Power();
        ASSERT_GT(Power(), 6);
        ASSERT_EQ(dots.size(), 30u);
        for (int n = 0; n < 30; ++n) {
            const float t = 0.02f * static_cast<float>(n);
            fb::Vec2 expected = p;
            // Gravity is summed step by step, as the physics does it: the speed changes first and
            // then moves the ball, which gives n(n + 1) / 2 and not n² / 2. At n = 10 the fall is
            // 9.81 * 0.0004 * 55 = 0.216, while the textbook formula gives 0.196, far outside the
            // tolerance.
            if (drag == 0) expected = p + v * t + fb::Vec2{0, -9.81f} * (0.02f * 0.02f * n * (n + 1) / 2.0f);
            // Drag 0.5 has no formula here; its dots are checked against the flight alone.
            if (drag == 0 || drag == 50) {
                EXPECT_NEAR(dots[n].x, expected.x, 1e-4) << "dot " << n;
                EXPECT_NEAR(dots[n].y, expected.y, 1e-4) << "dot " << n;
            }
        }
        Up();  // this frame's steps come before the release
        // Dot 0 is the ball's own place at the release, so step n has to land on dot n, beginning
        // with 1.
        for (int n = 1; n < 30; ++n) {
            Steps(1);
            const fb::Vec2 at = TheBall().Object().Position().xy();
            EXPECT_NEAR(at.x, dots[n].x, 1e-4) << "step " << n;
            EXPECT_NEAR(at.y, dots[n].y, 1e-4) << "step " << n;
        }
        engine.reset();
    }
}

TEST_F(BallAimTest, AimedWhileMovingThePreviewStartsFromTheVelocityTheLaunchGives) {
    // A heavy ball (mass 2) still moving at 3 units/s over the terrain (no gravity,
    // so nothing but the launch changes its velocity): the dots start from its
    // velocity plus the impulse over the mass, and the flight after the release
    // follows them from where it left.
    Options o;
    o.mass = 2;
    // The terrain is 80 wide so that the moving ball stays over it and remains grounded for the
    // whole gesture.
    Start(json::array({Box("Ground", {0, -2.0f}, {80, 1}, "TerrainLayer")}), {0, 0}, o);
    Body().SetVelocity({3, 0});
    Frames(1);
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{10, 0});
    const fb::Vec2 finger = s + fb::Vec2{-90, -120};
    Move(finger);
    Frames(1);
    ASSERT_EQ(AimState(), "Aiming");
    const std::vector<fb::Vec2> dots = Dots();
    // The ball keeps moving during the gesture, so the start point is read from it and not assumed
    // to be s.
    const fb::Vec2 start = FieldOf<fb::Vec2>(TheBall(), "_panStartPoint");
    const fb::Vec2 impulse = (start - finger).Normalized() * Power();
    // The factor 0.5 is one over the mass of 2. With the start point near s the drag is about 150
    // pixels, a power of about 8.3 in the direction (0.6, 0.8), so the expected velocity is about
    // (5.5, 3.3).
    const fb::Vec2 expected = fb::Vec2{3, 0} + impulse * 0.5f;
    ASSERT_EQ(dots.size(), 30u);
    // From dot 0 to dot 29 there are 29 steps of 0.02 s.
    EXPECT_NEAR(dots[29].x - dots[0].x, expected.x * 0.02f * 29, 1e-3);
    EXPECT_NEAR(dots[29].y - dots[0].y, expected.y * 0.02f * 29, 1e-3);
    Up();
    ASSERT_THAT(TakeEvents(), ElementsAre("fired"));
    EXPECT_NEAR(Body().Velocity().x, expected.x, 1e-4);
    EXPECT_NEAR(Body().Velocity().y, expected.y, 1e-4);
    // The ball has moved on since the dots were read, so both sides are compared as distances from
    // their own first point.
    const fb::Vec2 from = TheBall().Object().Position().xy();
    for (int n = 1; n < 30; ++n) {
        Steps(1);
        const fb::Vec2 flown = TheBall().Object().Position().xy() - from;
        EXPECT_NEAR(flown.x, dots[n].x - dots[0].x, 1e-3) << "step " << n;
        EXPECT_NEAR(flown.y, dots[n].y - dots[0].y, 1e-3) << "step " << n;
    }
}

TEST_F(BallAimTest, ABallWithoutItsOptionalPiecesStillPlays) {
    // No renderer, audio source, effects, hand, dots or container; no "TerrainLayer".
    WriteTemplate("TestBall",
                  {{"name", "Ball"},
                   {"layer", "Ball"},
                   {"components", json::array({{{"type", "RigidBody2D"}},
                                               {{"type", "CircleCollider2D"}, {"radius", 0.5}},
                                               {{"type", "Ball"}, {"BallExplosion", {{"template", "TestBoom"}}}}})},
                   {"children",
                    json::array({{{"name", "TouchController"},
                                  {"layer", "Touch"},
                                  {"components", json::array({{{"type", "CircleCollider2D"}, {"radius", 1.5},
                                                               {"isTrigger", true}},
                                                              {{"type", "PanGesture"}}})}}})}});
    Options o;
    // Without the layer the ray cannot ground the ball, which leaves the half second of stillness
    // as the way to a launch.
    o.withTerrainLayer = false;
    Start(json::array(), {0, 0}, o);
    game::Ball& ball = TheBall();
    EXPECT_FLOAT_EQ(FieldOf<float>(ball, "_distanceToGround"), 0.5f) << "from the collider";
    // These calls reach for effects and sounds the template lacks; the point is that they pass and
    // that the state and the event still come out right.
    ball.ActivateStateFireball();
    ball.ActivateStateElectricball();
    ball.SetActiveFireballEffect(true);
    ball.DamageBall();
    EXPECT_EQ(ball.BallState(), State::Normal);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
    // Damage takes the ball out of play; hiding and showing it brings it back for the launch
    // below.
    ball.Object().SetActive(false);
    ball.Object().SetActive(true);

    EXPECT_FALSE(ball.IsGrounded());
    Steps(25);
    EXPECT_TRUE(ball.IsGrounded()) << "still for 0.5 s";
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{30, 0});
    // 90 / 18 = 5, the speed expected after the release.
    Move(s + fb::Vec2{90, 0});
    Up();
    EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
    EXPECT_NEAR(Body().Velocity().x, -5, 1e-4);
}

}  // namespace
}  // namespace balltest
