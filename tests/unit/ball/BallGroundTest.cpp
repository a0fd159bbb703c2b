// The grounded test: the ray of four half-heights against "TerrainLayer", and the
// half second of near-stillness for a ball resting on something else.

#include "platform/physics/RigidBody2D.h"
#include "tests/unit/ball/BallTestSupport.h"

namespace balltest {
namespace {

class BallGroundTest : public BallTest {};

TEST_F(BallGroundTest, TheRayReachesFourHalfHeightsDownOnTerrainOnly) {
    struct Case {
        float gap;  // between the ball's lowest point and the top of the block
        const char* layer;
        bool grounded;
    };
    const Case cases[] = {
        {0.0f, "TerrainLayer", true},  {1.49f, "TerrainLayer", true}, {1.51f, "TerrainLayer", false},
        {0.0f, "Objects", false},      {0.5f, "Triggers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " " + std::to_string(c.gap) + " below");
        // The ball's half-height is 0.5; the block's top lies `gap` below its lowest point.
        Start(json::array({Box("Ground", {0, -0.5f - c.gap - 0.5f}, {4, 1}, c.layer)}));
        EXPECT_FLOAT_EQ(FieldOf<float>(TheBall(), "_distanceToGround"), 0.5f);
        EXPECT_EQ(TheBall().IsGrounded(), c.grounded);
        engine.reset();
    }
}

TEST_F(BallGroundTest, HalfASecondOfStillnessGroundsTheBallAnywhere) {
    Start(json::array());  // nothing below, no gravity: the ball floats still
    game::Ball& ball = TheBall();
    Steps(24);
    EXPECT_FALSE(ball.IsGrounded()) << "0.48 s still";
    Steps(1);
    EXPECT_TRUE(ball.IsGrounded()) << "0.5 s still";
    Body().SetVelocity({0.1f, 0});
    Steps(1);
    EXPECT_FALSE(ball.IsGrounded()) << "0.1 units per second is not slow";
    EXPECT_EQ(FieldOf<float>(ball, "_lowVelocityTime"), 0);
}

TEST_F(BallGroundTest, TheTopOfAFlightIsNotGround) {
    Options o;
    o.gravity = {0, -9.81};
    Start(json::array(), {0, 0}, o);
    Body().SetVelocity({0, 0.5f});  // below 0.1 for one step at the top
    bool everGrounded = false;
    bool everSlow = false;
    for (int i = 0; i < 10; ++i) {
        Steps(1);
        everGrounded |= TheBall().IsGrounded();
        everSlow |= FieldOf<float>(TheBall(), "_lowVelocityTime") > 0;
    }
    EXPECT_TRUE(everSlow);
    EXPECT_FALSE(everGrounded);
}

TEST_F(BallGroundTest, ABallLyingOnACrateIsGroundedAfterHalfASecond) {
    Options o;
    o.gravity = {0, -9.81};
    Start(json::array({Box("Crate", {0, -1.0f}, {2, 1}, "Objects")}), {0, 0}, o);
    Steps(20);
    EXPECT_FALSE(TheBall().IsGrounded());
    Steps(20);
    EXPECT_TRUE(TheBall().IsGrounded());
}

}  // namespace
}  // namespace balltest
