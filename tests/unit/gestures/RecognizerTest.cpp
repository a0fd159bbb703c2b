// Recognisers driven directly by tables of time-stamped touches.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gestures/PanRecognizer.h"
#include "platform/gestures/ScaleRecognizer.h"
#include "platform/gestures/TapRecognizer.h"

namespace fbtest {
namespace {

using fb::GestureSignal;
using fb::GestureSignals;
using fb::GestureState;
using fb::TouchInput;
using fb::Vec2;
using Kind = TouchInput::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Short names let the expected sequences below be read as rows.
constexpr GestureSignal S = GestureSignal::Started;
constexpr GestureSignal C = GestureSignal::Changed;
constexpr GestureSignal E = GestureSignal::Completed;

// The time defaults to 0 for the pan and scale tests, which do not depend on it; the tap cases
// give real times because a tap has a time limit.
TouchInput Down(int p, float x, float y, double t = 0) { return {Kind::Down, p, {x, y}, t}; }
TouchInput Move(int p, float x, float y, double t = 0) { return {Kind::Move, p, {x, y}, t}; }
TouchInput Up(int p, float x, float y, double t = 0) { return {Kind::Up, p, {x, y}, t}; }

// Feeds a sequence and joins every signal it produced.
template <class R>
GestureSignals FeedAll(R& r, const std::vector<TouchInput>& inputs) {
    // Signals keep their order but not the input that caused them. Tests that need the
    // recogniser's state between inputs call Feed directly instead.
    GestureSignals all;
    for (const auto& in : inputs) {
        for (GestureSignal s : r.Feed(in)) all.push_back(s);
    }
    return all;
}

// The two flags are independent: a long hold or a second finger gives neither a tap nor a pan.
struct TapOrPanCase {
    const char* name;
    std::vector<TouchInput> touches;
    bool tap;
    bool pan;
};

TEST(RecognizerTest, TheSameTouchesAreATapOrAPanByTheThreshold) {
    // The limit itself still counts as a tap: (112, 109) is 12 and 9 pixels from the start,
    // exactly 15 away. In "out and back" the finger lifts where it began, yet having once been 40
    // pixels away rules the tap out.
    const std::vector<TapOrPanCase> cases = {
        {"still", {Down(0, 100, 100, 0), Up(0, 100, 100, 0.1)}, true, false},
        {"within threshold", {Down(0, 100, 100, 0), Move(0, 110, 100, 0.05), Up(0, 112, 100, 0.1)}, true, false},
        {"on the threshold", {Down(0, 100, 100, 0), Move(0, 112, 109, 0.05), Up(0, 112, 109, 0.1)}, true, false},
        {"beyond it", {Down(0, 100, 100, 0), Move(0, 120, 100, 0.05), Up(0, 120, 100, 0.1)}, false, true},
        {"out and back", {Down(0, 100, 100, 0), Move(0, 140, 100, 0.05), Up(0, 100, 100, 0.1)}, false, true},
        {"held too long", {Down(0, 100, 100, 0), Up(0, 100, 100, 0.6)}, false, false},
        {"two fingers", {Down(0, 100, 100, 0), Down(1, 300, 100, 0.01), Up(1, 300, 100, 0.05), Up(0, 100, 100, 0.1)},
         false, false},
    };
    for (const auto& c : cases) {
        // New recognisers for each case, so no state carries over. Both get the same touches and
        // the same threshold, which makes the boundary between tap and pan a single distance.
        fb::TapRecognizer tap;
        tap.movementThreshold = 15;
        tap.timeLimit = 0.5;
        fb::PanRecognizer pan;
        pan.movementThreshold = 15;
        GestureSignals tapped = FeedAll(tap, c.touches);
        GestureSignals panned = FeedAll(pan, c.touches);
        EXPECT_EQ(!tapped.empty(), c.tap) << c.name;
        if (c.tap) {
            // A tap reports its completion alone, with no Started before it.
            EXPECT_THAT(tapped, ElementsAre(E)) << c.name;
        }
        EXPECT_EQ(!panned.empty(), c.pan) << c.name;
        if (c.pan) {
            EXPECT_EQ(panned.front(), S) << c.name;
            EXPECT_EQ(panned.back(), E) << c.name;
        }
    }
}

TEST(RecognizerTest, PanReportsEveryMovementInOrderWithPositions) {
    fb::PanRecognizer pan;
    pan.movementThreshold = 15;
    // What one input must produce, and what the recogniser must show straight after it.
    struct Row {
        TouchInput in;
        GestureSignals out;
        Vec2 position;
        Vec2 delta;
        GestureState state;
    };
    // The position follows the finger even below the threshold. The first report covers the 30
    // pixels since the touch went down, so none of the drag is lost. A repeated position leaves
    // the delta as it was, and a lift that also moves reports that movement before completing.
    const std::vector<Row> rows = {
        {Down(3, 100, 100), {}, {100, 100}, {0, 0}, GestureState::Possible},
        {Move(3, 110, 100), {}, {110, 100}, {}, GestureState::Possible},
        {Move(3, 130, 100), {S, C}, {130, 100}, {30, 0}, GestureState::Began},  // the whole drag so far
        {Move(3, 140, 110), {C}, {140, 110}, {10, 10}, GestureState::Changed},
        {Move(3, 140, 110), {}, {140, 110}, {10, 10}, GestureState::Changed},  // no movement, no report
        {Up(3, 150, 110), {C, E}, {150, 110}, {10, 0}, GestureState::Ended},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Feed has to run before the other checks, since they read the state it leaves behind.
        EXPECT_EQ(pan.Feed(r.in), r.out) << "row " << i;
        EXPECT_EQ(pan.ScreenPosition(), r.position) << "row " << i;
        // Before the pan begins the delta is not compared, so the empty value in the second row is
        // a filler.
        if (fb::InProgress(r.state) || r.state == GestureState::Ended) {
            EXPECT_EQ(pan.DeltaPosition(), r.delta) << "row " << i;
        }
        EXPECT_EQ(pan.State(), r.state) << "row " << i;
    }
    // The start remains where the finger went down, not where the threshold was crossed.
    EXPECT_EQ(pan.StartScreenPosition(), (Vec2{100, 100}));
}

TEST(RecognizerTest, APanIsOneFinger) {
    fb::PanRecognizer pan;
    // Both sequences go through this one recogniser, so the second also shows that lifting all
    // fingers clears the refused pinch.
    pan.movementThreshold = 10;
    // Two fingers down before it starts: a pinch, never a pan.
    EXPECT_THAT(FeedAll(pan, {Down(0, 100, 100), Down(1, 300, 100), Move(0, 50, 100), Move(1, 400, 100),
                              Up(1, 400, 100), Move(0, 10, 100), Up(0, 10, 100)}),
                IsEmpty());
    // A finger added once it runs changes nothing; the first finger ends it.
    EXPECT_THAT(FeedAll(pan, {Down(0, 100, 100), Move(0, 150, 100), Down(1, 300, 300), Move(1, 350, 300),
                              Up(1, 350, 300), Move(0, 160, 100), Up(0, 160, 100)}),
                ElementsAre(S, C, C, E));
    // The position is the first finger's; the second, last seen at (350, 300), left no trace.
    EXPECT_EQ(pan.ScreenPosition(), (Vec2{160, 100}));
}

TEST(RecognizerTest, ACancelledPanNeverCompletes) {
    fb::PanRecognizer pan;
    pan.movementThreshold = 10;
    EXPECT_THAT(FeedAll(pan, {Down(0, 100, 100), Move(0, 150, 100)}), ElementsAre(S, C));
    // Cancel returns its signals just as Feed does, and a running pan gives one.
    EXPECT_THAT(pan.Cancel(), ElementsAre(GestureSignal::Cancelled));
    EXPECT_EQ(pan.State(), GestureState::Cancelled);
    // The finger is still down after the cancel; moving it another 50 pixels must not start a new
    // pan.
    EXPECT_THAT(FeedAll(pan, {Move(0, 200, 100), Up(0, 200, 100)}), IsEmpty());
    // Before it started there is nothing to cancel, and the next touch starts afresh.
    EXPECT_THAT(FeedAll(pan, {Down(0, 100, 100)}), IsEmpty());
    EXPECT_THAT(pan.Cancel(), IsEmpty());
    // Finger 0 was never lifted, yet finger 1 pans alone: cancelling also forgets the fingers that
    // were down. Otherwise this would count as two fingers.
    EXPECT_THAT(FeedAll(pan, {Down(1, 100, 100), Move(1, 100, 150), Up(1, 100, 150)}), ElementsAre(S, C, E));
}

// Product of the reported changes over a pinch from `from` to `to` pixels apart.
struct PinchCase {
    // Distances between the fingers in pixels. Each report is relative to the one before, so the
    // product does not depend on the number of moves: 100 to 200 in five moves gives 120/100 *
    // 140/120 * ... * 200/180 = 2.
    float from, to;
    int moves;
    float expectedProduct;  // 1 when nothing may be reported
    bool reports;
};

TEST(RecognizerTest, PinchOutAndInReportTheChangeOfScaleSinceTheLastReport) {
    const std::vector<PinchCase> cases = {
        {100, 200, 5, 2.0f, true},   // apart: above 1
        {200, 100, 5, 0.5f, true},   // together: below 1
        {100, 300, 1, 3.0f, true},   // one big move
        {100, 110, 4, 1.0f, false},  // within the threshold
        {2, 19, 1, 1.0f, false},     // a big change, but closer than the least distance
    };
    for (const auto& c : cases) {
        fb::ScaleRecognizer scale;
        scale.scalingThreshold = 15;
        // In the last case the distance changes by 17, which is beyond the threshold of 15, but 19
        // is still below this least distance, so nothing may be reported.
        scale.minPointsDistance = 20;
        GestureSignals all = FeedAll(scale, {Down(0, 500, 400), Down(1, 500 + c.from, 400)});
        float product = 1;
        std::vector<float> deltas;
        for (int i = 1; i <= c.moves; ++i) {
            // Evenly spaced distances, ending exactly on `to`. For 100 to 200 in five moves they
            // are 120, 140, 160, 180 and 200.
            float d = c.from + (c.to - c.from) * static_cast<float>(i) / static_cast<float>(c.moves);
            for (GestureSignal s : scale.Feed(Move(1, 500 + d, 400))) {
                all.push_back(s);
                // The factor belongs to a change, so it is read when Changed comes up and before
                // the next Feed replaces it.
                if (s == C) {
                    product *= scale.DeltaScale();
                    deltas.push_back(scale.DeltaScale());
                }
            }
        }
        // Lifting either finger ends the pinch; here it is the one that never moved.
        for (GestureSignal s : scale.Feed(Up(0, 500, 400))) all.push_back(s);
        EXPECT_NEAR(product, c.expectedProduct, 1e-5f) << c.from << " -> " << c.to;
        if (!c.reports) {
            EXPECT_THAT(all, IsEmpty()) << c.from << " -> " << c.to;
            continue;
        }
        EXPECT_EQ(all.front(), S);
        EXPECT_EQ(all.back(), E);
        // Checks each step as well as the product, since a step in the opposite direction could
        // cancel out in the total.
        for (float d : deltas) EXPECT_TRUE(c.to > c.from ? d > 1 : d < 1) << d;
        EXPECT_EQ(scale.State(), GestureState::Ended);
    }
}

TEST(RecognizerTest, ScaleFollowsTheFirstTwoFingersAndCentresBetweenThem) {
    fb::ScaleRecognizer scale;
    scale.scalingThreshold = 5;
    FeedAll(scale, {Down(0, 100, 100), Down(1, 200, 100), Down(2, 900, 900)});
    EXPECT_THAT(scale.Feed(Move(2, 10, 10)), IsEmpty());  // a third finger is ignored
    // The distance goes from 100 to 200 pixels, a factor of 2, and the middle of x = 100 and x =
    // 300 is 200.
    EXPECT_THAT(scale.Feed(Move(1, 300, 100)), ElementsAre(S, C));
    EXPECT_FLOAT_EQ(scale.DeltaScale(), 2.0f);
    EXPECT_EQ(scale.ScreenPosition(), (Vec2{200, 100}));
    // The third finger's lift does not end the pinch; the lift of one of the first two does.
    EXPECT_THAT(scale.Feed(Up(2, 10, 10)), IsEmpty());
    EXPECT_THAT(scale.Feed(Up(1, 300, 100)), ElementsAre(E));
    // The finger left behind and a new one make a new pinch.
    EXPECT_THAT(FeedAll(scale, {Down(5, 100, 300), Move(5, 100, 400)}), ElementsAre(S, C));
    // Finger 0 is still at (100, 100). The new finger starts 200 pixels from it and moves to 300,
    // and 300 / 200 is 1.5: the new pinch measures from its own start.
    EXPECT_FLOAT_EQ(scale.DeltaScale(), 1.5f);
}

TEST(RecognizerTest, WheelStepsAreScalesOfTheirOwn) {
    fb::ScaleRecognizer scale;
    scale.wheelStep = 0.1f;
    // There is no lift to wait for, so one call starts, changes and completes the gesture.
    EXPECT_THAT(scale.Wheel(1, {640, 360}), ElementsAre(S, C, E));
    EXPECT_FLOAT_EQ(scale.DeltaScale(), 1.1f);
    EXPECT_EQ(scale.ScreenPosition(), (Vec2{640, 360}));
    EXPECT_THAT(scale.Wheel(-2, {10, 20}), ElementsAre(S, C, E));
    // Steps multiply: two steps back divide by 1.1 twice, which is 1.21.
    EXPECT_NEAR(scale.DeltaScale(), 1.0f / 1.21f, 1e-6f);
    EXPECT_THAT(scale.Wheel(0, {10, 20}), IsEmpty());
}

}  // namespace
}  // namespace fbtest
