// Power-up states: buying, extending, replacing and running out, the pause, the
// arena's resting Spike state, and damage or the portal ending a power-up.

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider2D.h"
#include "game/objects/Portal.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

// BallStateTest::Run turns these into calls on the ball, so a new kind needs a branch there.
enum class Do { Buy, Wait, Pause, Resume, Damage, EnterPortal, FireEffect, ArenaResting };

// One row of a case: an action with its arguments, then what must hold once Run is done. The
// seconds count after any action, so a Pause row with 5 also runs twenty quarter-second frames.
struct Step {
    Do action;
    State state = State::Normal;  // Buy
    float seconds = 0;            // Wait
    bool flag = false;            // FireEffect
    // After the step:
    State expectState = State::Normal;
    // -1 means no timer is running; 0 is the one frame on which a power-up has just run out.
    float expectRemaining = -1;
    const char* expectEffect = "";  // the one effect child shown, or ""
    const char* expectLoop = "";    // the clip looping on the ball's own source, or ""
    std::vector<std::string> expectEvents = {};
};

// No seconds pass in such a row, so the time left is compared at its full value: 10 after a
// purchase, not 9.75.
Step Buy(State s, State expect, float remaining, const char* effect, const char* loop) {
    return {Do::Buy, s, 0, false, expect, remaining, effect, loop};
}
// The seconds should be a multiple of 0.25, because Run rounds them to whole quarter-second
// frames.
Step Wait(float seconds, State expect, float remaining, const char* effect, const char* loop) {
    return {Do::Wait, State::Normal, seconds, false, expect, remaining, effect, loop};
}

// A sequence played on one fresh ball. Each step starts from where the one before it left the
// ball, so their order matters.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

class BallStateTest : public BallTest {
protected:
    // Acts first and lets the time pass afterwards, so a Resume of 1 second counts that whole
    // second down. Buying a state other than Fire, Spike or Electric calls nothing. The expected
    // fields are left for the caller to compare.
    void Run(const Step& s) {
        game::Ball& ball = TheBall();
        switch (s.action) {
            case Do::Buy:
                if (s.state == State::Fire) ball.ActivateStateFireball();
                if (s.state == State::Spike) ball.ActivateStateSpikeball();
                if (s.state == State::Electric) ball.ActivateStateElectricball();
                break;
            case Do::Wait:
                break;
            case Do::Pause:
                engine->SetTimeScale(0);
                break;
            case Do::Resume:
                engine->SetTimeScale(1);
                break;
            case Do::Damage:
                ball.DamageBall();
                break;
            case Do::EnterPortal: {
                // The portal is built right on top of the ball, so a single physics step is enough
                // for its trigger to meet the ball.
                fb::GameObject* portal = engine->CreateObject("Portal");
                portal->SetPosition(ball.Object().Position());
                portal->SetLayer(engine->LayerIndex("Triggers"));
                portal->AddComponent<fb::BoxCollider2D>()->isTrigger = true;
                portal->AddComponent<game::Portal>();
                Steps(1);
                break;
            }
            case Do::FireEffect:
                ball.SetActiveFireballEffect(s.flag);
                break;
            case Do::ArenaResting:
                // Both settings come before ActivateStateNormal, which then puts the ball in Spike
                // with no timer. A Fire bought later lasts 30 seconds and falls back to Spike.
                ball.StateDurationIncrease = 30;
                ball.DefaultNormalState = State::Spike;
                ball.ActivateStateNormal();
                break;
        }
        // Quarter seconds add up exactly, so the timer's arithmetic is exact too.
        const int frames = static_cast<int>(s.seconds / 0.25f + 0.5f);
        // 9.75 seconds make 39 frames. The 0.5 added above rounds to the nearest frame instead of
        // cutting down.
        Frames(frames, 0.25);
        if (frames == 0) Frames(1, 0);  // the timer refreshes without time passing
    }

    // Joins the names of all effects that are on, so two left on together read as
    // "FireballSpikeball" and match no expected value. The ball must have all three children, as
    // the result of FindChild is used directly.
    std::string ShownEffect() {
        std::string shown;
        for (const char* name : {"Fireball", "Spikeball", "Electricball"}) {
            if (TheBall().Object().FindChild(name)->ActiveSelf()) shown += name;
        }
        return shown;
    }

    // Gives "" only when the source is fully cleared. A clip that was stopped but left in place
    // reads as "FireLoop (not looping) (silent)" and fails the comparison.
    std::string Loop() {
        fb::AudioSource& s = LocalSource();
        if (s.clip.empty() && !s.loop && !s.IsPlaying()) return "";
        return s.clip.name + (s.loop ? "" : " (not looping)") + (s.IsPlaying() ? "" : " (silent)");
    }
};

// The times follow from a 10 second power-up: 6 seconds of Fire leave 4, and buying it again gives
// 4 + 10 = 14, while Spike bought with 7 seconds of Fire left starts at 10. Events are drained at
// every step, so one that a row does not list fails that row.
TEST_F(BallStateTest, PowerUpsFollowTheirTable) {
    const std::vector<Case> cases = {
        {"the same power-up again adds to the time left",
         {Buy(State::Fire, State::Fire, 10, "Fireball", "FireLoop"),
          Wait(6, State::Fire, 4, "Fireball", "FireLoop"),
          Buy(State::Fire, State::Fire, 14, "Fireball", "FireLoop"),
          Wait(14, State::Normal, 0, "", ""),
          Wait(0.25f, State::Normal, -1, "", "")}},
        {"another power-up replaces it at once",
         {Buy(State::Fire, State::Fire, 10, "Fireball", "FireLoop"),
          Wait(3, State::Fire, 7, "Fireball", "FireLoop"),
          Buy(State::Spike, State::Spike, 10, "Spikeball", ""),
          Wait(9.75f, State::Spike, 0.25f, "Spikeball", ""),
          Buy(State::Electric, State::Electric, 10, "Electricball", "ElectricLoop")}},
        {"running out reads 0 for one frame, then -1",
         {Buy(State::Electric, State::Electric, 10, "Electricball", "ElectricLoop"),
          Wait(9.75f, State::Electric, 0.25f, "Electricball", "ElectricLoop"),
          Wait(0.25f, State::Normal, 0, "", ""),
          Wait(0.25f, State::Normal, -1, "", "")}},
        {"a pause holds the time left",
         {Buy(State::Fire, State::Fire, 10, "Fireball", "FireLoop"),
          Wait(2, State::Fire, 8, "Fireball", "FireLoop"),
          {Do::Pause, State::Normal, 5, false, State::Fire, 8, "Fireball", "FireLoop"},
          {Do::Resume, State::Normal, 1, false, State::Fire, 7, "Fireball", "FireLoop"}}},
        {"arena: resting Spike without a timer, power-ups of 30 s return to Spike",
         {{Do::ArenaResting, State::Normal, 0, false, State::Spike, -1, "Spikeball", ""},
          Buy(State::Spike, State::Spike, -1, "Spikeball", ""),
          Buy(State::Fire, State::Fire, 30, "Fireball", "FireLoop"),
          Wait(29.75f, State::Fire, 0.25f, "Fireball", "FireLoop"),
          Wait(0.25f, State::Spike, 0, "Spikeball", ""),
          Wait(0.25f, State::Spike, -1, "Spikeball", "")}},
        {"damage ends a power-up",
         {Buy(State::Fire, State::Fire, 10, "Fireball", "FireLoop"),
          {Do::Damage, State::Normal, 0, false, State::Normal, -1, "", "", {"damaged"}}}},
        {"the portal ends a power-up",
         {Buy(State::Electric, State::Electric, 10, "Electricball", "ElectricLoop"),
          {Do::EnterPortal, State::Normal, 0, false, State::Normal, -1, "", "", {"portal"}}}},
        {"the flames follow SetActiveFireballEffect only in the Fire state",
         {{Do::FireEffect, State::Normal, 0, true, State::Normal, -1, "", ""},
          Buy(State::Fire, State::Fire, 10, "Fireball", "FireLoop"),
          {Do::FireEffect, State::Normal, 0, false, State::Fire, 10, "", "FireLoop"},
          {Do::FireEffect, State::Normal, 0, true, State::Fire, 10, "Fireball", "FireLoop"},
          Buy(State::Spike, State::Spike, 10, "Spikeball", ""),
          {Do::FireEffect, State::Normal, 0, true, State::Spike, 10, "Spikeball", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(json::array());
        game::Ball& ball = TheBall();
        ASSERT_EQ(ball.BallState(), State::Normal);
        ASSERT_EQ(ball.ReminingTime(), -1);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& s = c.steps[i];
            Run(s);
            EXPECT_EQ(ball.BallState(), s.expectState);
            EXPECT_NEAR(ball.ReminingTime(), s.expectRemaining, 1e-5);
            EXPECT_EQ(ShownEffect(), s.expectEffect);
            EXPECT_EQ(Loop(), s.expectLoop);
            EXPECT_EQ(TakeEvents(), s.expectEvents);
        }
        // The old engine goes before the next Start, which would otherwise build the new one while
        // this one still lives.
        engine.reset();
    }
}

TEST_F(BallStateTest, ABallBackAtRestHasNoTimeLeftEvenHiddenAndPaused) {
    // The level manager hides the ball at once after damage and the end-of-run panel
    // pauses the game: no frame of the ball runs, yet the time label reads the ball.
    for (Do route : {Do::Damage, Do::EnterPortal}) {
        SCOPED_TRACE(route == Do::Damage ? "damage" : "portal");
        Start(json::array());
        game::Ball& ball = TheBall();
        // Runs inside the ball's own event, so the ball is already paused and inactive when
        // DamageBall or the portal's step returns. The timer therefore has to be cleared without
        // help from a later update.
        auto hide = [this](game::Ball& b, const fb::EventArgs&) {
            engine->SetTimeScale(0);
            b.Object().SetActive(false);
        };
        ball.BallDamaged.Add(hide);
        ball.BallInPortal.Add(hide);
        ball.ActivateStateFireball();
        // Thirteen quarters take 3.25 from the 10 seconds, so there is still time left for the
        // ending to clear.
        Frames(13, 0.25);  // 6.75 s left
        ASSERT_NEAR(ball.ReminingTime(), 6.75f, 1e-5);
        if (route == Do::Damage) {
            ball.DamageBall();
        } else {
            Run({Do::EnterPortal});
        }
        // Shows that the handler ran; a route that raised no event would leave the ball visible
        // and the checks below would test something else.
        ASSERT_FALSE(ball.Object().ActiveSelf());
        EXPECT_EQ(ball.ReminingTime(), -1);
        Frames(4, 0.25);
        EXPECT_EQ(ball.ReminingTime(), -1);
        EXPECT_EQ(ball.BallState(), State::Normal);
        engine.reset();
    }
}

// Start keeps a TestBall written before it. Fireball gives no "active" here and so begins shown.
// ShownEffect can't be used, as this ball has no Electricball child.
TEST_F(BallStateTest, CreationLeavesTheTemplatesEffectsAsTheyAre) {
    // The effects are hidden by the template, not by the ball; a template that shows
    // one keeps showing it until a state change hides them all.
    WriteTemplate("TestBall", {{"name", "Ball"},
                               {"components", json::array({{{"type", "Ball"}}, {{"type", "AudioSource"}}})},
                               {"children", json::array({{{"name", "Fireball"}},
                                                         {{"name", "Spikeball"}, {"active", false}}})}});
    Start(json::array());
    game::Ball& ball = TheBall();
    EXPECT_TRUE(ball.Object().FindChild("Fireball")->ActiveSelf());
    // The ball was never in the Fire state, yet entering Spike must hide the flames.
    ball.ActivateStateSpikeball();
    EXPECT_FALSE(ball.Object().FindChild("Fireball")->ActiveSelf());
    EXPECT_TRUE(ball.Object().FindChild("Spikeball")->ActiveSelf());
    // No Electricball child: the Electric state runs without its effect.
    ball.ActivateStateElectricball();
    EXPECT_EQ(ball.BallState(), State::Electric);
    EXPECT_FALSE(ball.Object().FindChild("Spikeball")->ActiveSelf());
}

}  // namespace
}  // namespace balltest
