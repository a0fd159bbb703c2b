// The ball in BallLab through the real game binary: a drag and release on the ball,
// the preview recorded from a dump just before the release, and the flight that
// follows from dumps every 6 frames (5 physics steps) lying on the preview's dots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

// Plays a scripted drag in the headless game and then checks the JSON dumps and the sounds
// recorded in them. Each test calls Run once and asserts a zero exit code before it opens a dump,
// as the dumps come from that run. Object finds a scene object by path, Fields picks one
// component's values from it, and Lab joins the two for the lab's counters. These helpers return
// references into the dump, so the parsed dump must be held in a variable for as long as the
// result is used.
class BallLabRunnerTest : public ::testing::Test {
protected:
    // The working directory is the test's own temporary one, where Dump expects the files. A
    // failed cd stops the command before the game starts, and the exit code shows it.
    fbtest::ProcessResult Run(const std::string& scriptFile) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --scene BallLab --seed 7 --size 1280x720 --data-dir " +
                                  fbtest::ShellQuote(dir / "data") + " --script " +
                                  fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/fixtures/ball/" + scriptFile));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    static const json& Object(const json& dump, const std::string& path) {
        // The first match wins. Paths need not be unique, so objects that share one, such as the
        // trajectory points, have to be collected with a loop instead.
        for (const auto& o : dump["objects"]) {
            if (o["path"] == path) return o;
        }
        // Throwing ends the test with the missing path in the message, where a null result would
        // fail later and less clearly.
        throw std::runtime_error("no object " + path);
    }
    static const json& Fields(const json& object, const std::string& type) {
        for (const auto& c : object["components"]) {
            if (c["type"] == type) return c["fields"];
        }
        throw std::runtime_error("no component " + type);
    }
    static bool Has(const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] == path) return true;
        }
        return false;
    }
    static const json& Lab(const json& dump) { return Fields(Object(dump, "BallLab"), "BallLabManager"); }
    // The clips started (one-shots and loops), in order.
    static std::vector<std::string> Sounds(const json& dump) {
        std::vector<std::string> out;
        for (const auto& r : dump["audio"]["records"]) {
            // Other events in the audio records are dropped, so a clip appears here only for
            // having been started.
            if (r["event"] == "oneshot" || r["event"] == "play") out.push_back(r["clip"]);
        }
        return out;
    }
    static std::pair<double, double> XY(const json& object) {
        return {object["position"][0].get<double>(), object["position"][1].get<double>()};
    }

    fbtest::TempDir dir;
};

TEST_F(BallLabRunnerTest, TheFlightFollowsThePreviewDots) {
    auto r = Run("aim-and-release.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const json before = Dump("before.json");
    const json& ball = Fields(Object(before, "Ball"), "Ball");
    ASSERT_EQ(ball["_drawTrajectory"], true) << "the drag should have started an aim";
    EXPECT_EQ(Object(before, "Ball/Trajectory")["active"], true);
    // 155.5 / 18 is about 8.64, so a power from roughly 8.54 to 8.74 passes.
    EXPECT_NEAR(ball["_power"].get<double>(), 155.5 / 18, 0.1);
    EXPECT_EQ(Object(before, "Ball/Hint/Hand")["activeSelf"], false) << "the first aim hides the hint hand";
    EXPECT_EQ(before["globals"]["PlayerData"]["ShowHand"], false);
    std::vector<std::pair<double, double>> dots;
    for (const auto& o : before["objects"]) {
        // All the dots have the same path, so their order in the dump is what gives each its
        // index. The flight check below relies on index n being the ball's place after n physics
        // steps.
        if (o["path"] == "Ball/Trajectory/TrajectoryPoint") dots.push_back(XY(o));
    }
    // Must hold before any dot is indexed: the loop below reaches dots[25].
    ASSERT_EQ(dots.size(), 30u);
    const auto start = XY(Object(before, "Ball"));
    EXPECT_NEAR(dots[0].first, start.first, 1e-6);
    EXPECT_NEAR(dots[0].second, start.second, 1e-6);

    // The release is taken after that frame's steps: the ball leaves from dot 0.
    const json released = Dump("released.json");
    EXPECT_EQ(Fields(Object(released, "BallLab"), "BallLabManager")["_fired"], 1);
    EXPECT_EQ(Fields(Object(released, "Ball"), "Ball")["_drawTrajectory"], false);
    EXPECT_NEAR(XY(Object(released, "Ball")).first, dots[0].first, 1e-3);
    EXPECT_NEAR(XY(Object(released, "Ball")).second, dots[0].second, 1e-3);
    for (int k = 1; k <= 5; ++k) {
        const json flight = Dump("flight-" + std::to_string(k) + ".json");
        const auto at = XY(Object(flight, "Ball"));
        // Dumps are five steps apart, so flight-3 is compared with dot 15.
        const auto& dot = dots[static_cast<size_t>(5 * k)];
        EXPECT_NEAR(at.first, dot.first, 1e-3) << "after " << 5 * k << " steps";
        EXPECT_NEAR(at.second, dot.second, 1e-3) << "after " << 5 * k << " steps";
        // Guards the comparison itself: once the ball had hit something, its path would no longer
        // be the previewed one.
        EXPECT_GT(at.second, start.second) << "still in the air, clear of everything";
    }
}

TEST_F(BallLabRunnerTest, AFireBallBreaksTheCrateButNotTheStone) {
    auto r = Run("fire-breaks-the-crate.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json after = Dump("after.json");
    // Has is used because Object would throw for a crate that is gone.
    EXPECT_FALSE(Has(after, "Crate"));
    EXPECT_TRUE(Has(after, "StoneBlock"));
    EXPECT_EQ(Lab(after)["_fired"], 1);
    EXPECT_EQ(Lab(after)["_damaged"], 0);
    EXPECT_EQ(Fields(Object(after, "Ball"), "Ball")["_ballState"], "Fire");
    const auto sounds = Sounds(after);
    // Order and further clips do not matter here, only that these three were started.
    EXPECT_THAT(sounds, ::testing::IsSupersetOf({"FireLoop", "FireLaunch", "BreakCrate"}));
    // Contains compares whole names, so the "FireLaunch" expected above does not count as
    // "Launch".
    EXPECT_THAT(sounds, ::testing::Not(::testing::Contains("Launch")));
}

TEST_F(BallLabRunnerTest, TheFlamesHurtANormalBallOnceAndTheLabBringsItBack) {
    auto r = Run("lob-into-flames.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json landed = Dump("landed.json");
    EXPECT_EQ(Lab(landed)["_damaged"], 1);
    EXPECT_EQ(Object(landed, "Ball")["active"], false) << "taken away at once";
    const double x = XY(Object(landed, "Ball")).first;
    // The accepted range is -3.0 to 0.2: the span from -2.5 to -0.3, widened by 0.5 at each end.
    EXPECT_GT(x, -2.5 - 0.5);
    EXPECT_LT(x, -0.3 + 0.5) << "hidden where it met the flames";
    EXPECT_THAT(Sounds(landed), ::testing::Contains("Explosion"));

    const json later = Dump("later.json");
    // Still 1, so neither the wait nor the return to the spawn point counted as a second hurt.
    EXPECT_EQ(Lab(later)["_damaged"], 1);
    EXPECT_EQ(Object(later, "Ball")["active"], true);
    EXPECT_NEAR(XY(Object(later, "Ball")).first, -9, 1e-3) << "back at the spawn point";
}

TEST_F(BallLabRunnerTest, AFireBallRollsThroughTheFlamesUnharmed) {
    auto r = Run("fire-lob-into-flames.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json landed = Dump("landed.json");
    EXPECT_EQ(Lab(landed)["_damaged"], 0);
    EXPECT_EQ(Object(landed, "Ball")["active"], true);
    const double x = XY(Object(landed, "Ball")).first;
    // The same range as for the normal ball, which shows that this one did reach the flames and
    // was not spared by missing them.
    EXPECT_GT(x, -2.5 - 0.5);
    EXPECT_LT(x, -0.3 + 0.5) << "in the flames";
    // Rolling on, the spike strip is another matter.
    const json later = Dump("later.json");
    // The first damage of this run, as the count was still 0 in the flames. The ball is back to
    // Normal afterwards, so the fire state does not outlast the hit.
    EXPECT_EQ(Lab(later)["_damaged"], 1);
    EXPECT_EQ(Fields(Object(later, "Ball"), "Ball")["_ballState"], "Normal");
}

}  // namespace
