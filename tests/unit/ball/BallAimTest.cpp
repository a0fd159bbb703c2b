// Aiming through real touches on the ball's touch area: launch power from screen
// pixels at every screen size, the aim states, the preview dots (spaced or a step apart,
// their look) and their match with the flight, the pull band, the launch sound and event,
// the hint hand, and a ball template that lacks its optional pieces.

#include <cmath>

#include "game/ball/AimBand.h"
#include "game/globals/GameGlobals.h"
#include "platform/camera/Camera.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/render/LineRenderer.h"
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

// The helpers read the ball's private fields and the scene directly, so the tests can check an aim
// between two touches and not only after its launch. The scenes keep the ball near the origin with
// a single box named "Ground" beneath it.
class BallAimTest : public BallTest {
protected:
    // Switching the box off puts the ball in the air without moving it, so screen positions taken
    // earlier stay valid. The lookup has to find inactive objects too, since the box is switched
    // back on the same way.
    void SetGround(bool on) { engine->FindAny("Ground")->SetActive(on); }
    // Folds the ball's two flags into one word. "Armed" is a started pan whose preview is gone:
    // the start point is kept for a later release. The last string is a combination no test
    // expects, so it shows up by name in a failure.
    std::string AimState() {
        const bool started = FieldOf<bool>(TheBall(), "_isPanStarted");
        const bool drawing = FieldOf<bool>(TheBall(), "_drawTrajectory");
        if (!started && !drawing) return "Idle";
        if (started && drawing) return "Aiming";
        if (started) return "Armed";
        return "drawing without an aim";
    }
    float Power() { return FieldOf<float>(TheBall(), "_power"); }
    fb::GameObject& Container() { return *TheBall().TrajectoryContainer.get(); }
    // World positions of the dots in list order, shown or hidden alike. With the default fields,
    // index n is the place after n physics steps, which the flight tests rely on. A test with
    // spaced dots has to filter out the hidden ones itself.
    std::vector<fb::Vec2> Dots() {
        std::vector<fb::Vec2> out;
        for (auto& dot : FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory")) {
            out.push_back(dot->Position().xy());
        }
        return out;
    }
};

// Power is the distance from the start point in pixels divided by 18, capped at 13: 117 pixels
// give 6.5, 234 give 13, and 300 would give 16.7 but stay at 13. Running it at two camera sizes
// shows that world units play no part in it.
TEST_F(BallAimTest, PowerComesFromScreenPixelsAtAnyZoom) {
    for (float zoom : {5.0f, 10.0f}) {
        SCOPED_TRACE("camera size " + std::to_string(zoom));
        Start(json::array({Ground()}));
        MainCamera().size = zoom;
        const fb::Vec2 s = BallOnScreen();
        // The finger lands 30 pixels to the side so that the next move is a real movement;
        // touching down on the point itself would leave nothing to start the pan.
        Down(s + fb::Vec2{30, 0});
        Move(s);  // the pan starts here, with the finger on the ball's point
        EXPECT_EQ(AimState(), "Aiming");
        EXPECT_EQ(FieldOf<fb::Vec2>(TheBall(), "_panStartPoint"), s);
        EXPECT_FLOAT_EQ(Power(), 0);
        Move(s + fb::Vec2{117, 0});
        EXPECT_FLOAT_EQ(Power(), 6.5f);
        Move(s + fb::Vec2{0, -234});
        EXPECT_FLOAT_EQ(Power(), 13);
        Move(s + fb::Vec2{300, 0});
        EXPECT_FLOAT_EQ(Power(), 13);
        // Each pass gets a world of its own, so this one is torn down before the next Start.
        engine.reset();
    }
}

// Each case plays a list of touches and ground changes, then compares the end state, events,
// sounds and velocity. Ground matters at two moments: without it at the start there is no aim at
// all, and without it at the release the aim is kept as "Armed" instead of being launched.
TEST_F(BallAimTest, AimStatesFollowTheirTable) {
    enum class Op { Down, Move, Up, GroundOff, GroundOn, MoveBallRight };
    struct Step {
        Op op;
        fb::Vec2 at{};  // pixels from the ball's first place on the screen
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* state;
        std::vector<std::string> events;
        fb::Vec2 velocity;
    };
    // Launches go against the pull, hence the negative x values. In the first case the finger ends
    // 117 pixels to the right, and 117 / 18 = 6.5 although it landed at 30: the distance counts
    // from the ball's point, not from the touch. In the armed case 180 / 18 = 10 holds only
    // because the old start point survives; one taken anew from the ball, by then moved to the
    // right, would lie nearer the finger and give less.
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
        // Taken once, before any step runs, so that the offsets keep their meaning after
        // MoveBallRight has shifted the ball.
        const fb::Vec2 s0 = BallOnScreen();
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Op::Down: Down(s0 + step.at); break;
                case Op::Move:
                    Move(s0 + step.at);
                    // Checked after each move and not just at the end, so a preview that shows for
                    // an aim begun in the air, or stays hidden during a real one, fails at the
                    // step that caused it.
                    EXPECT_EQ(Container().ActiveSelf(), AimState() == "Aiming") << "the preview shows while aiming";
                    break;
                case Op::Up: Up(); break;
                case Op::GroundOff: SetGround(false); break;
                case Op::GroundOn: SetGround(true); break;
                case Op::MoveBallRight: TheBall().Object().SetPosition({1, 0, 0}); break;
            }
        }
        EXPECT_EQ(AimState(), c.state);
        // Holds for "Armed" as well as "Idle": a release in the air keeps the aim but takes the
        // preview away.
        EXPECT_FALSE(Container().ActiveSelf());
        EXPECT_EQ(TakeEvents(), c.events);
        const fb::Vec2 v = Body().Velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4);
        // Sound and event go together, even for the launch with no impulse; a release that
        // launches nothing must be silent.
        const bool fired = !c.events.empty();
        EXPECT_EQ(TakeSounds(), fired ? std::vector<std::string>{"oneshot Shoot GlobalSound"} : std::vector<std::string>{});
        engine.reset();
    }
}

// Only the fire state has a launch sound of its own; the other three share the plain one. Both
// matchers want exactly one entry, so a doubled sound or event fails too.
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
        // Drops whatever the change of state played, leaving the launch as the only sound to
        // compare.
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
    // Switched off after the aim has begun, so the release still reaches a ball that holds a valid
    // aim; disabling it earlier would test the start of the aim instead.
    TheBall().SetEnabled(false);
    Up();
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_THAT(TakeSounds(), IsEmpty());
}

// The hand object and the ShowHand flag must change together, and only when an aim really starts.
// The same drag is made twice, first without ground and then with it, so the ground is the only
// difference between the two outcomes.
TEST_F(BallAimTest, TheFirstAimHidesTheHintHandAndClearsItsFlag) {
    Start(json::array({Ground()}));
    fb::GameObject& hand = *TheBall().HandObject.get();
    hand.SetActive(true);  // the level manager shows it at level start
    const fb::Vec2 s = BallOnScreen();

    SetGround(false);  // an aim begun in the air is no aim
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    Up();
    EXPECT_TRUE(hand.ActiveSelf());
    EXPECT_TRUE(game::GameGlobals::PlayerData.ShowHand);

    SetGround(true);
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    // Checked before the release: it is the start of the aim that hides the hand, not the launch.
    EXPECT_FALSE(hand.ActiveSelf());
    EXPECT_FALSE(game::GameGlobals::PlayerData.ShowHand);
    Up();
}

// Losing the touch in the middle of a drag cancels the aim outright. The ball must end up "Idle",
// not "Armed", or a later touch could launch from a start point the player has long left.
TEST_F(BallAimTest, ADragTakenAwayIsNoRelease) {
    Start(json::array({Ground()}));
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{100, 0});
    ASSERT_EQ(AimState(), "Aiming");
    engine->FindAny("Touch")->GetComponent<fb::TouchLayer>()->SetEnabled(false);  // a pause panel
    // The loss of the touch is looked for after a frame has run, not at the SetEnabled call
    // itself.
    Frames(1);
    EXPECT_EQ(AimState(), "Idle");
    EXPECT_FALSE(Container().ActiveSelf());
    // The finger leaves the screen after the cancel, and that late release must not launch the
    // ball.
    Up();
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

// Without fade fields in the template, dot i has the alpha (dot alpha - i / 30) x 0.5, never below
// zero. With dot alpha 1, dot 15 gets 0.25; with 0.4, the dots from 12 on are fully transparent,
// which is what the clamp is there for.
TEST_F(BallAimTest, ThirtyDotsFadeAlongThePreview) {
    for (float alpha : {1.0f, 0.4f}) {
        SCOPED_TRACE("dot alpha " + std::to_string(alpha));
        Options o;
        o.dotAlpha = alpha;
        Start(json::array({Ground()}), {0, 0}, o);
        auto& dots = FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory");
        ASSERT_EQ(dots.size(), 30u);
        // The dots exist from the start of the level, but their container stays off until there is
        // an aim.
        EXPECT_FALSE(Container().ActiveSelf());
        for (size_t i = 0; i < dots.size(); ++i) {
            EXPECT_EQ(dots[i]->Parent(), &Container());
            const float expected = std::max(0.0f, (alpha - static_cast<float>(i) / 30) * 0.5f);
            EXPECT_NEAR(dots[i]->GetComponent<fb::SpriteRenderer>()->color.a, expected, 1e-6) << "dot " << i;
        }
        engine.reset();
    }
}

// The preview has to follow the same stepping as the physics, not the smooth formula. Two of the
// drags have a result that can be written down and are checked against it; 0.5 is checked only
// against the real flight.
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
        // Pulled down and to the left, the ball leaves up and to the right, clear of the floor; a
        // contact during the compared steps would bend the flight away from the dots. The pull is
        // about 116.6 pixels long, so the power is about 6.48.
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
            // Each step adds gravity to the velocity before moving, so after n steps the fall is g
            // x 0.02² x n(n + 1) / 2 and not g x t² / 2. For n = 2 the factor is 0.0004 x 3 =
            // 0.0012, where the smooth curve would have 0.0008.
            if (drag == 0) expected = p + v * t + fb::Vec2{0, -9.81f} * (0.02f * 0.02f * n * (n + 1) / 2.0f);
            if (drag == 0 || drag == 50) {
                EXPECT_NEAR(dots[n].x, expected.x, 1e-4) << "dot " << n;
                EXPECT_NEAR(dots[n].y, expected.y, 1e-4) << "dot " << n;
            }
        }
        Up();  // this frame's steps come before the release
        // Starts at 1 because dot 0 is the place the ball leaves from; after that one physics step
        // must bring the ball to each next dot.
        for (int n = 1; n < 30; ++n) {
            Steps(1);
            const fb::Vec2 at = TheBall().Object().Position().xy();
            EXPECT_NEAR(at.x, dots[n].x, 1e-4) << "step " << n;
            EXPECT_NEAR(at.y, dots[n].y, 1e-4) << "step " << n;
        }
        engine.reset();
    }
}

// The shipped ball spaces its dots along the flight and looks further ahead: each dot
// still stands exactly where the ball will be after some whole number of steps, in order,
// at least the spacing from the one before, and none is left out that would fit.
TEST_F(BallAimTest, SpacedDotsStandOnTheFlightAtLeastTheSpacingApart) {
    for (float spacing : {0.45f, 1.0f}) {
        SCOPED_TRACE("spacing " + std::to_string(spacing));
        Options o;
        o.gravity = {0, -9.81};
        o.linearDrag = 0.1f;
        // The 60 steps reach 1.2 seconds ahead, twice what 30 dots one step apart would need, so
        // the flight recorded below is 60 steps long as well.
        o.ballFields = {{"TrajectoryDotSpacing", spacing}, {"TrajectorySteps", 60}};
        Start(json::array({Floor()}), {0, 0}, o);
        Steps(75);
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        Move(s + fb::Vec2{-120, -140});
        Frames(1);
        std::vector<fb::Vec2> dots;
        size_t hidden = 0;
        for (auto& dot : FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory")) {
            if (dot->ActiveSelf()) {
                // Unused dots are hidden at the tail of the list, so a shown dot after a hidden
                // one would mean a gap in the preview.
                ASSERT_EQ(hidden, 0u) << "the shown dots come first";
                dots.push_back(dot->Position().xy());
            } else {
                ++hidden;
            }
        }
        ASSERT_GE(dots.size(), 5u);
        EXPECT_EQ(dots.size() + hidden, 30u);
        std::vector<fb::Vec2> flight = {TheBall().Object().Position().xy()};
        Up();
        for (int n = 1; n <= 60; ++n) {
            Steps(1);
            flight.push_back(TheBall().Object().Position().xy());
        }
        // The index into the flight only moves forward. A dot standing behind the one before it
        // therefore finds no match and runs off the end, which is how a wrong order is caught.
        size_t next = 0;
        for (size_t d = 0; d < dots.size(); ++d) {
            while (next < flight.size() && fb::Distance(flight[next], dots[d]) > 1e-4f) ++next;
            ASSERT_LT(next, flight.size()) << "dot " << d << " is on no step of the flight, or out of order";
            if (d > 0) {
                EXPECT_GE(fb::Distance(dots[d], dots[d - 1]), spacing - 1e-4f) << "dot " << d;
                // Walks back from this dot's step to the one of the dot before. The steps in
                // between were passed over, which is right only if each lies nearer to the earlier
                // dot than the spacing; one further away should have had a dot itself.
                for (size_t between = 1; fb::Distance(flight[next - between], dots[d]) > 1e-4f &&
                                         fb::Distance(flight[next - between], dots[d - 1]) > 1e-4f;
                     ++between) {
                    EXPECT_LT(fb::Distance(flight[next - between], dots[d - 1]), spacing) << "a dot left out";
                }
            }
            // Steps past the match so that two dots cannot claim the same step.
            ++next;
        }
        // Hidden dots mean the preview ran out of steps, not of dots, so no later step may lie a
        // full spacing from the last dot. With all 30 shown the flight may go on beyond them, and
        // nothing is asked of it.
        if (hidden > 0) {
            for (size_t n = next; n < flight.size(); ++n) {
                EXPECT_LT(fb::Distance(flight[n], dots.back()), spacing) << "the preview ends early at step " << n;
            }
        }
        engine.reset();
    }
}

// Fade, strength and shrinking along the preview come from the ball's fields; the outline
// fades with the fill.
TEST_F(BallAimTest, TheDotsFadeAndShrinkAsTheBallSays) {
    Options o;
    o.ballFields = {{"TrajectoryFade", 0.6}, {"TrajectoryOpacity", 1}, {"TrajectoryShrink", 0.35}};
    Start(json::array({Ground()}), {0, 0}, o);
    auto& dots = FieldOf<std::vector<fb::Ref<fb::GameObject>>>(TheBall(), "_trajectory");
    ASSERT_EQ(dots.size(), 30u);
    for (size_t i = 0; i < dots.size(); ++i) {
        const auto* sprite = dots[i]->GetComponent<fb::SpriteRenderer>();
        const float alpha = 1 - 0.6f * static_cast<float>(i) / 30;
        EXPECT_NEAR(sprite->color.a, alpha, 1e-6) << "dot " << i;
        EXPECT_NEAR(sprite->outlineColor.a, alpha, 1e-6) << "dot " << i;
        EXPECT_NEAR(dots[i]->LocalScale().x, 1 - 0.35f * static_cast<float>(i) / 29, 1e-6) << "dot " << i;
    }
    EXPECT_NEAR(dots.back()->GetComponent<fb::SpriteRenderer>()->color.a, 0.42f, 1e-6);
}

// Full power is the same share of the screen's short side everywhere: 234 pixels at the
// runner's 1280x720, more on a larger window, and the same on a portrait phone as on
// its landscape.
TEST_F(BallAimTest, FullPowerIsADragThatFitsTheScreen) {
    struct Case {
        int width, height;
        float fullDrag;
    };
    for (const Case c : {Case{1280, 720, 234}, Case{1920, 1080, 351}, Case{720, 1280, 234}, Case{2560, 1440, 468},
                         Case{800, 600, 195}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Start(json::array({Ground()}));
        engine->SetScreenSize(c.width, c.height);
        Frames(1);
        EXPECT_FLOAT_EQ(TheBall().FullPowerDrag(), c.fullDrag);
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        Move(s);
        ASSERT_EQ(AimState(), "Aiming");
        Move(s + fb::Vec2{c.fullDrag / 2, 0});
        EXPECT_NEAR(Power(), 6.5f, 1e-4);
        // Pulled down here and sideways above, so that a full drag measured along one axis only
        // would be noticed.
        Move(s + fb::Vec2{0, -c.fullDrag});
        EXPECT_NEAR(Power(), 13, 1e-4);
        Move(s + fb::Vec2{c.fullDrag * 1.5f, 0});
        EXPECT_FLOAT_EQ(Power(), 13);
        engine.reset();
    }
}

// The pull band: from the ball to the finger, held at the full-power length, in the colour
// of the power; no band while there is no pull; gone with the dots at the release.
TEST_F(BallAimTest, ThePullBandRunsFromTheBallToTheFingerInThePowersColour) {
    Options o;
    o.withBand = true;
    Start(json::array({Ground()}), {0, 0}, o);
    fb::GameObject* band = engine->FindAny("PullBand");
    ASSERT_NE(band, nullptr);
    auto* aimBand = band->GetComponent<game::AimBand>();
    auto* core = band->FindChild("Core")->GetComponent<fb::LineRenderer>();
    auto* edge = band->FindChild("Edge")->GetComponent<fb::LineRenderer>();
    fb::GameObject* knob = band->FindChild("Knob");
    const fb::Vec2 s = BallOnScreen();
    const fb::Vec3 ball = TheBall().Object().Position();
    // The pulls are given in screen pixels, but the line's points are in world units.
    const float unitsPerPixel = 1 / MainCamera().PixelsPerUnit();
    Down(s + fb::Vec2{30, 0});
    Move(s);
    ASSERT_EQ(AimState(), "Aiming");
    // The band object is on as soon as the aim starts, yet with no pull its lines have no points
    // and the knob is off, so nothing is drawn.
    EXPECT_TRUE(band->ActiveInHierarchy());
    EXPECT_TRUE(core->positions.empty()) << "no pull yet";
    EXPECT_FALSE(knob->ActiveSelf());

    struct Pull {
        fb::Vec2 finger;  // pixels from the ball
        fb::Vec2 end;     // where the band ends, pixels from the ball
        float power;
    };
    // The last pull is 500 pixels long and is cut to 234 in the same direction: 234 / 500 = 0.468,
    // which turns (300, -400) into (140.4, -187.2). It has to stay last, because the full-power
    // colour is checked after the loop with this pull still held.
    for (const Pull p : {Pull{{-117, 0}, {-117, 0}, 6.5f}, Pull{{0, -60}, {0, -60}, 60.0f / 18},
                         Pull{{300, -400}, {140.4f, -187.2f}, 13}}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{p.finger.x, p.finger.y}));
        Move(s + p.finger);
        Frames(1);
        ASSERT_EQ(core->positions.size(), 2u);
        EXPECT_NEAR(core->positions[0].x, ball.x, 1e-4);
        EXPECT_NEAR(core->positions[0].y, ball.y, 1e-4);
        EXPECT_NEAR(core->positions[1].x, ball.x + p.end.x * unitsPerPixel, 1e-3);
        EXPECT_NEAR(core->positions[1].y, ball.y + p.end.y * unitsPerPixel, 1e-3);
        EXPECT_EQ(edge->positions, core->positions);
        // The edge runs along the same points as the core and is wider by its border on both
        // sides, hence twice edgeWidth.
        EXPECT_NEAR(edge->startWidth - core->startWidth, 2 * aimBand->edgeWidth, 1e-6) << "the edge shows round the core";
        const fb::Color expected = aimBand->ColorAt(p.power / 13);
        EXPECT_NEAR(core->color.r, expected.r, 1e-4);
        EXPECT_NEAR(core->color.g, expected.g, 1e-4);
        EXPECT_NEAR(core->color.b, expected.b, 1e-4);
        EXPECT_TRUE(knob->ActiveSelf());
        EXPECT_NEAR(knob->Position().x, core->positions[1].x, 1e-4);
    }
    EXPECT_EQ(core->color, aimBand->fullPowerColor);
    // Guards the colour checks above, which would pass just as well if the colour did not depend
    // on the power.
    EXPECT_NE(aimBand->ColorAt(0), aimBand->ColorAt(1));
    Up();
    EXPECT_FALSE(band->ActiveInHierarchy());
}

TEST_F(BallAimTest, AimedWhileMovingThePreviewStartsFromTheVelocityTheLaunchGives) {
    // A heavy ball (mass 2) still moving at 3 units/s over the terrain (no gravity,
    // so nothing but the launch changes its velocity): the dots start from its
    // velocity plus the impulse over the mass, and the flight after the release
    // follows them from where it left.
    Options o;
    o.mass = 2;
    // The terrain is 80 wide so that the sideways drift keeps the ball over it through the aim and
    // the whole flight; leaving it would put the ball in the air and no launch would come.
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
    // Read from the ball and not taken as s, because the ball is moving and its point on the
    // screen does not stay where it was measured.
    const fb::Vec2 start = FieldOf<fb::Vec2>(TheBall(), "_panStartPoint");
    const fb::Vec2 impulse = (start - finger).Normalized() * Power();
    // The impulse is divided by the mass of 2 and added to the 3 units/s the ball already has; the
    // launch does not replace the old velocity.
    const fb::Vec2 expected = fb::Vec2{3, 0} + impulse * 0.5f;
    ASSERT_EQ(dots.size(), 30u);
    // Without gravity the dots lie on a straight line, so 29 steps of 0.02 s cover 0.58 times the
    // velocity. Differences between dots are compared, since the ball moves on between the preview
    // and the release and absolute places would not match.
    EXPECT_NEAR(dots[29].x - dots[0].x, expected.x * 0.02f * 29, 1e-3);
    EXPECT_NEAR(dots[29].y - dots[0].y, expected.y * 0.02f * 29, 1e-3);
    Up();
    ASSERT_THAT(TakeEvents(), ElementsAre("fired"));
    EXPECT_NEAR(Body().Velocity().x, expected.x, 1e-4);
    EXPECT_NEAR(Body().Velocity().y, expected.y, 1e-4);
    const fb::Vec2 from = TheBall().Object().Position().xy();
    for (int n = 1; n < 30; ++n) {
        Steps(1);
        const fb::Vec2 flown = TheBall().Object().Position().xy() - from;
        EXPECT_NEAR(flown.x, dots[n].x - dots[0].x, 1e-3) << "step " << n;
        EXPECT_NEAR(flown.y, dots[n].y - dots[0].y, 1e-3) << "step " << n;
    }
}

// Runs through the state changes, effect, damage, re-enabling and a launch on a ball with only a
// body, a collider and its touch area. Much of what is tested is simply that none of these calls
// needs an absent piece.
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
    o.withTerrainLayer = false;
    Start(json::array(), {0, 0}, o);
    game::Ball& ball = TheBall();
    // With no renderer to measure, the distance comes from the circle's radius of 0.5.
    EXPECT_FLOAT_EQ(FieldOf<float>(ball, "_distanceToGround"), 0.5f) << "from the collider";
    ball.ActivateStateFireball();
    ball.ActivateStateElectricball();
    ball.SetActiveFireballEffect(true);
    ball.DamageBall();
    // Damage takes the electric state away and leaves a plain ball; "damaged" is the only event of
    // the whole sequence.
    EXPECT_EQ(ball.BallState(), State::Normal);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
    // Off and on again runs the ball's enabling a second time, also without the pieces.
    ball.Object().SetActive(false);
    ball.Object().SetActive(true);

    EXPECT_FALSE(ball.IsGrounded());
    // With no terrain layer the ball counts as grounded by lying still: 25 steps of 0.02 s make
    // the 0.5 s. Without this wait the drag below would begin in the air and launch nothing.
    Steps(25);
    EXPECT_TRUE(ball.IsGrounded()) << "still for 0.5 s";
    const fb::Vec2 s = BallOnScreen();
    Down(s + fb::Vec2{30, 0});
    Move(s + fb::Vec2{90, 0});
    Up();
    EXPECT_THAT(TakeEvents(), ElementsAre("fired"));
    // The usual scale holds for this ball too: 90 / 18 = 5, against the pull.
    EXPECT_NEAR(Body().Velocity().x, -5, 1e-4);
}

}  // namespace
}  // namespace balltest
