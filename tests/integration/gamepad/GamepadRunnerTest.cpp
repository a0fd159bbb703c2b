// The scripted gamepad through the real game binary: a stick aim and a d-pad aim launched by
// A and by a trigger, each flight lying on its preview's dots as the drag's does; B as the
// way back; the menus walked with the d-pad and A; and pictures of the gamepad aim and of
// the highlight in a dialog, compared with docs/screenshots/gamepad (FB_UPDATE_SCREENSHOTS=1
// rewrites them when a change is meant).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using XY = std::pair<double, double>;

// Root of the source tree. Runs start inside a temporary directory, so fixtures, scenes and
// checked-in pictures are all named from this path rather than relatively.
const std::string kSource = FB_SOURCE_DIR;

// Every test follows one pattern: run the game on a fixture script, assert that it exited with 0,
// then read back the JSON dumps the script wrote. GoogleTest builds a new fixture object for each
// test, so dumps of the same name in different tests can't mix.
class GamepadRunnerTest : public ::testing::Test {
protected:
    // The cd makes the relative data folder and the file names inside the script land in the
    // temporary directory. `scene` goes onto the command line unquoted, so a caller passing a path
    // must quote it first; `script` is a name under tests/fixtures. Pass `in` to keep a second
    // run's files apart from those in `dir`.
    fbtest::ProcessResult Run(const std::string& scene, const std::string& script, int seed = 7,
                              const fbtest::TempDir* in = nullptr) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote((in ? *in : dir).Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --headless --scene " +
                                  scene + " --seed " + std::to_string(seed) + " --size 1280x720 --data-dir data --script " +
                                  fbtest::ShellQuote(kSource + "/tests/fixtures/" + script));
    }
    // json::parse throws on text that isn't JSON, empty text included, so callers assert the exit
    // code first to get the game's own output as the failure message.
    json Dump(const std::string& name, const fbtest::TempDir* in = nullptr) {
        return json::parse(fbtest::TempDir::Read((in ? *in : dir) / name));
    }
    // Returns the first object with that path, as a pointer into `dump`, which must outlive it.
    // Null means there is none; use this instead of Object() where absence should be a plain
    // assertion failure.
    static const json* Find(const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] == path) return &o;
        }
        return nullptr;
    }
    // Throws instead of returning null, so that lookups can be chained in one expression;
    // GoogleTest reports the exception as a failure of the test. The reference points into `dump`:
    // keep the dump in a named variable if the reference is used beyond the statement.
    static const json& Object(const json& dump, const std::string& path) {
        if (const json* o = Find(dump, path)) return *o;
        throw std::runtime_error("no object " + path);
    }
    // Takes the first component of that type on the object. As with Object(), the result lives
    // only as long as the dump behind it.
    static const json& Fields(const json& object, const std::string& type) {
        for (const auto& c : object["components"]) {
            if (c["type"] == type) return c["fields"];
        }
        throw std::runtime_error("no component " + type);
    }
    // Keeps x and y and drops any further coordinate.
    static XY At(const json& object) { return {object["position"][0].get<double>(), object["position"][1].get<double>()}; }
    // The dots all share one path, so Find() would give only the first. Their order in the dump is
    // taken as their order along the preview, and ExpectFlightOnPreview indexes them by it.
    static std::vector<XY> Dots(const json& dump) {
        std::vector<XY> dots;
        for (const auto& o : dump["objects"]) {
            if (o["path"] == "Ball/Trajectory/TrajectoryPoint") dots.push_back(At(o));
        }
        return dots;
    }
    static const json& BallFields(const json& dump) { return Fields(Object(dump, "Ball"), "Ball"); }
    // The highlighted target, or "" while the highlight is hidden.
    static std::string Focus(const json& dump) {
        // Looks for a top-level object named PadMenuFocus; a scene that carries the component on
        // another object has to be read with Fields() directly. `_shown` decides first, so a
        // target still held in `_focus` doesn't count while the highlight is hidden.
        const json& f = Fields(Object(dump, "PadMenuFocus"), "PadMenuFocus");
        return f["_shown"].get<bool>() ? f["_focus"].get<std::string>() : "";
    }

    // The launch leaves from dot 0 and every 5 steps lands on every 5th dot; returns the dots.
    std::vector<XY> ExpectFlightOnPreview(const std::string& fired) {
        const json before = Dump("before.json");
        EXPECT_EQ(BallFields(before)["_padAiming"], true) << "the pad should be aiming";
        EXPECT_EQ(Object(before, "Ball/Trajectory")["active"], true) << "with the preview showing";
        const std::vector<XY> dots = Dots(before);
        EXPECT_EQ(dots.size(), 30u);
        // EXPECT_EQ doesn't stop the function, and the code below reads up to dots[25], so a wrong
        // count has to leave here.
        if (dots.size() != 30u) return dots;
        const json released = Dump("released.json");
        EXPECT_EQ(Fields(Object(released, "BallLab"), "BallLabManager")["_fired"], 1) << fired;
        EXPECT_EQ(Object(released, "Ball/Trajectory")["active"], false);
        EXPECT_NEAR(At(Object(released, "Ball")).first, dots[0].first, 1e-3);
        EXPECT_NEAR(At(Object(released, "Ball")).second, dots[0].second, 1e-3);
        for (int k = 1; k <= 5; ++k) {
            const XY at = At(Object(Dump("flight-" + std::to_string(k) + ".json"), "Ball"));
            // flight-1.json is held against dot 5, flight-2.json against dot 10, and so on to
            // flight-5.json and dot 25.
            const XY& dot = dots[static_cast<size_t>(5 * k)];
            EXPECT_NEAR(at.first, dot.first, 1e-3) << fired << ", after " << 5 * k << " steps";
            EXPECT_NEAR(at.second, dot.second, 1e-3) << fired << ", after " << 5 * k << " steps";
            EXPECT_GT(at.second, dots[0].second + 0.1) << "in the air, clear of everything";
        }
        return dots;
    }

    // Compares a picture of this run with the checked-in one.
    void ExpectPicture(const std::string& name) {
        // The picture is looked for in `dir`, so it must come from a run made without `in`.
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / name, kSource + "/docs/screenshots/gamepad/" + name,
                                             fs::path(FB_BINARY_DIR) / "gamepad-screenshots"));
    }

    fbtest::TempDir dir;
};

TEST_F(GamepadRunnerTest, AStickAimFliesAlongItsPreviewAndMatchesTheSameDrag) {
    auto r = Run("BallLab", "gamepad/aim-and-launch.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json before = Dump("before.json");
    const json& aim = BallFields(before);
    // 155.77 pixels of the 234 of a full deflection, as the drag: 155.77 / 18 power.
    EXPECT_NEAR(aim["_power"].get<double>(), 155.767 / 18, 1e-3);
    const std::vector<XY> padDots = ExpectFlightOnPreview("A");

    // The drag of the same length and direction shows the same preview.
    fbtest::TempDir dragDir;
    // This script also writes a before.json; its own directory keeps it from replacing the pad's.
    r = Run("BallLab", "ball/aim-and-release.txt", 7, &dragDir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<XY> dragDots = Dots(Dump("before.json", &dragDir));
    // Stops before the loop, which uses one index for both lists.
    ASSERT_EQ(dragDots.size(), padDots.size());
    for (size_t i = 0; i < dragDots.size(); ++i) {
        EXPECT_NEAR(padDots[i].first, dragDots[i].first, 1e-3) << "dot " << i;
        EXPECT_NEAR(padDots[i].second, dragDots[i].second, 1e-3) << "dot " << i;
    }
}

TEST_F(GamepadRunnerTest, ADpadAimLaunchedByATriggerFliesAlongItsPreview) {
    auto r = Run("BallLab", "gamepad/dpad-and-trigger.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json before = Dump("before.json");
    const json& aim = BallFields(before);
    // Half a second at 180 pixels a second down and to the left (30 frames).
    const double side = 180 * 0.5;
    // 30 frames in half a second move the aim 3 pixels a frame, to -90 on each axis, so a
    // tolerance of 0.5 notices a single frame too many or too few. The power is then 90 * 1.414 /
    // 18, about 7.07; half a pixel off on both axes shifts it by about 0.04, inside its 0.05.
    EXPECT_NEAR(aim["_padAim"][0].get<double>(), -side, 0.5);
    EXPECT_NEAR(aim["_padAim"][1].get<double>(), -side, 0.5);
    EXPECT_NEAR(aim["_power"].get<double>(), side * std::sqrt(2.0) / 18, 0.05);
    const std::vector<XY> dots = ExpectFlightOnPreview("the right trigger");
    // The helper returns its list even when the count was wrong, so this guards dots[10] below.
    ASSERT_EQ(dots.size(), 30u);
    EXPECT_GT(dots[10].first, dots[0].first) << "launched up and to the right, away from the pull";
    EXPECT_GT(dots[10].second, dots[0].second);
}

TEST_F(GamepadRunnerTest, BIsTheWayBack) {
    auto r = Run("Level1", "gamepad/back-with-b.txt", 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json asked = Dump("asked.json");
    ASSERT_NE(Find(asked, "MainCanvas/OKCancelPanel"), nullptr);
    EXPECT_EQ(Object(asked, "MainCanvas/OKCancelPanel")["active"], true) << "B asks before leaving the level";
    EXPECT_EQ(asked["timeScale"], 0.0);
    const json walked = Dump("walked.json");
    // Here the component sits on LevelManager, so Focus() can't find it.
    const json& walk = Fields(Object(walked, "LevelManager"), "PadMenuFocus");
    EXPECT_EQ(walk["_shown"], true) << "the level's dialogs are walked too";
    // rfind with start 0 can match only at the beginning, which makes this a test for the prefix:
    // whichever target inside the panel is highlighted passes.
    EXPECT_EQ(walk["_focus"].get<std::string>().rfind("MainCanvas/OKCancelPanel/", 0), 0u) << walk["_focus"];
    const json closed = Dump("closed.json");
    EXPECT_EQ(Object(closed, "MainCanvas/OKCancelPanel")["active"], false) << "B again closes the question";
    EXPECT_EQ(closed["timeScale"], 1.0);
    EXPECT_EQ(closed["scene"], "Level1");
}

TEST_F(GamepadRunnerTest, TheMenusAreWalkedWithTheDpadAndA) {
    auto r = Run("MainMenuScene", "gamepad/walk-to-level1.txt", 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Focus(Dump("menu.json")), "CreateButton") << "the first press shows Play, right moves on";
    EXPECT_EQ(Focus(Dump("tapped.json")), "") << "a touch or the mouse hides the highlight";
    EXPECT_EQ(Focus(Dump("menu-again.json")), "PlayButton") << "the first press shows the first button";
    const json levels = Dump("levels.json");
    EXPECT_EQ(levels["scene"], "LevelsScene") << "A pressed Play";
    EXPECT_EQ(Focus(levels), "") << "a new scene starts without a highlight";
    const json right = Dump("levels-right.json");
    EXPECT_EQ(Focus(right), "Level1") << "the locked tile next to it is no target";
    EXPECT_EQ(BallFields(right)["_padAiming"], false) << "the d-pad walks the list, it does not aim the list's ball";
    EXPECT_EQ(BallFields(Dump("levels-stick.json"))["_padAiming"], true) << "the stick does";
    EXPECT_EQ(Dump("level1.json")["scene"], "Level1") << "A pressed the tile";
}

TEST_F(GamepadRunnerTest, ADialogIsWalkedAndTheHighlightComesBackWhenItCloses) {
    auto r = Run("MainMenuScene", "gamepad/settings-walk.txt", 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string card = "MenuCanvas/SettingsPanel/Card/";
    EXPECT_EQ(Focus(Dump("on-settings.json")), "SettingsButton");
    const json inPanel = Dump("in-panel.json");
    EXPECT_EQ(Object(inPanel, "MenuCanvas/SettingsPanel")["active"], true) << "A pressed Settings";
    EXPECT_EQ(Focus(inPanel), card + "MusicSlider") << "the panel's top row; the menu under it is out of reach";
    const json down = Dump("music-down.json");
    EXPECT_EQ(Focus(down), card + "MusicSlider") << "left and right move the slider, not the highlight";
    // Read while the panel is still open: 100 less two steps of 10. The check for 100 after
    // closing therefore shows a real restore, not a setting that never changed.
    EXPECT_EQ(down["globals"]["GameSettings"]["MusicVolume"], 80) << "two steps of a tenth, heard at once";
    EXPECT_EQ(Focus(Dump("on-effects.json")), card + "SFXSlider");
    EXPECT_EQ(Focus(Dump("on-ghost.json")), card + "GhostToggle");
    EXPECT_EQ(Focus(Dump("on-button.json")), card + "ApplyButton") << "the name field is no target";
    const json closed = Dump("closed.json");
    EXPECT_EQ(Object(closed, "MenuCanvas/SettingsPanel")["active"], false) << "B closed the panel";
    EXPECT_EQ(closed["globals"]["GameSettings"]["MusicVolume"], 100) << "as Cancel: the volume back";
    EXPECT_EQ(Focus(closed), "SettingsButton");
    ExpectPicture("pad-settings.png");
}

// In a level the d-pad aims, so a PadMenuFocus there walks only open panels. The scene is
// level 1 with one added.
TEST_F(GamepadRunnerTest, InALevelOnlyAnOpenPanelIsWalked) {
    json scene = json::parse(fbtest::TempDir::Read(kSource + "/content/scenes/Level1.json"));
    // The name matters, as Focus() finds the object by it. json::array keeps the single component
    // a list of one object, the shape Fields() walks as well.
    scene["objects"].push_back({{"name", "PadMenuFocus"},
                                {"components", json::array({{{"type", "PadMenuFocus"},
                                                             {"Highlight", {{"template", "PadFocusHighlight"}}},
                                                             {"OnlyUnderPanels", true}}})}});
    // The changed scene goes to the temporary directory, leaving the game's own Level1.json as it
    // is.
    dir.Write("Level1Pad.json", scene.dump());
    // A file path instead of a scene name, quoted here because Run() doesn't quote it.
    auto r = Run(fbtest::ShellQuote(dir / "Level1Pad.json"), "gamepad/level-panels.txt", 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json aiming = Dump("aiming.json");
    EXPECT_EQ(BallFields(aiming)["_padAiming"], true) << "no panel: the d-pad is the ball's";
    EXPECT_EQ(Focus(aiming), "");
    const json asked = Dump("asked.json");
    EXPECT_EQ(Object(asked, "MainCanvas/OKCancelPanel")["active"], true);
    EXPECT_EQ(BallFields(asked)["_padAiming"], false) << "the question ended the aim";
    EXPECT_EQ(Focus(asked), "MainCanvas/OKCancelPanel/Card/OKButton");
    EXPECT_EQ(Focus(Dump("on-right.json")), "MainCanvas/OKCancelPanel/Card/CancelButton");
    const json answered = Dump("answered.json");
    EXPECT_EQ(Object(answered, "MainCanvas/OKCancelPanel")["active"], false) << "A pressed Cancel";
    EXPECT_EQ(answered["timeScale"], 1.0);
    EXPECT_EQ(Focus(answered), "");
}

TEST_F(GamepadRunnerTest, TheGamepadAimLooksAsCheckedIn) {
    auto r = Run("Level1", "gamepad/aim-screenshot.txt", 1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json aiming = Dump("aiming.json");
    // Checking the state first tells a missing aim apart from one that is merely drawn
    // differently.
    EXPECT_EQ(BallFields(aiming)["_padAiming"], true);
    EXPECT_EQ(Object(aiming, "Ball/Trajectory")["active"], true);
    ExpectPicture("pad-aim.png");
}

}  // namespace
