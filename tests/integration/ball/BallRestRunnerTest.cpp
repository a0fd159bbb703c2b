// A ball the game counts as still is still, on every gentle slope of the shipped levels:
// for each such stretch of ground the level is played (the real game, headless) with its
// spawn spot moved just above the stretch; the ball drops onto it and rolls or settles,
// and from the moment the grounded test counts it as still (slower than 0.1 for 0.5 s) it
// must not move while it stays still. Before, it crept on at 0.06 units a second.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/DumpQuery.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;
constexpr double kGentlest = 3, kSteepest = 12;  // degrees: slopes a ball can come to rest on or creep down
constexpr int kDumps = 24;                       // a quarter of a second apart

struct Stretch {
    std::string level;
    double x = 0, y = 0;  // its middle
    double degrees = 0;
};

// The gentle stretches of ground (EdgeCollider2D lines at least 1.5 long) of every level,
// each place once (levels share their first hills).
std::vector<Stretch> GentleStretches() {
    std::vector<Stretch> out;
    std::map<std::vector<long>, bool> seen;
    for (const auto& entry : fs::directory_iterator(kSource + "/content/scenes")) {
        const std::string level = entry.path().stem().string();
        if (level.rfind("Level", 0) != 0 || level == "LevelsScene") continue;
        const json scene = json::parse(fbtest::TempDir::Read(entry.path().string()));
        std::function<void(const json&, double, double)> walk = [&](const json& o, double ox, double oy) {
            if (o.contains("position")) {
                ox += o["position"][0].get<double>();
                oy += o["position"][1].get<double>();
            }
            const bool plain = !o.contains("rotation") && !o.contains("scale");
            for (const json& c : o.value("components", json::array())) {
                if (c["type"] != "EdgeCollider2D" || !plain) continue;
                const json& p = c["points"];
                for (size_t i = 0; i + 1 < p.size(); ++i) {
                    const double x0 = p[i][0].get<double>() + ox, y0 = p[i][1].get<double>() + oy;
                    const double x1 = p[i + 1][0].get<double>() + ox, y1 = p[i + 1][1].get<double>() + oy;
                    const double degrees = std::atan2(std::fabs(y1 - y0), std::fabs(x1 - x0)) * 180 / M_PI;
                    if (degrees < kGentlest || degrees > kSteepest || std::hypot(x1 - x0, y1 - y0) < 1.5) continue;
                    const std::vector<long> key = {std::lround(x0 * 100), std::lround(y0 * 100), std::lround(x1 * 100),
                                                   std::lround(y1 * 100)};
                    if (seen[key]) continue;
                    seen[key] = true;
                    out.push_back({level, (x0 + x1) / 2, (y0 + y1) / 2, degrees});
                }
            }
            for (const json& child : o.value("children", json::array())) walk(child, ox, oy);
        };
        for (const json& o : scene["objects"]) walk(o, 0, 0);
    }
    return out;
}

TEST(BallRestRunnerTest, OnEveryGentleSlopeOfTheLevelsAStillBallStaysPut) {
    const std::vector<Stretch> stretches = GentleStretches();
    ASSERT_GE(stretches.size(), 10u) << "the levels' gentle slopes were not found";
    std::string script = "wait 0.5\n";
    for (int i = 0; i < kDumps; ++i) script += "wait 0.25\ndump d" + std::to_string(i) + ".json\n";
    int gentleOnes = 0;
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.level + " at " + std::to_string(s.x) + ", " + std::to_string(s.y) + " (" +
                     std::to_string(s.degrees) + " degrees)");
        fbtest::TempDir dir;
        json scene = json::parse(fbtest::TempDir::Read(kSource + "/content/scenes/" + s.level + ".json"));
        for (json& o : scene["objects"]) {
            if (o.value("name", "") == "SpawnSpot") o["position"] = {s.x, s.y + 0.8, 0};
        }
        const std::string file = dir.Write(s.level + ".json", scene.dump());
        const std::string scriptFile = dir.Write("rest.txt", script);
        const auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                          fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                          " --headless --seed 1 --size 1280x720 --data-dir data --scene " +
                                          fbtest::ShellQuote(file) + " --script " + fbtest::ShellQuote(scriptFile));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        json before;
        bool wasStill = false;
        for (int i = 0; i < kDumps; ++i) {
            const json d = json::parse(fbtest::TempDir::Read(dir / ("d" + std::to_string(i) + ".json")));
            const json& ball = fbtest::DumpObject(d, "Ball");
            const double still = fbtest::DumpFields(d, "Ball", "Ball")["_lowVelocityTime"].get<double>();
            if (!before.is_null() && ball["active"] == true) {
                const double stillBefore = fbtest::DumpFields(before, "Ball", "Ball")["_lowVelocityTime"].get<double>();
                // Still at the last dump and still all the time since: it must not have moved.
                if (stillBefore >= 0.5 - 1e-4 && still >= stillBefore + 0.25 - 1e-3) {
                    EXPECT_EQ(ball["position"], fbtest::DumpObject(before, "Ball")["position"]) << "dump " << i;
                    wasStill = true;
                }
            }
            before = d;
        }
        // Below about 8 degrees the resistance all but holds the ball: it comes to rest there
        // (these are the slopes it used to creep down). Steeper ones it rolls down, faster
        // than counts as still, to flatter ground or over an edge.
        if (s.degrees < 8) {
            EXPECT_TRUE(wasStill) << "the ball never came to rest";
            ++gentleOnes;
        }
    }
    EXPECT_GE(gentleOnes, 2) << "no slope gentle enough to hold the ball was found";
}

}  // namespace
