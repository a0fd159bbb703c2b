// Contacts on real collisions and overlaps: the hazard table, the breaking table, the
// bounce sound, and the rules that keep one hit from counting twice.

#include "game/objects/Dangerous.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "tests/support/BallStates.h"
#include "tests/support/HazardRows.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using fbtest::EnterState;
using fbtest::StateName;

// The two keys differ only in case: "type" picks the component to build, "Type" fills that
// component's own field.
json DangerousOf(const char* kind) { return {{"type", "Dangerous"}, {"Type", kind}}; }

// A hazard 1.5 to the right of the ball: a solid block, or a trigger area, with or
// without a Monster (then under a holder, as monsters are built).
json Hazard(const char* kind, bool monster, bool trigger) {
    json components = json::array({DangerousOf(kind)});
    if (monster) components.push_back({{"type", "Monster"}});
    json hazard = Box("Hazard", {0, 0}, {1, 1}, trigger ? "Triggers" : "Objects", components, trigger);
    // The holder carries the whole offset and the box sits at its origin. The box's near face is
    // at x = 1.0 and the ball's edge at 0.5, which leaves a gap of 0.5 to cross.
    return {{"name", "Holder"}, {"position", {1.5, 0, 0}}, {"children", json::array({hazard})}};
}

class BallContactTest : public BallTest {};

// Runs each table row against each state twice, as a solid block and as a trigger area, with a
// fresh engine every time. The expected events, survivors, final state and sounds all derive from
// the row's single outcome value.
TEST_F(BallContactTest, HazardsFollowTheirTableOnContactsAndOverlaps) {
    for (bool trigger : {false, true}) {
        for (const fbtest::HazardRow& row : fbtest::HazardTable()) {
            for (auto [state, outcome] : row.outcomes.ByState()) {
                SCOPED_TRACE(std::string(trigger ? "area " : "block ") + row.kind + (row.monster ? " monster, " : ", ") +
                             StateName(state) + " ball");
                Start(json::array({Hazard(row.kind, row.monster, trigger)}));
                EnterState(TheBall(), state);
                // Drains what was recorded while the scene started and the state was entered, so
                // the later check sees only the sounds of the hit.
                TakeSounds();
                Body().SetVelocity({5, 0});
                // At 5 units per second the ball crosses the 0.5 gap in 0.1 s, or 5 steps; the
                // other 10 leave time for a second report, which would fail the exact comparisons
                // below.
                Steps(15);

                const bool damaged = fbtest::Damages(outcome);
                const bool killed = fbtest::Kills(outcome);
                EXPECT_EQ(TakeEvents(), fbtest::HazardEvents(outcome));
                // Killing and damaging are checked apart, since one contact can do both: a Fire
                // ball that hits a monster destroys it and is damaged too.
                EXPECT_EQ(Exists("Hazard"), !killed);
                EXPECT_EQ(Exists("Boom"), damaged) << "the explosion";
                EXPECT_EQ(TheBall().BallState(), damaged ? State::Normal : state);
                // Blocks bounce the ball unless it was damaged; areas never do.
                std::vector<std::string> sounds;
                if (damaged) sounds.push_back("oneshot Explode GlobalSound");
                if (!trigger && !damaged) sounds.push_back("oneshot Bounce GlobalSound");
                EXPECT_EQ(TakeSounds(), sounds);
                // Start assigns a new engine over the old pointer, which would build the new one
                // while the old still lives. The reset ends the old engine first.
                engine.reset();
            }
        }
    }
}

// One breakable type met by one ball state. The three speeds straddle the limit: false, true, true
// means that exactly 3.0 is already enough.
struct BreakRow {
    const char* type;
    State state;
    bool at29, at30, at31;  // broken at a contact speed of 2.9, 3.0, 3.1
};

TEST_F(BallContactTest, BreakablesFollowTheirTable) {
    // Fire breaks wood at all three speeds, Spike needs 3.0 for wood and for stone, and
    // "Undefined" stands up to all four states.
    const std::vector<BreakRow> rows = {
        {"WoodenBox", State::Normal, false, false, false}, {"WoodenBox", State::Fire, true, true, true},
        {"WoodenBox", State::Spike, false, true, true},    {"WoodenBox", State::Electric, false, false, false},
        {"StoneBlock", State::Normal, false, false, false}, {"StoneBlock", State::Fire, false, false, false},
        {"StoneBlock", State::Spike, false, true, true},    {"StoneBlock", State::Electric, false, false, false},
        {"Undefined", State::Normal, false, false, false},  {"Undefined", State::Fire, false, false, false},
        {"Undefined", State::Spike, false, false, false},   {"Undefined", State::Electric, false, false, false},
    };
    for (const BreakRow& row : rows) {
        const std::pair<float, bool> speeds[] = {{2.9f, row.at29}, {3.0f, row.at30}, {3.1f, row.at31}};
        for (auto [speed, breaks] : speeds) {
            SCOPED_TRACE(std::string(row.type) + ", " + StateName(row.state) + " ball at " + std::to_string(speed));
            json crate = Box("Crate", {1.5, 0}, {1, 1}, "Objects",
                             json::array({{{"type", "Breakable"},
                                           {"Type", row.type},
                                           {"BreakEffect", {{"template", "TestDebris"}}},
                                           {"BreakSound", {{"clip", "Break"}}}}}));
            Start(json::array({crate}));
            EnterState(TheBall(), row.state);
            TakeSounds();
            Body().SetVelocity({speed, 0});
            // 20 steps are 0.4 s. The slowest ball, at 2.9, needs about 0.17 s for the gap, so a
            // crate that survives has really been hit.
            Steps(20);
            EXPECT_EQ(Exists("Crate"), !breaks);
            EXPECT_EQ(Exists("Debris"), breaks);
            // The bounce is expected even when the crate breaks, and before the break sound; the
            // comparison fails if the two swap places.
            std::vector<std::string> sounds = {"oneshot Bounce GlobalSound"};
            if (breaks) sounds.push_back("oneshot Break GlobalSound");
            EXPECT_EQ(TakeSounds(), sounds);
            // Breaking a crate is no kill and does no damage, so none of the four recorded ball
            // events may appear.
            EXPECT_THAT(TakeEvents(), IsEmpty());
            engine.reset();
        }
    }
}

// The limit itself is silent: 1.0 gives no sound and 1.1 does.
TEST_F(BallContactTest, BounceSoundNeedsMoreThanOneUnitPerSecond) {
    const std::pair<float, bool> cases[] = {{0.9f, false}, {1.0f, false}, {1.1f, true}};
    for (auto [speed, sound] : cases) {
        SCOPED_TRACE(speed);
        Start(json::array({Box("Wall", {1.5, 0}, {1, 1}, "Objects")}));
        TakeSounds();
        Body().SetVelocity({speed, 0});
        // The silent cases prove something only if the ball arrives. At 0.9 it needs about 0.56 s
        // for the 0.5 gap, or 28 steps, so 50 steps cover it; a much shorter run would pass
        // without a contact.
        Steps(50);
        EXPECT_EQ(TakeSounds(), sound ? std::vector<std::string>{"oneshot Bounce GlobalSound"} : std::vector<std::string>{});
        engine.reset();
    }
}

TEST_F(BallContactTest, ARollingBallHitsAsHardAsItMovesNotAsItsRimSpins) {
    // Rolling (spin matching the speed): the rim at the contact moves about 1.4 times
    // faster than the centre; the break and the bounce sound follow the centre.
    struct Row {
        float speed;
        bool breaks, sound;
    };
    // Each of the first two speeds falls below a limit that its rim speed exceeds. A ball at 0.9
    // has a rim speed of about 1.27, over the sound's limit of 1.0, and one at 2.2 about 3.11,
    // over the break limit of 3.0. Judged by the rim, both rows would fail.
    const Row rows[] = {{0.9f, false, false}, {2.2f, false, true}, {3.1f, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE("Spike ball rolling at " + std::to_string(row.speed));
        json crate = Box("Crate", {1.5, 0}, {1, 1}, "Objects",
                         json::array({{{"type", "Breakable"},
                                       {"Type", "WoodenBox"},
                                       {"BreakEffect", {{"template", "TestDebris"}}},
                                       {"BreakSound", {{"clip", "Break"}}}}}));
        Start(json::array({crate}));
        EnterState(TheBall(), State::Spike);
        TakeSounds();
        Body().SetVelocity({row.speed, 0});
        // Speed over radius gives radians per second, converted here to degrees: 2.2 / 0.5 is 4.4,
        // or about 252 degrees per second. The minus sign makes the spin clockwise, which is
        // rolling to the right.
        Body().SetAngularVelocity(-row.speed / 0.5f * fb::kDegPerRad);
        // The slowest row reaches the crate after about 0.56 s, within these 0.8 s.
        Steps(40);
        EXPECT_EQ(Exists("Crate"), !row.breaks);
        std::vector<std::string> sounds;
        if (row.sound) sounds.push_back("oneshot Bounce GlobalSound");
        if (row.breaks) sounds.push_back("oneshot Break GlobalSound");
        EXPECT_EQ(TakeSounds(), sounds);
        engine.reset();
    }
}

TEST_F(BallContactTest, ADamagingContactStillChecksItsBreakable) {
    // The arena's ball rests as Spike: the damage returns it to Spike, and the crate the
    // hazard sits on is still broken by the same contact. No bounce sound with damage.
    json crate = Box("Crate", {1.5, 0}, {1, 1}, "Objects",
                     json::array({DangerousOf("Spike"), {{"type", "Breakable"}, {"Type", "WoodenBox"}}}));
    Start(json::array({crate}));
    // The resting state has to be set before the switch to normal, so that the switch lands on
    // Spike.
    TheBall().DefaultNormalState = State::Spike;
    TheBall().ActivateStateNormal();
    TakeSounds();
    Body().SetVelocity({5, 0});
    Steps(15);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
    EXPECT_FALSE(Exists("Crate"));
    // This crate names no BreakSound or BreakEffect, so its breaking shows only in its absence and
    // the explosion is the one sound expected.
    EXPECT_THAT(TakeSounds(), ElementsAre("oneshot Explode GlobalSound"));
}

// ---- one hit counts once -------------------------------------------------------------

TEST_F(BallContactTest, AMonsterDiesOnceWhateverTouchesItInTheSameStep) {
    // The colliders all go on one object, so a single monster is touched several ways at once. The
    // events are listed in the order they must arrive.
    struct Case {
        const char* name;
        json colliders;
        State state;
        std::vector<std::string> events;
    };
    auto box = [](bool trigger) { return json{{"type", "BoxCollider2D"}, {"size", {1, 1}}, {"isTrigger", trigger}}; };
    // Each row allows one kill however many colliders touch. Spike comes away unhurt, while Fire
    // and Electric are damaged as well, with the kill reported first.
    const std::vector<Case> cases = {
        {"two solid colliders", json::array({box(false), box(false)}), State::Spike, {"kill"}},
        {"a solid collider and a trigger", json::array({box(false), box(true)}), State::Spike, {"kill"}},
        {"a solid collider and a trigger, Fire ball", json::array({box(false), box(true)}), State::Fire,
         {"kill", "damaged"}},
        {"two triggers", json::array({box(true), box(true)}), State::Electric, {"kill", "damaged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json components = c.colliders;
        components.push_back(DangerousOf("Monster"));
        components.push_back({{"type", "Monster"}});
        // The holder below stands at x = 0.6, so the monster's box spans 0.1 to 1.1 and overlaps
        // the ball, which reaches 0.5.
        json monster = {{"name", "Bat"}, {"layer", "Objects"}, {"components", components}};
        // The ball starts inside the monster: everything begins in the first step, and
        // the five steps of one long frame would report the stays too.
        Start(json::array({{{"name", "Holder"}, {"position", {0.6, 0, 0}}, {"children", json::array({monster})}}}),
              {0, 0});
        EnterState(TheBall(), c.state);
        Frames(1, 0.1);
        EXPECT_EQ(TakeEvents(), c.events);
        EXPECT_FALSE(Exists("Bat"));
        // Another second, or 50 steps, shows that nothing is reported late.
        Frames(10, 0.1);
        EXPECT_THAT(TakeEvents(), IsEmpty());
        engine.reset();
    }
}

TEST_F(BallContactTest, ThePortalIsReportedOnceUntilTheBallIsShownAgain) {
    // Two nested squares on one portal both overlap the ball, yet they must yield one event.
    auto trigger = [](float w) { return json{{"type", "BoxCollider2D"}, {"size", {w, w}}, {"isTrigger", true}}; };
    json portal = {{"name", "Portal"},
                   {"layer", "Triggers"},
                   {"components", json::array({trigger(1), trigger(2), {{"type", "Portal"}}})}};
    Start(json::array({portal}));
    // Starting as Fire makes the state check below meaningful: a ball that was Normal all along
    // would pass it without the portal doing anything.
    TheBall().ActivateStateFireball();
    Frames(1, 0.1);
    EXPECT_THAT(TakeEvents(), ElementsAre("portal"));
    EXPECT_EQ(TheBall().BallState(), State::Normal);
    Frames(10, 0.1);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    // Hidden and shown again, as after a respawn: the ball takes part again.
    TheBall().Object().SetActive(false);
    // A step has to run while the ball is hidden; otherwise it would leave and return between the
    // same two steps.
    Steps(1);
    TheBall().Object().SetActive(true);
    Steps(2);
    EXPECT_THAT(TakeEvents(), ElementsAre("portal"));
}

TEST_F(BallContactTest, AHazardAreaDamagesOnceUntilTheBallIsShownAgain) {
    // The square reaches 1.5 from its centre and the ball only 0.5, so the ball lies wholly inside
    // without moving.
    json area = Box("Flames", {0, 0}, {3, 3}, "Triggers", json::array({DangerousOf("Fire")}), true);
    Start(json::array({area}));
    Frames(1, 0.1);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
    Frames(10, 0.1);
    EXPECT_THAT(TakeEvents(), IsEmpty()) << "the overlap goes on, but the ball is out of play";
    TheBall().Object().SetActive(false);
    Steps(1);
    TheBall().Object().SetActive(true);
    Steps(3);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
}

TEST_F(BallContactTest, AnImmuneBallIsDamagedInTheFirstStepAfterItsPowerUpEnds) {
    json area = Box("Flames", {0, 0}, {3, 3}, "Triggers", json::array({DangerousOf("Fire")}), true);
    Start(json::array({area}));
    TheBall().ActivateStateFireball();
    // Fire must still protect at 9.75 s and be over at 10 s, which places its end in the fortieth
    // frame.
    Frames(39, 0.25);  // 9.75 s inside the flames
    EXPECT_THAT(TakeEvents(), IsEmpty());
    // The timer ends Fire in this frame's update, after its steps; the next step hurts.
    Frames(1, 0.25);
    EXPECT_EQ(TheBall().BallState(), State::Normal);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    Steps(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
}

TEST_F(BallContactTest, KillsBreaksAndHidingFromCallInsTakeEffectAfterTheStep) {
    // A Fire ball hits a monster: kill, then the damage. The handlers look at the world
    // from inside the call-in; the level manager's reaction (hiding the ball) is made there.
    json monster = Box("Bat", {0, 0}, {1, 1}, "Objects", json::array({DangerousOf("Monster"), {{"type", "Monster"}}}));
    Start(json::array({{{"name", "Holder"}, {"position", {1.5, 0, 0}}, {"children", json::array({monster})}}}));
    game::Ball& ball = TheBall();
    ball.ActivateStateFireball();
    const int bodies = Physics().BodyCount();
    std::vector<std::string> seen;
    // Both pointers are fetched before the hit, because the bat can no longer be looked up as
    // alive inside the damage handler. Only the ball's pointer is read after the step: the ball is
    // hidden, not destroyed.
    fb::Collider2D* batCollider = engine->FindAny("Bat")->GetComponent<fb::Collider2D>();
    fb::Collider2D* ballCollider = ball.GetComponent<fb::Collider2D>();
    ball.BallMonsterKill.Add([&](game::Ball&, const fb::EventArgs&) {
        seen.push_back(std::string("kill: bat ") + (Exists("Bat") ? "alive" : "gone"));
    });
    ball.BallDamaged.Add([&](game::Ball& b, const fb::EventArgs&) {
        // Between the two events the bat goes from alive to destroyed while its collider stays in
        // the world. The ball's state has already changed back when the damage is reported.
        seen.push_back(std::string("damaged: bat ") + (Exists("Bat") ? "alive" : "gone") + ", its collider " +
                       (batCollider->InWorld() ? "in the world" : "out") + ", state " + StateName(b.BallState()));
        b.Object().SetActive(false);
        seen.push_back(std::string("hidden: ball collider ") + (ballCollider->InWorld() ? "in the world" : "out") +
                       ", bodies " + (Physics().BodyCount() == bodies ? "unchanged" : "changed"));
    });
    Body().SetVelocity({5, 0});
    // Single steps stop the run right after the hit, so the checks below see the world as that
    // step left it. The limit of 15 ends the loop if no hit comes.
    for (int i = 0; i < 15 && seen.empty(); ++i) Steps(1);
    EXPECT_THAT(seen, ElementsAre("kill: bat alive", "damaged: bat gone, its collider in the world, state Normal",
                                  "hidden: ball collider in the world, bodies unchanged"));
    EXPECT_THAT(TakeEvents(), ElementsAre("kill", "damaged"));
    EXPECT_TRUE(Exists("Boom"));
    // Now that the step is over, the removals held back during the handlers have happened: the
    // ball's collider is out and there are fewer bodies than before.
    EXPECT_FALSE(ballCollider->InWorld());
    EXPECT_LT(Physics().BodyCount(), bodies);
}

}  // namespace
}  // namespace balltest
