// Hazards, breakables and lightning walls: the ball's tables on the game's own templates,
// breaking once, and the arc of a lightning wall.

#include <cmath>

#include "game/globals/GameGlobals.h"
#include "game/objects/Breakable.h"
#include "game/objects/LightningWall.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/render/LineRenderer.h"
#include "tests/support/BallStates.h"
#include "tests/support/HazardRows.h"
#include "tests/unit/objects/ObjectsTestSupport.h"

namespace objtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using fbtest::EnterState;
using fbtest::StateName;

// A template of the game's and the kind of hazard it is: it must do what the ball's table
// says of that kind.
struct TemplateRow {
    const char* templ;
    const char* kind;
    bool monster;
};

// Adds nothing to ObjectsTest but the suite's name. Each Start call in these tests builds a new
// engine, so the rows of a table can't affect one another.
class HazardsTest : public ObjectsTest {};

// Runs each template against the ball in each state that ByState() lists, and compares events,
// survivors, effects, sounds and final state with the one outcome the table gives. A change to a
// template and a change to the table are both caught here.
TEST_F(HazardsTest, TheGamesHazardsFollowTheBallsTable) {
    const TemplateRow rows[] = {
        {"FireArea", "Fire", false},
        {"ElectricArea", "Electric", false},
        {"LightningWall", "Electric", false},
        {"SpikeStrip", "Spike", false},
        {"Monster", "Monster", true},
        {"Bat", "Monster", true},
    };
    for (const TemplateRow& row : rows) {
        for (auto [state, outcome] : fbtest::HazardOutcomesOf(row.kind, row.monster).ByState()) {
            SCOPED_TRACE(std::string(row.templ) + ", " + StateName(state) + " ball");
            // The object takes the template's name, so Exists(row.templ) finds it later. It sits
            // 2.5 units to the right of the ball, which starts at the origin with radius 0.5.
            Start(json::array({At(row.templ, row.templ, {2.5f, 0})}));
            EnterState(TheBall(), state);
            Body().SetVelocity({6, 0});
            // Thirty steps of 0.02 s at speed 6 would carry an unhindered ball 3.6 units, well
            // past the hazard's position at 2.5.
            Steps(30);

            const bool damaged = fbtest::Damages(outcome);
            const bool killed = fbtest::Kills(outcome);
            EXPECT_EQ(TakeEvents(), fbtest::HazardEvents(outcome));
            EXPECT_EQ(Exists(row.templ), !killed);
            EXPECT_EQ(CountRoots("MonsterBurst"), killed ? 1 : 0);
            EXPECT_EQ(CountRoots("BallExplosion"), damaged ? 1 : 0);
            // Damage puts the ball back to Normal. In any other outcome, a kill included, it keeps
            // the state it came with.
            EXPECT_EQ(TheBall().BallState(), damaged ? State::Normal : state);
            // The monster's death sound comes before the ball's explosion.
            std::vector<std::string> sounds;
            if (killed) sounds.push_back("Explosion");
            if (damaged) sounds.push_back("Failure");
            EXPECT_EQ(TakeSounds(), sounds);
        }
    }
}

// Gives both components a bare number as their kind, 9 for the hazard and 5 for the breakable. The
// hazard must damage Fire, Spike and Electric balls alike, and the breakable must withstand all
// three.
TEST_F(HazardsTest, KindsOutsideTheNamedOnesHurtEveryBallAndNeverBreak) {
    for (State state : {State::Fire, State::Spike, State::Electric}) {
        SCOPED_TRACE(StateName(state));
        Start(json::array({Block("Odd", {2, 0}, {1, 1}, "Triggers", true, json::array({{{"type", "Dangerous"}, {"Type", 9}}})),
                           Block("Box", {-2, 0}, {1, 1}, "Objects", false,
                                 json::array({{{"type", "Breakable"},
                                               {"Type", 5},
                                               {"BreakEffect", {{"template", "CrateDebris"}}}}}))}));
        EnterState(TheBall(), state);
        // The box is hit first because damage would turn the ball Normal, and then the box would
        // no longer be tried in the row's state. Its near face is at -1.5 and the ball's edge at
        // -0.5, so at 0.12 units a step the ball arrives in the ninth step.
        Body().SetVelocity({-6, 0});
        Steps(30);
        EXPECT_TRUE(Exists("Box"));
        Body().SetVelocity({6, 0});
        Steps(40);
        // The events were not taken after the first leg, so the single entry also shows that
        // hitting the box raised nothing.
        EXPECT_THAT(TakeEvents(), ElementsAre("damaged"));
    }
}

// Leaves out the GlobalSound object. Breaking the crate and killing the monster must work as
// usual, with no one-shot recorded.
TEST_F(HazardsTest, WithoutTheEffectsPlayerEverythingWorksSilently) {
    Start(json::array({At("Crate", "Crate", {1.5f, 0}), At("Monster", "Monster", {-3, 0}), At("Bat", "Bat", {0, 6})}),
          {.withEffectsPlayer = false});
    // One Spike ball does both jobs: it goes right through the crate, then turns back for the
    // monster at -3. The bat starts six units above that line and is there to run without the
    // effects player.
    TheBall().ActivateStateSpikeball();
    Body().SetVelocity({6, 0});
    Steps(30);
    EXPECT_FALSE(Exists("Crate"));
    Body().SetVelocity({-8, 0});
    Steps(40);
    EXPECT_THAT(TakeEvents(), ElementsAre("kill"));
    EXPECT_FALSE(Exists("Monster"));
    EXPECT_THAT(TakeSounds(), IsEmpty());
}

// Reaching the portal raises one event and turns the Fire ball Normal, while the portal itself
// stays. An exact list is compared, so a second report from the same crossing would fail.
TEST_F(HazardsTest, ThePortalReportsTheBall) {
    Start(json::array({At("Portal", "Portal", {2, 0})}));
    TheBall().ActivateStateFireball();
    Body().SetVelocity({6, 0});
    Steps(30);
    EXPECT_THAT(TakeEvents(), ElementsAre("portal"));
    EXPECT_EQ(TheBall().BallState(), State::Normal);
    EXPECT_TRUE(Exists("Portal"));
}

// One try at a breakable: the template, the ball's state and speed, and whether it must break.
struct BreakRow {
    const char* templ;
    State state;
    float speed;
    bool breaks;
};

// Fire breaks a crate even at speed 1 but leaves stone whole at 6. A Spike ball breaks both from
// speed 3 on, that value included, which is why the rows come in pairs of 2.9 and 3. Normal and
// Electric balls break neither at 6.
TEST_F(HazardsTest, CratesAndStoneBlocksBreakAsTheTableSays) {
    const std::vector<BreakRow> rows = {
        {"Crate", State::Normal, 6, false},       {"Crate", State::Fire, 1, true},
        {"Crate", State::Spike, 2.9f, false},     {"Crate", State::Spike, 3, true},
        {"Crate", State::Electric, 6, false},     {"StoneBlock", State::Normal, 6, false},
        {"StoneBlock", State::Fire, 6, false},    {"StoneBlock", State::Spike, 2.9f, false},
        {"StoneBlock", State::Spike, 3, true},    {"StoneBlock", State::Electric, 6, false},
    };
    for (const BreakRow& row : rows) {
        SCOPED_TRACE(std::string(row.templ) + ", " + StateName(row.state) + " ball at " + std::to_string(row.speed));
        const std::string debris = std::string(row.templ) == "Crate" ? "CrateDebris" : "StoneDebris";
        const std::string sound = std::string(row.templ) == "Crate" ? "BreakCrate" : "BreakStone";
        Start(json::array({At(row.templ, row.templ, {1.5f, 0})}));
        EnterState(TheBall(), row.state);
        Body().SetVelocity({row.speed, 0});
        // The slowest row sets this count. At speed 1, 40 steps last 0.8 s and move the ball's
        // front from 0.5 to 1.3, so the crate's near side must lie before that for the row to mean
        // anything.
        Steps(40);
        EXPECT_EQ(Exists(row.templ), !row.breaks);
        EXPECT_EQ(CountRoots(debris), row.breaks ? 1 : 0);
        std::vector<std::string> sounds = TakeSounds();
        // Counts only the breaking sound, since the ball may play one-shots of its own, such as
        // its bounce, when it hits something that holds.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), sound), row.breaks ? 1 : 0);
        EXPECT_THAT(TakeEvents(), IsEmpty());
        if (row.breaks) {
            // The debris removes itself once its particles have died out.
            Frames(90);
            EXPECT_EQ(CountRoots(debris), 0);
        }
    }
}

// Guards against a double break in two ways: two contacts from one collision, and repeated direct
// calls. In the first part the near faces are at 1.0 and 1.1, closer together than the 0.12 units
// the ball covers in a step.
TEST_F(HazardsTest, ABreakableBreaksOnce) {
    // Two solid shapes on one crate: both touch the Spike ball in the same step.
    json crate = Block("Crate", {1.5f, 0}, {1, 1}, "Objects", false,
                       json::array({{{"type", "BoxCollider2D"}, {"size", {0.8, 1.2}}},
                                    {{"type", "Breakable"},
                                     {"Type", "WoodenBox"},
                                     {"BreakEffect", {{"template", "CrateDebris"}}},
                                     {"BreakSound", {{"clip", "BreakCrate"}}}}}));
    Start(json::array({crate}));
    TheBall().ActivateStateSpikeball();
    Body().SetVelocity({6, 0});
    Steps(30);
    EXPECT_FALSE(Exists("Crate"));
    EXPECT_EQ(CountRoots("CrateDebris"), 1);
    std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BreakCrate"), 1);

    // Called again and again, directly: one effect, one sound.
    Start(json::array({At("Crate", "Crate", {5, 0})}));
    game::Breakable& b = Comp<game::Breakable>("Crate");
    // The second call comes at once and the third after a frame, so the guard has to last beyond
    // the frame of the break. The resting ball is far from this crate and makes no sound, so the
    // whole list of sounds can be compared.
    b.PlayBreakEffect();
    b.PlayBreakEffect();
    Frames(1);
    b.PlayBreakEffect();
    EXPECT_EQ(CountRoots("CrateDebris"), 1);
    EXPECT_THAT(TakeSounds(), ElementsAre("BreakCrate"));
    EXPECT_TRUE(FieldOf<bool>(b, "_broken"));
}

// The crate has a BreakSound but no BreakEffect. It must still go when the Fire ball hits it, yet
// its sound stays unplayed: the sound depends on the effect being there.
TEST_F(HazardsTest, ABreakableWithoutItsEffectBreaksSilently) {
    json crate = Block("Crate", {1.5f, 0}, {1, 1}, "Objects", false,
                       json::array({{{"type", "Breakable"}, {"Type", "WoodenBox"}, {"BreakSound", {{"clip", "BreakCrate"}}}}}));
    Start(json::array({crate}));
    TheBall().ActivateStateFireball();
    Body().SetVelocity({3, 0});
    Steps(30);
    EXPECT_FALSE(Exists("Crate"));
    std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BreakCrate"), 0);
}

// ---- lightning walls -----------------------------------------------------------------

// A wall with its ends "A" and "B" and its "Arc"; `path` is where it will sit in the scene.
json Wall(const std::string& name, fb::Vec2 a, fb::Vec2 b, json wallFields = json::object(),
          json arc = {{"type", "LineRenderer"}}, const std::string& path = "") {
    // The ends are referred to by their full path in the scene, so a nested wall must be told its
    // place: with "Holder/Wall" the first end becomes "Holder/Wall/A". For a root object the name
    // is enough.
    const std::string at = path.empty() ? name : path;
    json wall = {{"type", "LightningWall"}, {"PointA", {{"object", at + "/A"}}}, {"PointB", {{"object", at + "/B"}}}};
    // Copied last, so a key given here replaces the default of the same name, PointA and PointB
    // included.
    for (auto& [k, v] : wallFields.items()) wall[k] = v;
    json children = json::array({Plain("A", a), Plain("B", b)});
    // A null `arc` leaves the child out altogether, which makes a wall with nothing to draw on.
    if (!arc.is_null()) children.push_back(Plain("Arc", {0, 0}, json::array({arc})));
    return Plain(name, {0, 0}, json::array({wall}), children);
}

// Reads the wall's stored, unjittered points by field name. They are returned by value, so a
// result kept from earlier can be compared with a later one.
std::vector<fb::Vec2> Points(game::LightningWall& wall) { return FieldOf<std::vector<fb::Vec2>>(wall, "_initialPoints"); }

TEST_F(HazardsTest, ALightningArcHasRoundedDistancePlusTwoEvenlySpacedPoints) {
    struct Row {
        float distance;
        int count;
    };
    // Halves round to the even neighbour: 1.5 and 2.5 both become 2 and give 4 points, while 3.5
    // becomes 4 and gives 6. Rounding halves up would give 5 points for 2.5. A distance of 0 still
    // leaves the two ends.
    const std::vector<Row> rows = {{0, 2}, {0.49f, 2}, {1.5f, 4}, {2.5f, 4}, {3.5f, 6}, {7.2f, 9}};
    json walls = json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Along a slant, so both coordinates take part.
        const float d = rows[i].distance;
        const fb::Vec2 a{1, static_cast<float>(i)};
        // The direction (0.6, 0.8) has length 1, so the ends are exactly d apart up to rounding.
        // Each wall starts one unit higher than the one before.
        walls.push_back(Wall("W" + std::to_string(i), a, a + fb::Vec2{d * 0.6f, d * 0.8f}));
    }
    Start(walls, {.withBall = false});
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("distance " + std::to_string(rows[i].distance));
        EXPECT_EQ(game::LightningWall::PointCount(rows[i].distance), rows[i].count);
        game::LightningWall& wall = Comp<game::LightningWall>("W" + std::to_string(i));
        const std::vector<fb::Vec2> p = Points(wall);
        ASSERT_EQ(static_cast<int>(p.size()), rows[i].count);
        EXPECT_NEAR(FieldOf<float>(wall, "_distance"), rows[i].distance, 1e-5);
        const fb::Vec2 a = Get("W" + std::to_string(i) + "/A").Position().xy();
        const fb::Vec2 b = Get("W" + std::to_string(i) + "/B").Position().xy();
        EXPECT_EQ(p.front(), a);
        EXPECT_NEAR(p.back().x, b.x, 1e-5);
        EXPECT_NEAR(p.back().y, b.y, 1e-5);
        for (size_t k = 1; k < p.size(); ++k) {
            const float step = fb::Distance(p[k - 1], p[k]);
            // There is one gap fewer than points, so 7.2 units with 9 points give 8 gaps of 0.9.
            // Rounding takes off at most a half and one gap is added, which keeps every gap below
            // 1.
            EXPECT_NEAR(step, rows[i].distance / static_cast<float>(p.size() - 1), 1e-5);
            EXPECT_LT(step, 1.0f);
        }
        const auto& line = Comp<fb::LineRenderer>("W" + std::to_string(i) + "/Arc");
        EXPECT_EQ(line.PositionCount(), rows[i].count);
        EXPECT_EQ(line.startWidth, 0.2f);
        EXPECT_EQ(line.endWidth, 0.2f);
    }
}

TEST_F(HazardsTest, EveryRedrawJittersTheStraightArcAfreshWithTheEndsPinned) {
    // The arc under a moved and turned parent is still laid out in world space.
    json holder = Plain("Holder", {3, 1}, json::array(),
                        json::array({Wall("Wall", {0, 0}, {5, 0}, json::object(),
                                          {{"type", "LineRenderer"}, {"useWorldSpace", false}}, "Holder/Wall")}));
    holder["rotation"] = 90;
    Start(json::array({holder}), {.withBall = false});
    game::LightningWall& wall = Comp<game::LightningWall>("Holder/Wall");
    const std::vector<fb::Vec2> straight = Points(wall);
    ASSERT_EQ(straight.size(), 7u);
    // The holder's quarter turn takes the end's local (5, 0) to (0, 5), and its position (3, 1)
    // moves that to (3, 6). Five units give 5 + 2 = 7 points.
    EXPECT_NEAR(straight.back().x, 3, 1e-5);
    EXPECT_NEAR(straight.back().y, 6, 1e-5);
    const auto& line = Comp<fb::LineRenderer>("Holder/Wall/Arc");
    // The scene file set this to false, so the wall itself must have switched it on; otherwise the
    // world positions would be transformed by the parent a second time.
    EXPECT_TRUE(line.useWorldSpace);

    // The engine's seeded source, drawn x then y for every point, ends included.
    fb::Random expected(engine->Config().seed);
    std::vector<std::vector<fb::Vec3>> draws;
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        std::vector<fb::Vec3> want;
        for (size_t i = 0; i < straight.size(); ++i) {
            const float dx = expected.Range(-0.3f, 0.3f);
            const float dy = expected.Range(-0.2f, 0.2f);
            const bool end = i == 0 || i + 1 == straight.size();
            want.push_back(end ? fb::Vec3{straight[i], 0} : fb::Vec3{straight[i].x + dx, straight[i].y + dy, 0});
        }
        EXPECT_EQ(line.positions, want) << "frame " << frame;
        // The bounds hold in every frame because each redraw starts from the stored points. Adding
        // jitter to the last drawn positions would let the arc drift away.
        for (size_t i = 1; i + 1 < straight.size(); ++i) {
            EXPECT_LE(std::fabs(line.positions[i].x - straight[i].x), 0.3f + 1e-5f);
            EXPECT_LE(std::fabs(line.positions[i].y - straight[i].y), 0.2f + 1e-5f);
        }
        draws.push_back(line.positions);
    }
    EXPECT_NE(draws[0], draws[1]);
    EXPECT_EQ(Points(wall), straight) << "the stored points never change";

    // Ends are read once: moving one later leaves the arc where it was.
    Get("Holder/Wall/B").SetPosition({20, 20, 0});
    Frames(1);
    EXPECT_EQ(Points(wall), straight);
    EXPECT_EQ(line.positions.back(), (fb::Vec3{straight.back(), 0}));

    // Paused: game time stands still and so does the arc.
    engine->SetTimeScale(0);
    const std::vector<fb::Vec3> frozen = line.positions;
    Frames(10);
    EXPECT_EQ(line.positions, frozen);
}

// Finds redraws from outside, by watching the positions change from one frame to the next, and
// then checks the time between them.
TEST_F(HazardsTest, TheArcIsRedrawnOnlyOnceItsDelayHasPassed) {
    Start(json::array({Wall("Wall", {0, 0}, {4, 0}, {{"DischargeDelay", 0.1}})}), {.withBall = false});
    const auto& line = Comp<fb::LineRenderer>("Wall/Arc");
    std::vector<double> redraws;
    std::vector<fb::Vec3> last = line.positions;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (line.positions != last) redraws.push_back(engine->Time().time);
        last = line.positions;
    }
    // Sixty frames last one second. Gaps of seven frames give about eight redraws, and the range
    // leaves one either way for gaps of six and for when the first one falls.
    ASSERT_GE(redraws.size(), 7u);
    EXPECT_LE(redraws.size(), 9u);
    for (size_t i = 1; i < redraws.size(); ++i) {
        // Game time is compared in floats: a gap of six frames may count as over 0.1 s.
        EXPECT_GT(redraws[i] - redraws[i - 1], 0.1 - 1e-6);
        EXPECT_LT(redraws[i] - redraws[i - 1], 0.1 + 1.0 / 60 + 1e-6);
    }

    // With the default delay every frame at 60 frames per second redraws.
    Start(json::array({Wall("Wall", {0, 0}, {4, 0})}), {.withBall = false});
    // Fetched again because the second Start destroyed the engine that `line` belonged to.
    const auto& fast = Comp<fb::LineRenderer>("Wall/Arc");
    for (int i = 0; i < 20; ++i) {
        const std::vector<fb::Vec3> before = fast.positions;
        Frames(1);
        EXPECT_NE(fast.positions, before) << "frame " << i;
    }
}

// The volume is set before Start because the wall reads it there: 40 of 100 becomes 0.4. The later
// change to 90 must not reach a hum that is already playing.
TEST_F(HazardsTest, TheWallHumsAtTheEffectsVolumeOfItsStart) {
    game::GameGlobals::GameSettings.SFXVolume = 40;
    Start(json::array({At("LightningWall", "Wall", {0, 0})}), {.withBall = false});
    auto& source = Comp<fb::AudioSource>("Wall");
    EXPECT_FLOAT_EQ(source.volume, 0.4f);
    // Read straight from the recorder, since TakeSounds returns one-shots and would pass over a
    // loop.
    const auto& records = engine->GetSystem<fb::AudioSystem>()->Recorder()->Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().clip, "LightningHum");
    EXPECT_TRUE(records.back().loop);
    EXPECT_TRUE(source.IsPlaying());

    game::GameGlobals::GameSettings.SFXVolume = 90;
    Frames(30);
    EXPECT_FLOAT_EQ(source.volume, 0.4f);
    // The template's arc: 4 units between its posts.
    EXPECT_EQ(Points(Comp<game::LightningWall>("Wall")).size(), 6u);
}

// NoEnd lacks an end and must compute no points and draw nothing. NoLine still computes its 3 + 2
// = 5 points without a line to put them on. Deep has a line, but too far down.
TEST_F(HazardsTest, AWallWithoutItsPiecesSkipsThem) {
    json noEnd = Wall("NoEnd", {0, 0}, {3, 0});
    // The wall component is the only one Wall() puts on the object, so it is at index 0.
    noEnd["components"][0].erase("PointB");
    json noLine = Wall("NoLine", {0, 2}, {3, 2}, json::object(), nullptr);
    // Only a direct child's line counts.
    json deep = Wall("Deep", {0, 4}, {3, 4}, json::object(), nullptr);
    deep["children"].push_back(Plain("Inner", {0, 0}, json::array(),
                                      json::array({Plain("Arc", {0, 0}, json::array({{{"type", "LineRenderer"}}}))})));
    Start(json::array({noEnd, noLine, deep}), {.withBall = false});
    Frames(5);
    EXPECT_THAT(Points(Comp<game::LightningWall>("NoEnd")), IsEmpty());
    EXPECT_EQ(Comp<fb::LineRenderer>("NoEnd/Arc").PositionCount(), 0);
    EXPECT_EQ(Points(Comp<game::LightningWall>("NoLine")).size(), 5u);
    // Still empty after five frames, so the line was not picked up by a deeper search.
    EXPECT_EQ(Comp<fb::LineRenderer>("Deep/Inner/Arc").PositionCount(), 0);
}

}  // namespace
}  // namespace objtest
