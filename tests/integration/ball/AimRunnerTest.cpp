// The aim as a player sees it, through the real game binary: the dots with their outlines
// and the pull band from the ball to the finger, in the colour of the power, on the meadow
// palette (Level1, a middling pull) and the dusk one (Level11, a pull past full power).
// The pictures are compared with docs/screenshots/aim (FB_UPDATE_SCREENSHOTS=1 rewrites
// them); the dump says what the picture shows, and after the release the ball flies
// through the spaced dots of the shipped ball.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;
constexpr int kFlightFrames = 50;

struct Aim {
    const char* scene;
    int dx, dy;       // the finger, pixels from about where the ball starts in both levels (629, 353)
    bool fullPower;   // past a full pull
    friend void PrintTo(const Aim& a, std::ostream* os) { *os << a.scene; }
};

class AimRunnerTest : public ::testing::TestWithParam<Aim> {};

TEST_P(AimRunnerTest, TheDotsAndTheBandLookAsCheckedIn) {
    const Aim a = GetParam();
    fbtest::TempDir dir;
    const std::string finger = std::to_string(629 + a.dx) + " " + std::to_string(353 + a.dy);
    // Then the release, and the flight a frame at a time (a frame of 1/60 s runs at most one
    // step of 0.02 s, so every step's place is in some frame's dump).
    std::string script = "wait 1.5\ndown 0 639 353\nframes 1\nmove 0 620 345\nframes 1\nmove 0 " + finger +
                         "\nframes 2\ndump aim.json\nscreenshot aim.png\nup 0\n";
    for (int i = 0; i < kFlightFrames; ++i) script += "frames 1\ndump f" + std::to_string(i) + ".json\n";
    script = dir.Write("aim.txt", script);
    const auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                      fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                      " --headless --seed 1 --size 1280x720 --data-dir data --scene " + a.scene +
                                      " --script " + fbtest::ShellQuote(script));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json d = json::parse(fbtest::TempDir::Read(dir / "aim.json"));
    ASSERT_TRUE(fbtest::DumpObject(d, "Ball/Trajectory")["active"]) << "aiming";
    // The pull is measured from where the ball was on the screen when the aim began.
    const json& start = fbtest::DumpFields(d, "Ball", "Ball")["_panStartPoint"];
    const double pullX = 629 + a.dx - start[0].get<double>(), pullY = 353 + a.dy - start[1].get<double>();
    const double pull = std::hypot(pullX, pullY);
    EXPECT_NEAR(fbtest::DumpFields(d, "Ball", "Ball")["_power"].get<double>(), std::min(pull / 18, 13.0), 1e-3);
    EXPECT_EQ(pull > 234, a.fullPower);
    std::vector<std::pair<double, double>> dots;
    for (const auto& o : d["objects"]) {
        if (o["path"] == "Ball/Trajectory/TrajectoryPoint" && o["active"] == true) {
            dots.push_back({o["position"][0].get<double>(), o["position"][1].get<double>()});
        }
    }
    EXPECT_GE(dots.size(), 10u) << "the preview reaches out";
    // The band's core runs from the ball towards the finger, no further than a full pull.
    const json& core = fbtest::DumpFields(d, "Ball/Trajectory/PullBand/Core", "LineRenderer");
    ASSERT_EQ(core["positions"].size(), 2u);
    const json& ball = fbtest::DumpObject(d, "Ball")["position"];
    EXPECT_NEAR(core["positions"][0][0].get<double>(), ball[0].get<double>(), 1e-4);
    const double bandX = core["positions"][1][0].get<double>() - ball[0].get<double>();
    const double bandY = core["positions"][1][1].get<double>() - ball[1].get<double>();
    EXPECT_NEAR(std::atan2(bandY, bandX), std::atan2(pullY, pullX), 1e-3) << "towards the finger";
    const double pixelsPerUnit = 720 / (2 * fbtest::DumpFields(d, "Main Camera", "Camera")["size"].get<double>());
    EXPECT_NEAR(std::hypot(bandX, bandY) * pixelsPerUnit, std::min(pull, 234.0), 0.05)
        << "as long as the pull, held at full power's";
    EXPECT_TRUE(fbtest::DumpObject(d, "Ball/Trajectory/PullBand/Knob")["active"]);
    // The shipped ball spaces its dots, and each one the ball reaches before it lands is a
    // place of the flight, in order.
    std::vector<std::pair<double, double>> flight;
    for (int i = 0; i < kFlightFrames; ++i) {
        const json f = json::parse(fbtest::TempDir::Read(dir / ("f" + std::to_string(i) + ".json")));
        const json& at = fbtest::DumpObject(f, "Ball")["position"];
        flight.push_back({at[0].get<double>(), at[1].get<double>()});
    }
    size_t onFlight = 0, next = 0;
    for (const auto& dot : dots) {
        while (next < flight.size() && std::hypot(flight[next].first - dot.first, flight[next].second - dot.second) > 1e-4) {
            ++next;
        }
        if (next == flight.size()) break;
        ++onFlight;
    }
    EXPECT_GE(onFlight, 8u) << "of " << dots.size() << " dots";
    const double spacing = fbtest::DumpFields(d, "Ball", "Ball")["TrajectoryDotSpacing"].get<double>();
    EXPECT_GT(spacing, 0) << "the shipped ball spaces its dots";
    for (size_t i = 1; i < dots.size(); ++i) {
        EXPECT_GE(std::hypot(dots[i].first - dots[i - 1].first, dots[i].second - dots[i - 1].second), spacing - 1e-4);
    }
    EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / "aim.png",
                                         kSource + "/docs/screenshots/aim/aim-" + a.scene + ".png",
                                         fs::path(FB_BINARY_DIR) / "render-screenshots"));
}

INSTANTIATE_TEST_SUITE_P(Palettes, AimRunnerTest,
                         ::testing::Values(Aim{"Level1", -90, -80, false}, Aim{"Level11", -200, -190, true}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
