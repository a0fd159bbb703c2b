// The last shot's ghost through the real game binary: its dots lie on the places the ball
// really passed (dumped every frame of the flight), from the launch to the rest or the hit;
// R starts the level again without one; the player's setting, turned off in the settings
// dialog, hides it; a damaged setting file is set aside; and pictures of it in two levels against the checked-in ones
// (docs/screenshots/ghost, FB_UPDATE_SCREENSHOTS=1 rewrites them).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;

struct Place {
    double x = 0, y = 0;
};

double Gap(Place a, Place b) { return std::hypot(a.x - b.x, a.y - b.y); }

Place PlaceOf(const json& xy) { return {xy[0].get<double>(), xy[1].get<double>()}; }

// BallLab, 1280x720: the ball starts at pixel (141.5, 221.5), the short hop below ends at
// (243.5, 221.5). A drag from the ball down and to the left, by (dx, dy) pixels, launches it
// up and to the right.
constexpr int kLabStart = 142, kAfterTheHop = 244;
std::string AimInTheLab(int ballX, int dx, int dy) {
    return "down 0 " + std::to_string(ballX + 18) + " 232\nframes 1\nmove 0 " + std::to_string(ballX - 22) +
           " 200\nframes 1\nmove 0 " + std::to_string(ballX - dx) + " " + std::to_string(222 - dy) + "\nframes 2\n";
}
const std::string kHop = AimInTheLab(kLabStart, 62, 42);   // stops before the crate
const std::string kLob = AimInTheLab(kLabStart, 100, 120);  // the lob of aim-and-release, into the fire

class ShotGhostRunnerTest : public ::testing::Test {
protected:
    fbtest::ProcessResult Run(const std::string& scene, const std::string& script) {
        const std::string file = dir.Write("script.txt", script);
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --headless --scene " +
                                  scene + " --seed 1 --size 1280x720 --data-dir data --log game.log --script " +
                                  fbtest::ShellQuote(file));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }

    static const json& Ghost(const json& dump) { return fbtest::DumpFields(dump, "Ball", "ShotGhost"); }
    static Place BallPlace(const json& dump) { return PlaceOf(fbtest::DumpObject(dump, "Ball")["position"]); }
    static std::vector<Place> Flight(const json& dump) {
        std::vector<Place> out;
        for (const auto& p : Ghost(dump)["_lastFlight"]) out.push_back(PlaceOf(p));
        return out;
    }
    // The dots shown, in order.
    static std::vector<Place> Dots(const json& dump) {
        std::vector<Place> out;
        for (const auto& o : dump["objects"]) {
            if (o["path"] == "Ball/Ghost/ShotGhostDot" && o["active"] == true) out.push_back(PlaceOf(o["position"]));
        }
        return out;
    }
    static bool GhostShown(const json& dump) { return fbtest::DumpObject(dump, "Ball/Ghost")["active"] == true; }

    // Launches the BallLab ball with `aim`, dumps every frame for `frames` frames, then aims
    // again from `ballX` (dump "aim.json"). Returns the ball's places from the launch,
    // one for each physics step (a frame of 1/60 s runs at most one step of 0.02 s, so
    // every step's result is in some frame's dump).
    std::vector<Place> FlyInTheLab(const std::string& aim, int frames, int ballX) {
        std::string script = "wait 1\n" + aim + "up 0\nframes 1\ndump f0.json\n";
        for (int i = 1; i <= frames; ++i) script += "frames 1\ndump f" + std::to_string(i) + ".json\n";
        script += AimInTheLab(ballX, 80, 60) + "dump aim.json\n";
        const auto r = Run("BallLab", script);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::vector<Place> places;
        for (int i = 0; i <= frames; ++i) {
            const json d = Dump("f" + std::to_string(i) + ".json");
            const Place p = BallPlace(d);
            if (places.empty() || Gap(places.back(), p) > 0) places.push_back(p);
            if (fbtest::DumpObject(d, "Ball")["active"] != true) break;  // taken out of play here
        }
        return places;
    }

    // The ghost of `aim` is the flight whose places `places` holds, from its first place on,
    // and each dot stands on one of its places, in order, the first and the last included.
    static void ExpectGhostOf(const json& aim, const std::vector<Place>& places) {
        ASSERT_TRUE(GhostShown(aim));
        const std::vector<Place> flight = Flight(aim);
        ASSERT_GE(flight.size(), 10u);
        ASSERT_LE(flight.size(), places.size());
        for (size_t i = 0; i < flight.size(); ++i) {
            EXPECT_LT(Gap(flight[i], places[i]), 1e-5) << "place " << i;
        }
        const std::vector<Place> dots = Dots(aim);
        ASSERT_GE(dots.size(), 2u);
        EXPECT_LT(Gap(dots.front(), places.front()), 1e-5) << "the ghost starts where the ball was launched";
        EXPECT_LT(Gap(dots.back(), flight.back()), 1e-5) << "and ends where the flight ended";
        size_t next = 0;
        for (size_t d = 0; d < dots.size(); ++d) {
            while (next < flight.size() && Gap(dots[d], flight[next]) > 1e-5) ++next;
            ASSERT_LT(next, flight.size()) << "dot " << d << " is on no place of the flight, or out of order";
            if (d > 0) {
                EXPECT_GT(Gap(dots[d], dots[d - 1]), 0.15) << "dots " << d - 1 << " and " << d << " crowd";
            }
            ++next;
        }
    }

    fbtest::TempDir dir;
};

TEST_F(ShotGhostRunnerTest, TheDotsStandOnTheLastFlightFromTheLaunchToTheRest) {
    const std::vector<Place> places = FlyInTheLab(kHop, 110, kAfterTheHop);
    const json aim = Dump("aim.json");
    ASSERT_NO_FATAL_FAILURE(ExpectGhostOf(aim, places));
    const std::vector<Place> flight = Flight(aim);
    EXPECT_LT(Gap(flight.back(), BallPlace(aim)), 1e-4) << "the flight ends where the ball came to rest";
    EXPECT_LT(flight.size(), places.size() + 1);
    EXPECT_GT(flight.back().x, flight.front().x + 1) << "it flew";

    // Faint and not the preview's colour; drawn only, nothing that could collide.
    for (const auto& o : aim["objects"]) {
        if (o["path"] != "Ball/Ghost/ShotGhostDot") continue;
        ASSERT_EQ(o["components"].size(), 1u) << o.dump();
        EXPECT_EQ(o["components"][0]["type"], "SpriteRenderer");
        const json& ghost = o["components"][0]["fields"]["color"];
        const json& preview =
            fbtest::DumpFields(aim, "Ball/Trajectory/TrajectoryPoint", "SpriteRenderer")["color"];
        EXPECT_LT(ghost[3].get<double>(), 0.75);
        EXPECT_NE(std::vector<double>(ghost.begin(), ghost.begin() + 3),
                  std::vector<double>(preview.begin(), preview.begin() + 3));
    }
    // Not during the flight, only while aiming.
    EXPECT_FALSE(GhostShown(Dump("f20.json")));
    EXPECT_TRUE(fbtest::DumpObject(aim, "Ball/Trajectory")["active"]);
}

TEST_F(ShotGhostRunnerTest, AFlightIntoTheFlamesEndsWhereTheBallWasHit) {
    const std::vector<Place> places = FlyInTheLab(kLob, 150, kLabStart);  // back at the start after the hit
    const json aim = Dump("aim.json");
    EXPECT_EQ(fbtest::DumpFields(aim, "BallLab", "BallLabManager")["_damaged"], 1);
    ASSERT_NO_FATAL_FAILURE(ExpectGhostOf(aim, places));
    const std::vector<Place> flight = Flight(aim);
    EXPECT_EQ(flight.size(), places.size()) << "every place up to the hit, and none after";
    EXPECT_GT(flight.back().x, -3.5) << "over the flames";
    EXPECT_LT(BallPlace(aim).x, -8.5) << "while the ball is back at the spawn point";
}

TEST_F(ShotGhostRunnerTest, RestartingTheLevelWithRStartsWithoutAGhost) {
    // Level1, as its replay: a first shot over the gap into the dip, a weak second one,
    // then R, and an aim in the level started again.
    const auto r = Run("Level1",
                       "wait 1.5\n"
                       "drag 629 353 437 219 0.4\n"
                       "wait 5\n"
                       "down 0 638 359\nframes 1\nmove 0 620 345\nframes 1\nmove 0 600 330\nframes 2\n"
                       "dump aim-again.json\n"
                       "up 0\nwait 2\n"
                       "key r\nwait 4.5\n"
                       "down 0 629 353\nframes 1\nmove 0 610 340\nframes 1\nmove 0 580 320\nframes 2\n"
                       "dump aim-restarted.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json before = Dump("aim-again.json");
    EXPECT_TRUE(GhostShown(before));
    EXPECT_GE(Dots(before).size(), 5u);
    const json after = Dump("aim-restarted.json");
    EXPECT_EQ(after["scene"], "Level1");
    EXPECT_EQ(fbtest::DumpFields(before, "LevelManager", "MainManager")["_jumpsCount"], 1);
    EXPECT_EQ(fbtest::DumpFields(after, "LevelManager", "MainManager")["_jumpsCount"], 0) << "started again";
    ASSERT_TRUE(fbtest::DumpObject(after, "Ball/Trajectory")["active"]) << "the aim started";
    EXPECT_FALSE(GhostShown(after));
    EXPECT_TRUE(Dots(after).empty());
    EXPECT_TRUE(Ghost(after)["_lastFlight"].empty());
}

TEST_F(ShotGhostRunnerTest, TurnedOffInTheSettingsTheGhostStaysHidden) {
    // The settings dialog of the main menu: the ghost's toggle off, Apply; then the lab.
    auto r = Run("MainMenuScene",
                 "wait 1\ntap 488 156\nframes 3\n"
                 "click NameField\ntext Ann\nclick GhostToggle\nframes 1\nclick ApplyButton\nframes 2\n"
                 "dump applied.json\n"
                 "goto BallLab\nwait 3\n" +
                     kHop + "up 0\nwait 2.5\n" + AimInTheLab(kAfterTheHop, 80, 60) + "dump aim.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fbtest::DumpObject(Dump("applied.json"), "MenuCanvas/SettingsPanel")["active"]) << "applied";
    EXPECT_EQ(json::parse(fbtest::TempDir::Read(dir / "data/ghost.json")), json({{"shotGhost", false}}));
    json aim = Dump("aim.json");
    EXPECT_EQ(aim["scene"], "BallLab");
    ASSERT_TRUE(fbtest::DumpObject(aim, "Ball/Trajectory")["active"]) << "the aim started";
    EXPECT_GE(Ghost(aim)["_lastFlight"].size(), 10u) << "the flight is still recorded";
    EXPECT_FALSE(GhostShown(aim));
    EXPECT_TRUE(Dots(aim).empty());

    // Kept for the next start; the same aim with the setting on again shows it.
    const std::string hopAndAim = "wait 1\n" + kHop + "up 0\nwait 2.5\n" + AimInTheLab(kAfterTheHop, 80, 60);
    r = Run("BallLab", hopAndAim + "dump kept.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(GhostShown(Dump("kept.json")));
    dir.Write("data/ghost.json", "{\"shotGhost\": true}\n");
    r = Run("BallLab", hopAndAim + "dump on.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(GhostShown(Dump("on.json")));
}

TEST_F(ShotGhostRunnerTest, ADamagedSettingFileIsSetAsideAndTheGhostShows) {
    dir.Write("data/ghost.json", "{\"shotGhost\": nope");
    const auto r = Run("BallLab", "wait 1\n" + kHop + "up 0\nwait 2.5\n" + AimInTheLab(kAfterTheHop, 80, 60) +
                                      "dump aim.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(GhostShown(Dump("aim.json")));
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    EXPECT_THAT(log, ::testing::HasSubstr("ghost.json is damaged"));
    EXPECT_EQ(fbtest::TempDir::Read(dir / "data/ghost.json.corrupt"), "{\"shotGhost\": nope") << "kept as it was";
}

// The second aim of a level, over the ghost of the first shot, as a player sees it.
struct GhostPicture {
    const char* scene;
    const char* script;  // ends with the dump "ghost.json" and the picture "ghost.png"
    friend void PrintTo(const GhostPicture& p, std::ostream* os) { *os << p.scene; }
};

class ShotGhostScreenshotTest : public ShotGhostRunnerTest, public ::testing::WithParamInterface<GhostPicture> {};

TEST_P(ShotGhostScreenshotTest, TheGhostLooksAsCheckedIn) {
    const auto [scene, script] = GetParam();
    const auto r = Run(scene, script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string name = "ghost-" + std::string(scene) + ".png";
    const std::string actual = dir / "ghost.png";
    const std::string expected = kSource + "/docs/screenshots/ghost/" + name;
    ASSERT_TRUE(fs::exists(actual));
    ASSERT_TRUE(GhostShown(Dump("ghost.json")));
    EXPECT_TRUE(fbtest::LooksAsCheckedIn(actual, expected, fs::path(FB_BINARY_DIR) / "render-screenshots"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ShotGhostScreenshotTest,
    ::testing::Values(
        // Level1: over the gap into the dip, then the second aim from the dip.
        GhostPicture{"Level1", "wait 1.5\ndrag 629 353 437 219 0.4\nwait 5\n"
                                 "down 0 638 359\nframes 1\nmove 0 620 345\nframes 1\nmove 0 560 250\nframes 2\n"
                                 "dump ghost.json\nscreenshot ghost.png\n"},
        // Level11 in the dusk palette: the roll to the pit, then the aim across it.
        GhostPicture{"Level11", "wait 1.5\ndrag 629 353 403 292 0.4\nwait 3.25\n"
                                  "down 0 646 360\nframes 1\nmove 0 630 350\nframes 1\nmove 0 520 230\nframes 2\n"
                                  "dump ghost.json\nscreenshot ghost.png\n"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
