// Free flight after a launch from rest must follow the aim preview's sums exactly:
// P + S1*h*I + S2*h^2*g with S1 = sum k^j, S2 = sum (n-j+1) k^j, k = clamp(1-h*d, 0, 1).

#include <cmath>

#include "platform/core/ProjectSettings.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

// The preview's prediction, written the way the aiming code computes it.
fb::Vec2 Preview(fb::Vec2 p, fb::Vec2 v, float n, float h, fb::Vec2 g, float drag) {
    float k = fb::Clamp(1.0f - h * drag, 0.0f, 1.0f);
    fb::Vec2 a = v * h;
    fb::Vec2 b = g * (h * h);
    float s1 = 0, s2 = 0;
    for (int j = 1; static_cast<float>(j - 1) < n; ++j) {
        float kj = std::pow(k, static_cast<float>(j));
        s1 += kj;
        s2 += (n - static_cast<float>(j) + 1.0f) * kj;
    }
    return p + a * s1 + b * s2;
}

class DragPreviewTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(DragPreviewTest, FreeFlightMatchesThePreviewForTwentyNineSteps) {
    const float drag = GetParam();
    Start();
    const fb::Vec2 start{1.0f, 2.0f};
    const fb::Vec2 impulse{7.8f, 10.4f};  // full power (13) up and to the right
    fb::GameObject* ball = Ball("Ball", start, 0.25f);
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    body->linearDrag = drag;
    body->AddImpulse(impulse);
    const float h = engine->Time().fixedDeltaTime;
    const fb::Vec2 g = engine->Project().gravity;
    float worst = 0;
    for (int n = 1; n <= 29; ++n) {
        Steps(1);
        fb::Vec2 expected = Preview(start, impulse, static_cast<float>(n), h, g, drag);
        fb::Vec2 actual = ball->Position().xy();
        worst = std::max(worst, fb::Distance(expected, actual));
        ASSERT_NEAR(actual.x, expected.x, 1e-4f) << "after " << n << " steps";
        ASSERT_NEAR(actual.y, expected.y, 1e-4f) << "after " << n << " steps";
    }
    // The flight really went somewhere, so the comparison meant something.
    if (h * drag < 1) {
        EXPECT_GT(fb::Distance(ball->Position().xy(), start), 0.5f);
    }
    RecordProperty("worst_error", std::to_string(worst));
}

// h*d = 0, 0.01, 0.04, 0.2, then 1 and 2: no motion at all (k = 0).
INSTANTIATE_TEST_SUITE_P(Drags, DragPreviewTest, ::testing::Values(0.0f, 0.5f, 2.0f, 10.0f, 50.0f, 100.0f));

}  // namespace
}  // namespace fbtest
