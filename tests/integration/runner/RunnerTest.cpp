// The headless runner end to end: the real game binary, scripts, dumps and exit codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Each test writes a script into its own temporary folder, runs the game there as a child process
// and judges it by exit code, printed output and the files it leaves. Control passes from Run,
// which blocks until the game has ended, to Dump, which parses a state file the script asked for,
// and on to Object, which finds one scene object in it. The folder is the only shared state: a
// second Run in the same test works in the same folder and data directory, so files of the first
// run may still be there.
class RunnerTest : public ::testing::Test {
protected:
    // The cd has to come first: the script is passed by its bare name and dump names are relative,
    // so messages start with "script.txt:2:" and dumps land in dir. extra is appended unquoted on
    // purpose of splitting, so "--frames 10" becomes two arguments; a value with spaces must bring
    // its own quotes.
    fbtest::ProcessResult Run(const std::string& script, const std::string& extra = "") {
        std::string file = dir.Write("script.txt", script);
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --content " +
                                  fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content") +
                                  " --data-dir " + fbtest::ShellQuote(dir / "data") + " --script script.txt " + extra);
    }
    // json::parse throws on text that is not JSON, so a cut-off dump fails the test instead of
    // yielding an empty value.
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    // The result points into dump, which must outlive it: pass a named json, not the temporary
    // from Dump, if the pointer is kept. The first object with the path wins; null means there is
    // none.
    static const json* Object(const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] == path) return &o;
        }
        return nullptr;
    }

    fbtest::TempDir dir;
};

TEST_F(RunnerTest, ScriptRunsOnTheVirtualClockAndTheDumpHoldsTheWholeState) {
    auto r = Run("# warm up\nframes 5\n\ntimescale 0.5\nframes 6\ndump state.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    json d = Dump("state.json");
    EXPECT_EQ(d["scene"], "Start");
    EXPECT_EQ(d["frame"], 11);
    // Five frames at full speed and six at half: 5/60 + 3/60 = 0.1333 s of scaled time, against
    // 11/60 = 0.1833 s unscaled. The comment and the blank line in the script cost no frames.
    EXPECT_NEAR(d["time"].get<double>(), 5.0 / 60 + 6.0 / 60 * 0.5, 1e-9);
    EXPECT_NEAR(d["unscaledTime"].get<double>(), 11.0 / 60, 1e-9);
    EXPECT_EQ(d["timeScale"], 0.5);

    const json& g = d["globals"];
    EXPECT_EQ(g["MAX_LEVEL"], 20);
    EXPECT_EQ(g["SpikeBallCost"], 20);
    EXPECT_EQ(g["ExtraLifeCost"], 150);
    EXPECT_TRUE(g["SceneToLoad"].is_null());
    ASSERT_EQ(g["Levels"].size(), 20u);
    EXPECT_EQ(g["Levels"][0]["IsEnabled"], true);
    EXPECT_EQ(g["Levels"][1]["IsEnabled"], false);
    EXPECT_EQ(g["GameSettings"]["SFXVolume"], 100);
    EXPECT_EQ(g["PlayerData"]["ShowHand"], true);
    EXPECT_EQ(g["PlayerData"]["Checkpoint"], 1);

    ASSERT_EQ(d["objects"].size(), 3u);
    const json* cam = Object(d, "Main Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ((*cam)["position"], json({1.0, 2.0, -10.0}));
    EXPECT_EQ((*cam)["active"], true);
    ASSERT_EQ((*cam)["components"].size(), 1u);
    const json& camera = (*cam)["components"][0];
    EXPECT_EQ(camera["type"], "Camera");
    EXPECT_EQ(camera["enabled"], true);
    EXPECT_EQ(camera["fields"]["size"], 7.5);
    // 0x99 is 153, so the blue channel is 0.6; the tolerance absorbs float rounding.
    EXPECT_NEAR(camera["fields"]["background"][2].get<double>(), 0x99 / 255.0, 1e-6);

    const json* hidden = Object(d, "Holder/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ((*hidden)["activeSelf"], false);
    EXPECT_EQ((*hidden)["active"], false);
    EXPECT_NEAR((*hidden)["position"][0].get<double>(), 3.0, 1e-5);  // world position under a turned, scaled parent
    EXPECT_NEAR((*hidden)["position"][1].get<double>(), 2.0, 1e-5);
    EXPECT_EQ((*hidden)["rotation"], 90.0);
    EXPECT_EQ(Object(d, "Holder")->at("scale"), json({2.0, 2.0, 1.0}));

    for (const char* f : {"Li.dat", "Si.dat", "Pi.dat"}) EXPECT_TRUE(std::filesystem::exists(dir / ("data/" + std::string(f)))) << f;
}

// The game clock stands at 1 s for early.json and still at 1 s for paused.json, then reaches 2.1 s
// for late.json. The wait under timescale 0 must count unscaled time, as it would otherwise not
// end.
TEST_F(RunnerTest, GotoHandsOverAfterTwoSecondsAndWaitsWhilePaused) {
    auto r = Run(
        "goto Second\n"
        "wait 1\n"
        "dump early.json\n"
        "timescale 0\n"
        "wait 5\n"
        "dump paused.json\n"
        "timescale 1\n"
        "wait 1.1\n"
        "dump late.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Dump("early.json")["scene"], "LoadingScene");
    EXPECT_EQ(Dump("early.json")["globals"]["SceneToLoad"], "Second");
    EXPECT_EQ(Dump("paused.json")["scene"], "LoadingScene");
    json late = Dump("late.json");
    EXPECT_EQ(late["scene"], "Second");
    EXPECT_NE(Object(late, "SecondMarker"), nullptr);
    EXPECT_EQ(Object(late, "Main Camera"), nullptr);  // the old scene's objects are gone
}

TEST_F(RunnerTest, BadScriptLineStopsBeforeTheFirstFrameWithItsLineNumber) {
    auto r = Run("frames 2\ndrag 1 2 3\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("script.txt:2: expected: drag X1 Y1 X2 Y2 SECONDS"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Li.dat"));  // the game never started

    r = Run("frames 1\nkey hyperspace\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("script.txt:2: unknown key \"hyperspace\""));
}

TEST_F(RunnerTest, CommandsThatFailWhileRunningNameTheirLine) {
    // This line is well formed, so the error can only show when the dump is carried out, after a
    // frame has run.
    auto r = Run("frames 1\ndump no/such/folder/x.json\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("script.txt:2: dump: cannot write no/such/folder/x.json"));
}

TEST_F(RunnerTest, QuitFramesAndSceneOptions) {
    auto r = Run("frames 3\nquit\nframes 100\ndump never.json\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "never.json"));

    // The cap falls inside "frames 50", so the dump behind it is not reached. Running into the cap
    // is a normal end with code 0.
    r = Run("frames 50\ndump capped.json\n", "--frames 10");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "capped.json"));  // stopped after 10 frames

    // The dump comes with no frames before it, so Second must be the starting scene, not one
    // reached through LoadingScene.
    r = Run("dump direct.json\n", "--scene Second");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Dump("direct.json")["scene"], "Second");

    r = Run("frames 1\n", "--scene Nowhere");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("no scene named \"Nowhere\""));
}

TEST_F(RunnerTest, HelpAndBadOptions) {
    // Run is bypassed because it would add a script, content and data folder that these options
    // must not need.
    auto r = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.output, HasSubstr("--headless"));
    EXPECT_THAT(r.output, HasSubstr("drag X1 Y1 X2 Y2 S"));
    r = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --size 12by3");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("--size needs WIDTHxHEIGHT"));
}

}  // namespace
