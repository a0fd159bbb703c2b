// Clocks, physics steps, the time scale and delayed routines.

#include "tests/unit/core/CoreTestSupport.h"

#include <limits>

using nlohmann::json;

namespace fbtest {
namespace {

class Waiter : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<Waiter>("Waiter");
        return type;
    }
    // Kept outside the component so a test can read it after the component is gone.
    std::shared_ptr<std::vector<std::string>> sink = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& log = *sink;
    fb::Routine Sequence(float seconds) {
        auto out = sink;
        out->push_back("begin");
        co_await fb::WaitSeconds(seconds);
        out->push_back("after " + std::to_string(GetEngine().Time().frameCount));
        co_await fb::WaitFrames(2);
        out->push_back("frames " + std::to_string(GetEngine().Time().frameCount));
    }
    int steps = 0;

protected:
    void OnStep() override { ++steps; }
};

class TimeTest : public EngineTest {
protected:
    Waiter* MakeWaiter() {
        StartEngine();
        auto* w = engine->CreateObject("W")->AddComponent<Waiter>();
        return w;
    }
};

TEST_F(TimeTest, SixtyFramesOwe50StepsFivePerSixFrames) {
    Waiter* w = MakeWaiter();
    std::vector<int> perFrame;
    for (int i = 0; i < 60; ++i) {
        int before = w->steps;
        Frames(1);
        perFrame.push_back(w->steps - before);
    }
    EXPECT_EQ(w->steps, 50);
    for (int f = 0; f < 60; f += 6) {
        int sum = 0;
        for (int k = 0; k < 6; ++k) sum += perFrame[f + k];
        EXPECT_EQ(sum, 5) << "frames " << f << ".." << f + 5;
    }
    EXPECT_NEAR(engine->Time().time, 1.0, 1e-9);
    EXPECT_EQ(engine->Time().stepCount, 50);
}

// However much time a frame owes, it runs at most 100 steps and drops the rest, saying so once.
TEST_F(TimeTest, StepsPerFrameAreCappedAndTheLostTimeIsLoggedOnce) {
    Waiter* w = MakeWaiter();
    engine->SetTimeScale(3.4e38f);
    EXPECT_EQ(engine->TimeScale(), 100.0f);
    engine->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    engine->SetTimeScale(100);
    fb::Log::TakeCaptured();
    Frames(1);           // the start-up frame
    engine->Frame(1.0);  // capped at 1/3 s, times 100: 1666 steps owed
    EXPECT_EQ(engine->Time().stepCount, 100 + 83);
    engine->Frame(1.0);
    EXPECT_EQ(engine->Time().stepCount, 283);
    EXPECT_EQ(w->steps, 283);
    auto log = fb::Log::TakeCaptured();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("more than 100 steps owed in one frame"));
    engine->Frame(std::numeric_limits<double>::quiet_NaN());  // counts as no time
    EXPECT_EQ(engine->Time().stepCount, 283);
}

TEST_F(TimeTest, TimeScaleZeroFreezesStepsGameTimeDelayedCallsAndRoutines) {
    Waiter* w = MakeWaiter();
    w->StartRoutine(w->Sequence(0.1f));
    EXPECT_EQ(w->log, std::vector<std::string>{"begin"});  // runs at once up to its first wait
    Frames(2);
    engine->SetTimeScale(0);
    int steps = w->steps;
    double t = engine->Time().time;
    Frames(60);
    EXPECT_EQ(w->steps, steps);
    EXPECT_EQ(engine->Time().time, t);
    EXPECT_NEAR(engine->Time().unscaledTime, 62.0 / 60.0, 1e-9);
    EXPECT_EQ(w->log.size(), 1u);

    engine->SetTimeScale(1);
    Frames(4);  // 0.1 s of game time has passed after 6 running frames
    ASSERT_EQ(w->log.size(), 2u);
    EXPECT_EQ(w->log[1], "after 66");
    Frames(2);
    ASSERT_EQ(w->log.size(), 3u);
    EXPECT_EQ(w->log[2], "frames 68");
}

TEST_F(TimeTest, HalfSpeedHalvesGameTimeAndTheFrameIsCapped) {
    Waiter* w = MakeWaiter();
    engine->SetTimeScale(0.5f);
    Frames(60);
    EXPECT_NEAR(engine->Time().time, 0.5, 1e-6);
    EXPECT_EQ(w->steps, 25);
    engine->SetTimeScale(1);
    engine->Frame(5.0);  // a stall counts as one third of a second
    EXPECT_NEAR(engine->Time().unscaledDeltaTime, 1.0 / 3.0, 1e-6);
    EXPECT_EQ(w->steps, 25 + 16);
}

TEST_F(TimeTest, PausingInsideAStepStopsTheRemainingStepsOfThatFrame) {
    Waiter* w = MakeWaiter();
    struct Pauser : fb::EngineSystem {
        void OnPhysicsStep(fb::Engine& e, float) override {
            if (++steps == 2) e.SetTimeScale(0);
        }
        int steps = 0;
    };
    engine->AddSystem(std::make_unique<Pauser>());
    engine->Frame(0.1);  // owes 5 steps
    EXPECT_EQ(w->steps, 2);
    Frames(10);
    EXPECT_EQ(w->steps, 2);
}

TEST_F(TimeTest, RoutineEndsWithItsOwner) {
    Waiter* w = MakeWaiter();
    auto sink = w->sink;
    w->StartRoutine(w->Sequence(0.05f));
    engine->Destroy(&w->Object());
    Frames(10);
    EXPECT_EQ(*sink, std::vector<std::string>{"begin"});
    // And a stopped routine does not resume either.
    auto* w2 = engine->CreateObject("W2")->AddComponent<Waiter>();
    w2->StartRoutine(w2->Sequence(0.05f));
    w2->StopAllRoutines();
    Frames(10);
    EXPECT_EQ(w2->log, std::vector<std::string>{"begin"});
}

}  // namespace
}  // namespace fbtest
