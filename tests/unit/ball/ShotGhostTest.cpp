// The last shot's ghost on the test ball: where its dots go along a flight, a flight ended
// by a new aim, by its length cap or by the ball being hidden, one place for each physics
// step, no dots left over from a longer flight, and the player's setting read live.

#include "game/ball/ShotGhost.h"

#include "game/globals/GhostSetting.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

using game::ShotGhost;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<fb::Vec2> Line(int places, float step) {
    std::vector<fb::Vec2> out;
    for (int i = 0; i < places; ++i) out.push_back({static_cast<float>(i) * step, 0});
    return out;
}

std::vector<float> Xs(const std::vector<fb::Vec2>& places) {
    std::vector<float> out;
    for (fb::Vec2 p : places) out.push_back(p.x);
    return out;
}

TEST(ShotGhostDots, StandOnPlacesOfTheFlightAboutTheSpacingApart) {
    const struct {
        const char* name;
        std::vector<fb::Vec2> flight;
        float spacing;
        int maxDots;
        std::vector<float> xs;
        float within = 1e-4f;
    } cases[] = {
        {"no flight", {}, 0.35f, 120, {}},
        {"one place", {{1, 2}}, 0.35f, 120, {}},
        {"never moved", {{1, 2}, {1, 2}, {1, 2}}, 0.35f, 120, {}},
        {"the first place, each one the spacing on, the last", Line(11, 0.1f), 0.35f, 120, {0, 0.4f, 0.8f, 1.0f}},
        {"a dot just before the end gives way to it", Line(10, 0.1f), 0.35f, 120, {0, 0.4f, 0.9f}},
        {"one short step", {{0, 0}, {0.05f, 0}}, 0.35f, 120, {0, 0.05f}},
        {"too long for the dots: the spacing widens", Line(101, 0.1f), 0.1f, 5, {0, 2.5f, 5.0f, 7.5f, 10.0f}, 0.35f},
        {"fewer than two dots allowed", Line(11, 0.1f), 0.35f, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> xs = Xs(ShotGhost::PlaceDots(c.flight, c.spacing, c.maxDots));
        ASSERT_EQ(xs.size(), c.xs.size()) << ::testing::PrintToString(xs);
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], c.within) << "dot " << i;
        EXPECT_LE(xs.size(), static_cast<size_t>(std::max(c.maxDots, 0)));
    }
    // Each dot is one of the flight's places, exactly.
    std::vector<fb::Vec2> arc;
    for (int i = 0; i < 60; ++i) arc.push_back({0.13f * static_cast<float>(i), 3 - 0.002f * static_cast<float>(i * i)});
    for (fb::Vec2 dot : ShotGhost::PlaceDots(arc, 0.35f, 120)) {
        EXPECT_NE(std::find(arc.begin(), arc.end(), dot), arc.end()) << dot.x << ", " << dot.y;
    }
}

// No gravity and terrain a little below: a launched ball glides on at one speed, never
// resting, and can be aimed again at any time.
json Terrain() { return Box("Ground", {0, -2.0f}, {400, 1}, "TerrainLayer"); }

class ShotGhostTest : public BallTest {
protected:
    void TearDown() override {
        game::GhostSetting::Forget();
        BallTest::TearDown();
    }
    ShotGhost& AddGhost(int maxFlightSteps = 1500) {
        fb::GameObject& ball = TheBall().Object();
        fb::GameObject* holder = engine->CreateObject("Ghost", &ball);
        holder->SetActive(false);
        ShotGhost* g = ball.AddComponent<ShotGhost>();
        g->container = holder->Self();
        g->dot = fb::TemplateRef{"TestDot"};
        g->maxFlightSteps = maxFlightSteps;
        Frames(1);  // its start
        return *g;
    }
    // A drag from the ball to the left: power 100 / 18, to the right.
    void Aim() {
        const fb::Vec2 s = BallOnScreen();
        Down(s + fb::Vec2{30, 0});
        Move(s + fb::Vec2{-100, 0});
    }
    fb::Vec2 Launch() {
        Aim();
        Up();
        return TheBall().Object().Position().xy();
    }
    bool Shown(const ShotGhost& g) { return g.container->ActiveSelf(); }
    std::vector<fb::Vec2> ActiveDots(ShotGhost& g) {
        std::vector<fb::Vec2> out;
        for (const auto& d : FieldOf<std::vector<fb::Ref<fb::GameObject>>>(g, "_dots")) {
            if (d->ActiveSelf()) out.push_back(d->Position().xy());
        }
        return out;
    }
    bool Recording(ShotGhost& g) { return FieldOf<bool>(g, "_recording"); }
};

TEST_F(ShotGhostTest, ANewAimEndsTheFlightAndShowsItOnePlaceAStep) {
    Start(json::array({Terrain()}));
    ShotGhost& ghost = AddGhost();
    Aim();
    EXPECT_FALSE(Shown(ghost)) << "no flight yet";
    Up();
    const fb::Vec2 from = TheBall().Object().Position().xy();
    Steps(20);
    EXPECT_TRUE(Recording(ghost));
    EXPECT_FALSE(Shown(ghost)) << "only while aiming";
    EXPECT_THAT(ghost.LastFlight(), IsEmpty());

    Aim();  // still gliding: the flight so far is the one to correct
    EXPECT_FALSE(Recording(ghost));
    ASSERT_TRUE(Shown(ghost));
    const std::vector<fb::Vec2>& flight = ghost.LastFlight();
    ASSERT_GE(flight.size(), 21u);
    EXPECT_EQ(flight.front(), from);
    const float perStep = 100.0f / 18.0f * 0.02f;
    for (size_t i = 1; i < flight.size(); ++i) {
        EXPECT_NEAR(flight[i].x - flight[i - 1].x, perStep, 1e-4) << "place " << i;
        EXPECT_NEAR(flight[i].y, from.y, 1e-5);
    }
    EXPECT_THAT(ActiveDots(ghost), ElementsAreArray(ghost.DotPlaces()));
    EXPECT_EQ(ghost.DotPlaces().back(), flight.back());

    // The setting counts at once, both ways.
    const std::string data = engine->Config().dataDir;
    game::GhostSetting::Set(data, false);
    Frames(1);
    EXPECT_FALSE(Shown(ghost));
    game::GhostSetting::Set(data, true);
    Frames(1);
    EXPECT_TRUE(Shown(ghost));
    Up();
    Frames(1);
    EXPECT_FALSE(Shown(ghost)) << "launched: no longer aiming";
    EXPECT_TRUE(Recording(ghost));
}

TEST_F(ShotGhostTest, AShorterFlightLeavesNoDotsOfTheLongerOneBefore) {
    Start(json::array({Terrain()}));
    ShotGhost& ghost = AddGhost(60);
    Launch();
    Steps(65);
    EXPECT_FALSE(Recording(ghost)) << "ended by the cap";
    EXPECT_EQ(ghost.LastFlight().size(), 60u);
    Aim();
    const size_t longer = ActiveDots(ghost).size();
    EXPECT_GE(longer, 10u);
    ghost.maxFlightSteps = 6;
    Up();
    Steps(10);
    Aim();
    EXPECT_EQ(ghost.LastFlight().size(), 6u);
    const std::vector<fb::Vec2> dots = ActiveDots(ghost);
    EXPECT_LT(dots.size(), longer);
    EXPECT_THAT(dots, ElementsAreArray(ghost.DotPlaces()));
    Up();
}

TEST_F(ShotGhostTest, AHiddenBallEndsTheFlightWhereItWasHidden) {
    Start(json::array({Terrain()}));
    ShotGhost& ghost = AddGhost();
    Launch();
    Steps(10);
    fb::GameObject& ball = TheBall().Object();
    ball.SetActive(false);  // as the level manager does on a hit or in the portal
    EXPECT_FALSE(Recording(ghost));
    ASSERT_FALSE(ghost.LastFlight().empty());
    EXPECT_EQ(ghost.LastFlight().back(), ball.Position().xy());
    const std::vector<fb::Vec2> flight = ghost.LastFlight();
    ball.SetActive(true);
    Steps(5);
    Aim();
    EXPECT_TRUE(Shown(ghost)) << "the hit flight is the last one";
    EXPECT_EQ(ghost.LastFlight(), flight);
}

}  // namespace
}  // namespace balltest
