// Hostile content, scripts, options and save files through the real game binary: each case ends
// with exit 2 and one line naming what is wrong, or with exit 0 where play goes on, and never with
// a signal or a hang (each run has its own time-out).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Base64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += abc[(v >> k) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16 | (i + 1 < bytes.size() ? (unsigned char)bytes[i + 1] << 8 : 0);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A data file as the game writes it: the record's XML, as Base64, on one line.
std::string DataFile(const std::string& root, const std::string& fields) {
    return Base64("<?xml version=\"1.0\" encoding=\"utf-16\"?><" + root + ">" + fields + "</" + root + ">") + "\n";
}

struct CaseFolder {
    fbtest::TempDir& dir;
    std::string Content(const std::string& rel) const { return dir / ("content/" + rel); }
    void Write(const std::string& rel, const std::string& text) const { dir.Write(rel, text); }
    void Fixture(const std::string& name, const std::string& rel) const {
        fs::create_directories(fs::path(dir / rel).parent_path());
        fs::copy_file(std::string(FB_SOURCE_DIR) + "/tests/fixtures/hostile/" + name, dir / rel,
                      fs::copy_options::overwrite_existing);
    }
};

struct Case {
    const char* name;
    std::function<void(const CaseFolder&)> setup;
    const char* script;      // written to script.txt and passed with --script when not null
    const char* extraArgs;   // more options (may name files of the case's folder)
    int exitCode;
    const char* line;        // a part of the expected log line
    // Further checks on the folder after the run (files kept, values clamped ...).
    std::function<void(fbtest::TempDir&)> after;
};

json Globals(fbtest::TempDir& dir) { return json::parse(fbtest::TempDir::Read(dir / "state.json"))["globals"]; }

const char* const kDump = "frames 2\ndump state.json\n";

const Case kCases[] = {
    // Numbers too large for a double, in every kind of content file.
    {"SceneNumberTooLarge", [](const CaseFolder& s) { s.Write("content/scenes/Start.json", R"({"objects": [{"name": "A", "position": [1e999, 0]}]})"); },
     nullptr, "", 2, "scenes/Start.json: /: not valid JSON", nullptr},
    {"TemplateNumberTooLarge", [](const CaseFolder& s) { s.Write("content/templates/Crate.json", R"({"name": "Crate", "rotation": 1e999})"); },
     nullptr, "", 2, "templates/Crate.json: /: not valid JSON", nullptr},
    {"SoundNumberTooLarge", [](const CaseFolder& s) { s.Write("content/sounds/Beep.json", R"({"layers": [{"length": 1e999}]})"); },
     nullptr, "", 0, "sounds/Beep.json: /: not valid JSON", nullptr},
    {"ProjectNumberTooLarge", [](const CaseFolder& s) { s.Write("content/project.json", R"({"firstScene": "Start", "fixedStep": 1e999})"); },
     nullptr, "", 2, "project.json: /: not valid JSON", nullptr},
    // Templates that contain themselves, and nesting beyond the documented depth.
    {"TemplateContainsItself", [](const CaseFolder& s) { s.Fixture("Loop.json", "content/templates/Loop.json"); },
     nullptr, "", 2, "template 'Loop' contains itself: Loop -> Loop", nullptr},
    {"TemplatesContainEachOther", [](const CaseFolder& s) {
         s.Fixture("Portal.json", "content/templates/Portal.json");
         s.Fixture("Cloud.json", "content/templates/Cloud.json");
     }, nullptr, "", 2, "template 'Portal' contains itself: Portal -> Cloud -> Portal", nullptr},
    {"ChildrenNested100000Deep", [](const CaseFolder& s) {
         const int n = 100000;
         std::string text = "{\"objects\": [";
         for (int i = 0; i < n; ++i) text += "{\"name\": \"N\", \"children\": [";
         for (int i = 0; i < n; ++i) text += "]}";
         s.Write("content/scenes/Start.json", text + "]}");
     }, nullptr, "", 2, "scenes/Start.json: /: nested deeper than 64 levels", nullptr},
    {"ObjectsNestedThroughTemplates", [](const CaseFolder& s) {
         // 70 templates, each holding the next: no file is deep, the objects are.
         for (int i = 0; i < 70; ++i) {
             s.Write("content/templates/T" + std::to_string(i) + ".json",
                     "{\"name\": \"T\", \"children\": [" +
                         (i < 69 ? "{\"template\": \"T" + std::to_string(i + 1) + "\"}" : std::string()) + "]}");
         }
     }, nullptr, "", 2, "objects nested deeper than 64 levels", nullptr},
    // Values out of their sensible range.
    {"FixedStepTooSmall", [](const CaseFolder& s) { s.Write("content/project.json", R"({"firstScene": "Start", "fixedStep": 1e-7})"); },
     nullptr, "", 2, "project.json: /fixedStep: must be between 0.001 and 0.1 seconds", nullptr},
    {"TimeScaleAMillion", nullptr, "timescale 1e6\nframes 1\n", "", 2, "script.txt:1: timescale must be between 0 and 100", nullptr},
    {"TimeScaleLargestFloat", nullptr, "timescale 3.4e38\nframes 1\n", "", 2, "script.txt:1: timescale must be between 0 and 100", nullptr},
    {"TimeScaleTopRunsItsSteps", nullptr, "timescale 100\nframes 30\n", "", 0, "", nullptr},
    // Scripts that would eat memory, overflow or never end.
    {"DragForAMillionSeconds", nullptr, "drag 1 2 3 4 1000000\n", "", 2, "script.txt:1: drag must last between 0 and 3600 seconds", nullptr},
    {"DragForAnHourIsOneCommand", nullptr, "drag 1 2 3 4 3600\nquit\n", "--frames 5", 0, "", nullptr},
    {"WaitLongerThanTheFrameCounter", nullptr, "wait 1e20\n", "", 2, "script.txt:1: wait must be between 0 and 3600 seconds", nullptr},
    {"ScriptIsAFolder", [](const CaseFolder& s) { fs::create_directories(s.dir / "folder"); },
     nullptr, "--script folder", 2, "cannot read script folder: a folder, not a file", nullptr},
    {"ScriptIsDevZero", nullptr, nullptr, "--script /dev/zero", 2, "cannot read script /dev/zero: not a regular file", nullptr},
    {"ScriptIsHuge", [](const CaseFolder& s) { s.Write("big.txt", std::string(2u << 20, '\n')); },
     nullptr, "--script big.txt", 2, "script big.txt is longer than 1 MiB", nullptr},
    // A broken animation is found before the first frame, not in the middle of a level.
    {"BrokenAnimationAtStart", [](const CaseFolder& s) { s.Write("content/animations/Wobble.json", R"({"states": 1e999})"); },
     nullptr, "", 2, "animations/Wobble.json: [json.exception.out_of_range.406] number overflow", nullptr},
    {"AnimationWithoutStatesAtStart", [](const CaseFolder& s) { s.Write("content/animations/Wobble.json", "{}"); },
     nullptr, "", 2, "Wobble.json", nullptr},
    // Save files that are no regular file: never read, never replaced.
    {"SaveFileLinksToDevZero", [](const CaseFolder& s) {
         fs::create_directories(s.dir / "data");
         fs::create_symlink("/dev/zero", s.dir / "data/Pi.dat");
     }, kDump, "", 0, "data/Pi.dat: not a regular file",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_symlink(dir / "data/Pi.dat")); }},
    {"SaveFileIsAFifo", [](const CaseFolder& s) {
         fs::create_directories(s.dir / "data");
         ASSERT_EQ(::mkfifo((s.dir / "data/Si.dat").c_str(), 0600), 0);
     }, kDump, "", 0, "data/Si.dat: not a regular file",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_fifo(dir / "data/Si.dat")); }},
    {"SaveFileThatCannotBeReadIsNeverReplaced", [](const CaseFolder& s) {
         fs::create_directories(s.dir / "data/Pi.dat");  // exists, cannot be read as a file
     }, kDump, "", 0, "it is left as it is and this record is kept in memory only",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_directory(dir / "data/Pi.dat")); }},
    // One bad value costs that value, not the record; values outside sense are clamped.
    {"OneValueThatDoesNotParse", [](const CaseFolder& s) {
         s.Write("data/Pi.dat", DataFile("PlayerInfo", "<MainCurrency>500</MainCurrency><Checkpoint>lots</Checkpoint>"
                                                       "<PlayerName>Zoë</PlayerName>"));
     }, kDump, "", 0, "Checkpoint: 'lots' is not a whole number",
     [](fbtest::TempDir& dir) {
         json g = Globals(dir);
         EXPECT_EQ(g["PlayerData"]["MainCurrency"], 500);
         EXPECT_EQ(g["PlayerData"]["Checkpoint"], 1);
         EXPECT_EQ(g["PlayerData"]["PlayerName"], "Zoë");
         EXPECT_TRUE(fs::exists(dir / "data/Pi.dat.corrupt"));
         EXPECT_TRUE(fs::exists(dir / "data/Pi.dat"));  // the repaired record, written back
     }},
    {"SavedValuesOutsideSenseAreClamped", [](const CaseFolder& s) {
         s.Write("data/Si.dat", DataFile("SettingsInfo", "<SFXVolume>-1</SFXVolume><MusicVolume>1000</MusicVolume>"));
         s.Write("data/Pi.dat", DataFile("PlayerInfo", "<MaxLives>-1</MaxLives><Distance>NaN</Distance>"
                                                       "<MainCurrency>2147483647</MainCurrency>"));
     }, kDump, "", 0, "MusicVolume 1000 is out of range; using 100",
     [](fbtest::TempDir& dir) {
         json g = Globals(dir);
         EXPECT_EQ(g["GameSettings"]["SFXVolume"], 0);
         EXPECT_EQ(g["GameSettings"]["MusicVolume"], 100);
         EXPECT_EQ(g["PlayerData"]["MaxLives"], 0);
         EXPECT_EQ(g["PlayerData"]["Distance"], 0.0);
         EXPECT_EQ(g["PlayerData"]["MainCurrency"], 2147483647);
     }},
    // Coins picked up at the top of an int stay at the top (the real Level 2 and its replay).
    {"CoinsAtTheTopOfCurrency", [](const CaseFolder& s) {
         s.Write("data/Pi.dat", DataFile("PlayerInfo", "<MainCurrency>2147483647</MainCurrency><ShowHand>false</ShowHand>"));
     }, nullptr,
     "--seed 1 --size 1280x720 --content " FB_CONTENT_DIR " --scene Level2 --script " FB_SOURCE_DIR "/tests/replays/Level2.txt",
     0, "",
     [](fbtest::TempDir& dir) {
         json done = json::parse(fbtest::TempDir::Read(dir / "level2-completed.json"));
         EXPECT_EQ(done["globals"]["PlayerData"]["MainCurrency"], 2147483647);
     }},
    {"EmptyLevelListStillOpensLevel1", [](const CaseFolder& s) { s.Write("data/Li.dat", DataFile("ArrayOfLevelInfo", "")); },
     kDump, "", 0, "",
     [](fbtest::TempDir& dir) {
         json g = Globals(dir);
         ASSERT_EQ(g["Levels"].size(), 20u);
         EXPECT_EQ(g["Levels"][0]["IsEnabled"], true);
         EXPECT_EQ(g["Levels"][1]["IsEnabled"], false);
     }},
    // Messages that name what is wrong.
    {"ContentFolderNamesNothing", nullptr, nullptr, "--content nowhere", 2, "content folder nowhere does not exist or is not a folder", nullptr},
    {"ContentFolderWithoutProject", [](const CaseFolder& s) { fs::remove(s.Content("project.json")); },
     nullptr, "", 2, "has no readable project.json", nullptr},
    {"ContentFolderWithoutScenes", [](const CaseFolder& s) { fs::remove_all(s.Content("scenes")); fs::create_directories(s.Content("scenes")); },
     nullptr, "", 2, "has no scenes", nullptr},
    {"ProjectFieldOfTheWrongType", [](const CaseFolder& s) { s.Write("content/project.json", R"({"firstScene": "Start", "layers": 5})"); },
     nullptr, "", 2, "project.json: /layers: wrong type", nullptr},
    {"NegativeFrames", nullptr, nullptr, "--frames -5", 2, "--frames must be between 0 and 1000000000", nullptr},
    {"SizeOutOfRange", nullptr, nullptr, "--size 0x720", 2, "--size: width and height must be between 1 and 16384", nullptr},
};

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInputTest, EndsWithItsExitCodeAndLine) {
    const Case& c = GetParam();
    fbtest::TempDir dir;
    fs::copy(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content", dir / "content", fs::copy_options::recursive);
    if (c.setup) c.setup(CaseFolder{dir});
    std::string args = " --headless --content content --data-dir data --log game.log";
    if (c.script) {
        dir.Write("script.txt", c.script);
        args += " --script script.txt";
    }
    args += std::string(" ") + c.extraArgs;
    // The time-out ends a hang with 124 (or a kill), which no case expects.
    auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && timeout -k 5 60 " +
                                fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + args + " </dev/null");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << "expected \"" << c.line << "\" in:\n" << r.output;
    if (c.exitCode == 2) {
        // One clear line, not a crash report.
        EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
    }
    if (c.after && r.exitCode == c.exitCode) c.after(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
