// Monsters: the patrol and its facing, killing, and coming back inside a zone.

#include "game/objects/Monster.h"
#include "platform/physics/RigidBody2D.h"
#include "tests/unit/objects/ObjectsTestSupport.h"

namespace objtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tolerance for positions built up by adding many small float steps.
constexpr float kEps = 1e-4f;

// The extents are half sizes: a center of (10, 10) with extents (1, 2) covers x from 9 to 11 and y
// from 8 to 12.
json Zone(fb::Vec2 center, fb::Vec2 extents) {
    return {{"center", {center.x, center.y}}, {"extents", {extents.x, extents.y}}};
}

// A holder with its markers "A" and "B" and the monster object "Body" under it.
json MonsterAt(fb::Vec2 holder, fb::Vec2 a, fb::Vec2 b, json fields = json::object(), fb::Vec3 body = {},
               const std::string& name = "Holder") {
    // The markers are found by path, so `name` must be unique in a scene; two holders with the
    // same name would make these references ambiguous.
    json monster = {{"type", "Monster"},
                    {"NavPointAObject", {{"object", name + "/A"}}},
                    {"NavPointBObject", {{"object", name + "/B"}}},
                    {"ExplosionObject", {{"template", "MonsterBurst"}}},
                    {"ExplosionSound", {{"clip", "Explosion"}}}};
    // Applied last, so `fields` can add settings such as Speed or replace the defaults above.
    for (auto& [k, v] : fields.items()) monster[k] = v;
    json bodyObject = Plain("Body", {body.x, body.y}, json::array({{{"type", "Dangerous"}, {"Type", "Monster"}}, monster}));
    // Plain() takes only x and y. Writing the position again adds the z, which the patrol test
    // needs.
    bodyObject["position"] = {body.x, body.y, body.z};
    return Plain(name, holder, json::array(), json::array({Plain("A", a), Plain("B", b), bodyObject}));
}

class MonsterTest : public ObjectsTest {
protected:
    game::Monster& TheMonster(const std::string& holder = "Holder") {
        // Goes through the holder instead of a scene-wide search for "Body", because several
        // holders in one scene have a child of that name.
        return *Get(holder).FindChild("Body")->GetComponent<game::Monster>();
    }
    fb::Vec2 Target(const std::string& holder = "Holder") {
        // The world position that the monster is heading for, read from its private field.
        return FieldOf<fb::Vec2>(TheMonster(holder), "_currentNavPoint");
    }
    fb::Vec3 BodyPosition() { return Get("Holder/Body").Position(); }
    // The sign of the x scale shows the facing: 1 is the artwork as drawn, looking left, and -1 is
    // mirrored, looking right.
    float Facing() { return Get("Holder/Body").LocalScale().x; }
};

TEST_F(MonsterTest, PatrolsBetweenItsPointsAtItsSpeedAndTurnsToFaceItsWay) {
    Start(json::array({MonsterAt({0, 0}, {-3, 0}, {3, 0}, {{"Speed", 2}}, {0, 0, 2})}), {.withBall = false});
    EXPECT_EQ(Target(), (fb::Vec2{-3, 0}));
    EXPECT_EQ(Facing(), 1) << "heading left: the artwork as drawn";

    Frames(1, 0.05);
    EXPECT_NEAR(BodyPosition().x, -0.1, kEps);
    EXPECT_EQ(BodyPosition().z, 0) << "moved to z = 0 on its first frame";

    // It turns once within 0.5 of A, before reaching it, and then faces right.
    int frames = 1;
    // The limit of 100 frames keeps a monster that never turns from hanging the test.
    while (Target() == fb::Vec2{-3, 0} && frames < 100) {
        Frames(1, 0.05);
        ++frames;
        EXPECT_GT(BodyPosition().x, -2.6f - kEps);
    }
    // At speed 2 a frame of 0.05 s covers 0.1. After 25 frames the monster is at -2.5, exactly 0.5
    // from A, which is not yet close enough; frame 26 takes it to -2.6 and it turns.
    EXPECT_EQ(frames, 26);
    EXPECT_NEAR(BodyPosition().x, -2.6, kEps);
    EXPECT_EQ(Target(), (fb::Vec2{3, 0}));
    EXPECT_EQ(Facing(), -1);

    Frames(1, 0.05);
    EXPECT_NEAR(BodyPosition().x, -2.5, kEps);
    // Back and forth: the next turn comes within 0.5 of B.
    Frames(50, 0.05);
    // Fifty steps of 0.1 lead from -2.5 to 2.5, again exactly 0.5 from the target, so it still
    // heads for B. The next frame brings the turn.
    EXPECT_EQ(Target(), (fb::Vec2{3, 0}));
    EXPECT_NEAR(BodyPosition().x, 2.5, kEps);
    Frames(1, 0.05);
    EXPECT_EQ(Target(), (fb::Vec2{-3, 0}));
    EXPECT_EQ(Facing(), 1);
}

TEST_F(MonsterTest, FacingAndTurningInTheCornerCases) {
    // Load is used here in place of Start so that the checks below can see the monsters before a
    // frame has run.
    Load(json::array({
              // Heading straight up.
              MonsterAt({0, 0}, {0, 4}, {0, -4}, {{"Speed", 1}}, {}, "Up"),
              // Standing on its target with no speed.
              MonsterAt({10, 0}, {0, 0}, {5, 0}, {{"Speed", 0}}, {}, "Still"),
              // No speed, within 0.5 of A: the target becomes B at once and stays B.
              MonsterAt({20, 0}, {0.3f, 0}, {-5, 0}, {{"Speed", 0}}, {}, "Near"),
              // Below zero counts as no speed.
              MonsterAt({30, 0}, {-4, 0}, {4, 0}, {{"Speed", -3}}, {}, "Backwards"),
              // Turning points 0.3 apart: once within 0.5 of both it turns on every frame.
              MonsterAt({40, 0}, {0, 0}, {0.3f, 0}, {{"Speed", 1}}, {0.1f, 0, 0}, "Close"),
          }),
          {.withBall = false});
    // Facing as created, before any frame.
    EXPECT_EQ(Get("Up/Body").LocalScale(), (fb::Vec3{1, 1, 1}));
    // With no horizontal distance to the target, as here and for "Up", the facing falls back to
    // the unmirrored artwork.
    EXPECT_EQ(Get("Still/Body").LocalScale(), (fb::Vec3{1, 1, 1}));
    EXPECT_EQ(Target("Near"), (fb::Vec2{20.3f, 0}));
    // A lies 0.3 to the right, so the monster begins mirrored and turns back once B becomes its
    // target.
    EXPECT_EQ(Get("Near/Body").LocalScale(), (fb::Vec3{-1, 1, 1}));

    std::vector<float> closeTargets;
    for (int i = 0; i < 7; ++i) {
        Frames(1, 0.05);
        closeTargets.push_back(Target("Close").x);
        EXPECT_EQ(Get("Up/Body").LocalScale(), (fb::Vec3{1, 1, 1}));
        // B is at 20 - 5 = 15, five units away. A monster without speed never gets within 0.5 of
        // it, so the target changes once and then stays.
        EXPECT_EQ(Target("Near"), (fb::Vec2{15, 0}));
        EXPECT_EQ(Get("Near/Body").Position(), (fb::Vec3{20, 0, 0}));
        // A negative speed must not push the monster away from its target.
        EXPECT_EQ(Get("Backwards/Body").Position(), (fb::Vec3{30, 0, 0}));
    }
    // The monster starts at 40.1 heading for A at 40, and both markers are within 0.5. Each frame
    // therefore swaps the target, and after an odd number of frames it is B at 40.3.
    EXPECT_EQ(closeTargets, (std::vector<float>{40.3f, 40, 40.3f, 40, 40.3f, 40, 40.3f}));
    EXPECT_EQ(Get("Near/Body").LocalScale(), (fb::Vec3{1, 1, 1})) << "B lies to the left";
}

TEST_F(MonsterTest, AKillWithoutRespawnRemovesTheHolderOnce) {
    Start(json::array({MonsterAt({0, 0}, {-3, 0}, {3, 0}, {{"Speed", 2}})}), {.withBall = false});
    Frames(10, 0.05);
    // Taken before the kill, because the burst has to appear where the monster had walked to and
    // not at the holder.
    const fb::Vec3 at = BodyPosition();
    fb::GameObject& holder = Get("Holder");
    game::Monster& monster = TheMonster();
    monster.Kill();
    monster.Kill();
    EXPECT_TRUE(holder.IsDestroyed());
    // An assertion, so that the loop below is sure to find a burst whose position it can check.
    ASSERT_EQ(CountRoots("MonsterBurst"), 1);
    for (fb::GameObject* o : engine->Roots()) {
        if (o->Name() == "MonsterBurst") {
            EXPECT_EQ(o->Position(), at);
        }
    }
    EXPECT_THAT(TakeSounds(), ElementsAre("Explosion"));
    EXPECT_FALSE(monster.IsInvoking());
    // The holder is marked as destroyed at once but leaves the scene with the next frame. `holder`
    // and `monster` are not used after this line for that reason.
    Frames(1);
    EXPECT_EQ(engine->FindAny("Holder"), nullptr);
    EXPECT_EQ(engine->FindAny("A"), nullptr) << "the markers under the holder go with it";
}

TEST_F(MonsterTest, ARespawningMonsterComesBackInsideAZoneAfterItsDelay) {
    const json zones = json::array({Zone({10, 10}, {1, 2}), Zone({-10, 5}, {0.5f, 0.5f})});
    // RespawnDelay is 1 second, and the two zones lie far apart, so a landing place can belong to
    // only one of them.
    json scene = MonsterAt({0, 0}, {-2, 0}, {2, 0},
                           {{"Speed", 2}, {"CanRespawn", true}, {"RespawnDelay", 1}, {"RespawnZoneBounds", zones}},
                           {0.5f, 0.2f, 0});
    scene["position"] = {0, 0, 3};
    Start(json::array({scene}), {.withBall = false});
    Frames(6, 0.05);  // patrolled away from its place under the holder

    game::Monster& monster = TheMonster();
    monster.Kill();
    monster.Kill();  // already out of play
    // With CanRespawn set, a kill switches the holder off and does not destroy it, so the same
    // monster object can be used again later.
    EXPECT_FALSE(Get("Holder").ActiveSelf());
    EXPECT_EQ(CountRoots("MonsterBurst"), 1);
    EXPECT_THAT(TakeSounds(), ElementsAre("Explosion"));

    Frames(19, 0.05);  // 0.95 s
    EXPECT_FALSE(Get("Holder").ActiveSelf());
    engine->SetTimeScale(0);
    Frames(60);
    EXPECT_FALSE(Get("Holder").ActiveSelf()) << "the delay is game time";
    engine->SetTimeScale(1);
    // Adds 0.1 s to the 0.95 already passed. Two frames rather than one make sure that the delay
    // of 1 s is over despite rounding.
    Frames(2, 0.05);
    ASSERT_TRUE(Get("Holder").ActiveSelf());

    const fb::Vec3 holder = Get("Holder").Position();
    const bool inFirst = std::abs(holder.x - 10) <= 1 && std::abs(holder.y - 10) <= 2;
    const bool inSecond = std::abs(holder.x + 10) <= 0.5f && std::abs(holder.y - 5) <= 0.5f;
    EXPECT_TRUE(inFirst || inSecond) << holder.x << ", " << holder.y;
    EXPECT_EQ(holder.z, 3) << "the holder keeps its own z";
    // Its own place under the holder, not the one it had patrolled to; heading for A.
    // (one frame of walking since)
    EXPECT_NEAR(Get("Holder/Body").LocalPosition().x, 0.4f, 0.01f);
    EXPECT_NEAR(Get("Holder/Body").LocalPosition().y, 0.2f, 0.01f);
    // The markers moved along with the holder, so the target must be read again on return; the old
    // world position would send the monster back across the scene.
    EXPECT_EQ(Target(), Get("Holder/A").Position().xy());
    EXPECT_EQ(Facing(), 1);
    EXPECT_FALSE(monster.IsInvoking("Respawn"));

    // It stays put until killed again, and every return lands in a zone, both zones in use.
    Frames(40, 0.05);
    EXPECT_EQ(Get("Holder").Position(), holder);
    int first = 0, second = 0;
    for (int i = 0; i < 24; ++i) {
        monster.Kill();
        // 21 frames are 1.05 s, just over the delay, so the monster is back before the next kill.
        Frames(21, 0.05);
        ASSERT_TRUE(Get("Holder").ActiveSelf());
        const fb::Vec3 p = Get("Holder").Position();
        if (std::abs(p.x - 10) <= 1 && std::abs(p.y - 10) <= 2) ++first;
        if (std::abs(p.x + 10) <= 0.5f && std::abs(p.y - 5) <= 0.5f) ++second;
    }
    // The zones don't overlap, so no landing is counted twice, and a sum of 24 means that none
    // fell outside both.
    EXPECT_EQ(first + second, 24);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

TEST_F(MonsterTest, WithoutZonesTheHolderStaysAndTheMonsterReturnsToItsPlace) {
    Start(json::array({MonsterAt({4, 1}, {-2, 0}, {2, 0}, {{"Speed", 2}, {"CanRespawn", true}, {"RespawnDelay", 0.5}},
                                 {0.5f, 0, 0})}),
          {.withBall = false});
    Frames(10, 0.05);
    TheMonster().Kill();
    // 0.6 s for a delay of 0.5 s leaves one or two frames of walking, which puts the monster at
    // 4.4 or 4.3. The tolerance around 4.35 covers both.
    Frames(12, 0.05);
    ASSERT_TRUE(Get("Holder").ActiveSelf());
    EXPECT_EQ(Get("Holder").Position(), (fb::Vec3{4, 1, 0}));
    // Killed at 4.5 - 1: back at 4.5, then a frame or two of walking.
    EXPECT_NEAR(BodyPosition().x, 4.35f, 0.06f);
}

TEST_F(MonsterTest, AScheduledRespawnRunsOnceAndNotAfterTheMonsterIsGone) {
    // Speed 0 rules out patrolling. The zone is 10 by 10, so a second random placement would
    // almost surely show as a different position.
    const json fields = {{"Speed", 0},
                         {"CanRespawn", true},
                         {"RespawnDelay", 1},
                         {"RespawnZoneBounds", json::array({Zone({0, 20}, {5, 5})})}};
    Start(json::array({MonsterAt({0, 0}, {-2, 0}, {2, 0}, fields), MonsterAt({50, 0}, {-2, 0}, {2, 0}, fields, {}, "Other")}),
          {.withBall = false});

    // A direct Respawn (as the arena does) replaces the scheduled one.
    game::Monster& monster = TheMonster();
    monster.Kill();
    Frames(5, 0.05);
    monster.Respawn();
    const fb::Vec3 placed = Get("Holder").Position();
    EXPECT_TRUE(Get("Holder").ActiveSelf());
    EXPECT_FALSE(monster.IsInvoking("Respawn"));
    // 1.5 s is well past the moment when the first schedule would have fired. Had it survived the
    // direct call, the holder would have been moved again.
    Frames(30, 0.05);
    EXPECT_EQ(Get("Holder").Position(), placed);

    // Destroyed while waiting: nothing comes back.
    TheMonster("Other").Kill();
    // Destroys the holder while it is switched off and its monster still has a respawn pending.
    engine->Destroy(&Get("Other"));
    Frames(30, 0.05);
    EXPECT_EQ(engine->FindAny("Other"), nullptr);
}

TEST_F(MonsterTest, AMonsterWithoutHolderOrMarkersStillWorks) {
    // With no parent, the monster's own object takes the holder's part: it is switched off, moved
    // into the zone or destroyed. The zone has no size, so the landing place is exactly (-20, 0).
    json loose = Plain("Loose", {3, 0},
                       json::array({{{"type", "Monster"},
                                     {"CanRespawn", true},
                                     {"RespawnDelay", 0.5},
                                     {"RespawnZoneBounds", json::array({Zone({-20, 0}, {0, 0})})}}}));
    json alone = Plain("Lonely", {8, 0}, json::array({{{"type", "Monster"}}}));
    Start(json::array({loose, alone}), {.withBall = false});
    Frames(10, 0.05);
    // No markers: it waits where it is, rather than walking off to the origin.
    EXPECT_EQ(Get("Loose").Position(), (fb::Vec3{3, 0, 0}));
    fb::GameObject& lonely = Get("Lonely");
    Get("Loose").GetComponent<game::Monster>()->Kill();
    // No respawn, effect or sound is configured on this one, so the kill simply destroys the
    // object.
    lonely.GetComponent<game::Monster>()->Kill();
    EXPECT_FALSE(Get("Loose").ActiveSelf());
    EXPECT_TRUE(lonely.IsDestroyed());
    Frames(12, 0.05);
    EXPECT_TRUE(Get("Loose").ActiveSelf());
    EXPECT_EQ(Get("Loose").Position(), (fb::Vec3{-20, 0, 0}));
}

TEST_F(MonsterTest, TheArenaWayPlacesABatAtOnce) {
    Start(json::array(), {.withBall = false});
    fb::GameObject* bat = engine->Instantiate(fb::TemplateRef{"Bat"}, {0, 0, 0});
    ASSERT_NE(bat, nullptr);
    auto* monster = bat->GetComponentInChildren<game::Monster>();
    ASSERT_NE(monster, nullptr);
    // The settings must be in place before Respawn is called, since the placement uses the zones
    // at once. No kill comes first: Respawn also works on a monster that is still in play.
    monster->CanRespawn = true;
    monster->RespawnDelay = 3;
    monster->RespawnZoneBounds = {fb::Box2{{30, 10}, {2, 1}}};
    monster->Respawn();
    const fb::Vec3 p = bat->Position();
    EXPECT_LE(std::abs(p.x - 30), 2);
    EXPECT_LE(std::abs(p.y - 10), 1);
    // The target is A's position after the move into the zone, not the one it had when created at
    // the origin.
    EXPECT_EQ(FieldOf<fb::Vec2>(*monster, "_currentNavPoint"), bat->FindChild("NavPointA")->Position().xy());
    Frames(20);
    EXPECT_NE(bat->FindChild("Body")->Position(), (fb::Vec3{p.x, p.y, 0})) << "flying";
}

TEST_F(MonsterTest, TwoShapesTouchingTheBallInOneStepKillOnce) {
    // The circle and the taller box share a center, so the ball can enter both together. There are
    // no markers, which keeps the monster in place until the ball arrives.
    json body = Plain("Body", {0, 0},
                      json::array({{{"type", "CircleCollider2D"}, {"radius", 0.5}, {"isTrigger", true}},
                                   {{"type", "BoxCollider2D"}, {"size", {0.6, 1.2}}, {"isTrigger", true}},
                                   {{"type", "Dangerous"}, {"Type", "Monster"}},
                                   {{"type", "Monster"}, {"ExplosionObject", {{"template", "MonsterBurst"}}}}}));
    body["layer"] = "Objects";
    Start(json::array({Plain("Holder", {2, 0}, json::array(), json::array({body}))}));
    TheBall().ActivateStateSpikeball();
    Body().SetVelocity({6, 0});
    Steps(30);
    // One "kill" despite two contacts. There is no "damaged" either, because a Spike ball kills a
    // monster unharmed.
    EXPECT_THAT(TakeEvents(), ElementsAre("kill"));
    EXPECT_EQ(CountRoots("MonsterBurst"), 1);
    EXPECT_FALSE(Exists("Holder"));
}

}  // namespace
}  // namespace objtest
