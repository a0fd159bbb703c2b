// The Dir Odedo arena: how many bats each difficulty makes, how fast they fly, where
// they appear and when they come back; and arenas with too few templates or zones.

#include <climits>

#include "game/objects/BatSmashManager.h"
#include "game/objects/Monster.h"
#include "platform/core/Engine.h"
#include "tests/unit/objects/ObjectsTestSupport.h"

namespace objtest {
namespace {

// A zone object whose renderer's bounds are the zone.
json ZoneAt(const std::string& name, fb::Vec2 center, fb::Vec2 size) {
    // The size is a full width and height, while Box2 stores half extents, so callers pass twice a
    // box's extents to get a renderer that covers that box.
    return Plain(name, center, json::array({{{"type", "SpriteRenderer"}, {"size", {size.x, size.y}}}}));
}

// A box is its centre and half extents: this one spans x -11 to -5 and y 1.5 to 4.5, the right one
// x 6 to 10 and y 3 to 5. They don't overlap, so a position belongs to one zone at most.
const fb::Box2 kLeftZone{{-8, 3}, {3, 1.5f}};
const fb::Box2 kRightZone{{8, 4}, {2, 1}};

// The difficulty is json rather than a string so that a test can also pass a raw number that names
// none of the levels.
json Arena(json difficulty, json templates = json::array({{{"template", "Bat"}}, {{"template", "BatGhost"}}}),
           json zones = json::array({{{"object", "/ZoneLeft"}}, {{"object", "/ZoneRight"}}})) {
    return json::array({ZoneAt("ZoneLeft", kLeftZone.center, kLeftZone.extents * 2.0f),
                        ZoneAt("ZoneRight", kRightZone.center, kRightZone.extents * 2.0f),
                        Plain("BatSmashManager", {0, 0},
                              json::array({{{"type", "BatSmashManager"},
                                            {"Difficulty", difficulty},
                                            {"MonsterBatsObjectTemplates", templates},
                                            {"RespawnZones", zones}}}))});
}

// The tolerance of 1e-4 lets a bat sit on the very edge despite float rounding. Depth is not
// compared.
bool Inside(const fb::Box2& box, fb::Vec3 p) {
    const fb::Vec2 lo = box.Min();
    const fb::Vec2 hi = box.center + box.extents;
    return p.x >= lo.x - 1e-4f && p.x <= hi.x + 1e-4f && p.y >= lo.y - 1e-4f && p.y <= hi.y + 1e-4f;
}

class ArenaTest : public ObjectsTest {
protected:
    // The bats in the order the arena made them.
    std::vector<game::Monster*> Bats() { return engine->FindComponents<game::Monster>(true); }
    // The monster component sits on a child, and its parent is what carries the template's name,
    // the position and the active flag. The pointer is followed unchecked, so each bat must have a
    // parent.
    fb::GameObject& Holder(game::Monster& bat) { return *bat.Object().Parent(); }
    // Holder name and position of every bat, with its speed: what a seed decides.
    std::vector<std::tuple<std::string, float, float, float>> Layout() {
        // The result holds copies of names and numbers, not pointers, so a layout can still be
        // compared after its engine has been replaced.
        std::vector<std::tuple<std::string, float, float, float>> out;
        for (game::Monster* bat : Bats()) {
            const fb::Vec3 p = Holder(*bat).Position();
            out.emplace_back(Holder(*bat).Name(), p.x, p.y, bat->Speed);
        }
        return out;
    }
};

TEST_F(ArenaTest, EachDifficultyMakesItsBatsWithTheirSpeedDelayAndPlace) {
    struct Case {
        json difficulty;
        size_t bats;
        float delay, minSpeed, maxSpeed;
    };
    // The last two rows lie above and below the valid range. With equal minimum and maximum speed,
    // the two bounds checks below amount to an exact match on 1.
    const Case cases[] = {
        {"Easy", 6, 3, 1, 2},
        {"Medium", 10, 2, 2, 3},
        {"Hard", 16, 1, 3, 4},
        {7, 4, 1, 1, 1},  // outside the three: the arena's own values
        {-1, 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Start(Arena(c.difficulty), {.withBall = false});
        const auto bats = Bats();
        ASSERT_EQ(bats.size(), c.bats) << c.difficulty;
        // Empty at first, so the first bat passes the comparison. With two templates, never
        // repeating the last one means that they strictly alternate.
        std::string previous;
        for (game::Monster* bat : bats) {
            EXPECT_TRUE(bat->CanRespawn);
            EXPECT_EQ(bat->RespawnDelay, c.delay) << c.difficulty;
            EXPECT_GE(bat->Speed, c.minSpeed) << c.difficulty;
            EXPECT_LE(bat->Speed, c.maxSpeed) << c.difficulty;
            // The vectors are compared in order, so the bounds must follow the order of the
            // RespawnZones list as well as its contents.
            EXPECT_EQ(bat->RespawnZoneBounds, (std::vector<fb::Box2>{kLeftZone, kRightZone}));
            const fb::Vec3 at = Holder(*bat).Position();
            EXPECT_TRUE(Inside(kLeftZone, at) || Inside(kRightZone, at)) << at.x << ", " << at.y;
            EXPECT_TRUE(Holder(*bat).ActiveInHierarchy());
            EXPECT_NE(Holder(*bat).Name(), previous) << "two bats in a row from one template";
            previous = Holder(*bat).Name();
        }
        // The bat pointers belong to this engine and must not be used after this. The next case
        // builds its own.
        engine.reset();
    }
}

TEST_F(ArenaTest, TheSeedDecidesTheLayout) {
    Start(Arena("Hard"), {.withBall = false});
    const auto first = Layout();
    // A second start with the same default seed must repeat names, positions and speeds exactly;
    // the floats are compared without tolerance.
    Start(Arena("Hard"), {.withBall = false});
    EXPECT_EQ(Layout(), first);

    // Load is used here instead of Start because the new seed has to be in place before the frame
    // that makes the bats. Seeding after that frame would leave the layout as it was.
    Load(Arena("Hard"), {.withBall = false});
    engine->Rand().Seed(2);
    engine->Frame(0);
    EXPECT_NE(Layout(), first);
}

TEST_F(ArenaTest, ASmashedBatReturnsAfterTheDelayAndNeverWhilePaused) {
    Start(Arena("Easy"), {.withBall = false});
    // The reference is kept through the kill and the return: a smashed bat is hidden and shown
    // again, not destroyed and replaced. The count of six at the end checks the same.
    game::Monster& bat = *Bats().front();
    bat.Kill();
    Frames(1, 0.02);
    EXPECT_FALSE(Holder(bat).ActiveSelf());

    engine->SetTimeScale(0);
    Frames(600, 0.02);  // twelve seconds behind a panel
    EXPECT_FALSE(Holder(bat).ActiveSelf());
    engine->SetTimeScale(1);

    Frames(140, 0.02);  // 2.8 s of the 3 s
    EXPECT_FALSE(Holder(bat).ActiveSelf());
    // Fifteen more frames add 0.3 s. With the single frame after the kill and the 2.8 s, that
    // makes 3.12 s of game time, just past the delay; the paused twelve seconds count for nothing.
    Frames(15, 0.02);
    EXPECT_TRUE(Holder(bat).ActiveSelf());
    const fb::Vec3 at = Holder(bat).Position();
    EXPECT_TRUE(Inside(kLeftZone, at) || Inside(kRightZone, at));
    EXPECT_EQ(Bats().size(), 6u);
}

TEST_F(ArenaTest, TooFewTemplatesOrZonesStillMakeWhatTheyCan) {
    struct Case {
        const char* name;
        json templates;
        json zones;
        size_t bats;
        std::vector<fb::Box2> bounds;
    };
    // Medium asks for ten bats. With Cloud and Bat taking turns, half of the ten attempts give no
    // monster, which is why that row expects five and not ten.
    const Case cases[] = {
        // One template: the "differs from the last" rule cannot hold and is skipped.
        {"one template", json::array({{{"template", "Bat"}}}), json::array({{{"object", "/ZoneLeft"}}}), 10,
         {kLeftZone}},
        {"no templates", json::array(), json::array({{{"object", "/ZoneLeft"}}}), 0, {kLeftZone}},
        // A template that holds no monster makes no bat; the others still come.
        {"a template without a monster", json::array({{{"template", "Cloud"}}, {{"template", "Bat"}}}),
         json::array({{{"object", "/ZoneLeft"}}}), 5, {kLeftZone}},
        // A zone without a renderer, and an empty reference, are left out.
        {"a zone without renderer", json::array({{{"template", "Bat"}}, {{"template", "BatGhost"}}}),
         json::array({{{"object", "/BatSmashManager"}}, nullptr, {{"object", "/ZoneRight"}}}), 10, {kRightZone}},
        {"no zones", json::array({{{"template", "Bat"}}, {{"template", "BatGhost"}}}), json::array(), 10, {}},
    };
    for (const Case& c : cases) {
        Start(Arena("Medium", c.templates, c.zones), {.withBall = false});
        Frames(3, 0.02);
        const auto bats = Bats();
        EXPECT_EQ(bats.size(), c.bats) << c.name;
        for (game::Monster* bat : bats) {
            EXPECT_EQ(bat->RespawnZoneBounds, c.bounds) << c.name;
            // With no zones there is no place to check, and front() on an empty vector would be
            // undefined behaviour.
            if (!c.bounds.empty()) {
                EXPECT_TRUE(Inside(c.bounds.front(), Holder(*bat).Position())) << c.name;
            }
        }
        EXPECT_EQ(CountRoots("Cloud"), 0) << "an instance that holds no bat is removed";
        engine.reset();
    }
}

TEST_F(ArenaTest, TheZonesAreReadOnceAtStartUp) {
    Start(Arena("Easy"), {.withBall = false});
    // The move comes after start-up, so a bat placed from the object's present position would
    // appear near (100, 100), far outside both boxes.
    Get("ZoneLeft").SetPosition({100, 100, 0});
    game::Monster& bat = *Bats().front();
    bat.Kill();
    // This is 3.2 s, enough to pass Easy's delay of 3 s.
    Frames(160, 0.02);
    ASSERT_TRUE(Holder(bat).ActiveSelf());
    const fb::Vec3 at = Holder(bat).Position();
    EXPECT_TRUE(Inside(kLeftZone, at) || Inside(kRightZone, at));
}

}  // namespace
}  // namespace objtest
