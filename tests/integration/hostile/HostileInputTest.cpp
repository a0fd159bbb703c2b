// Hostile content, scripts, options and save files through the real game binary: each case ends
// with exit 2 and one line naming what is wrong, or with exit 0 where play goes on, and never with
// a signal, a hang (each run has its own time-out) or a file read whole past its cap (the game's
// peak memory is bounded).

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/base/Fnv1a.h"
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

// Far past every cap, and still what a machine survives should a regression read it whole
// (the attack it stands for used 10 GB).
constexpr std::uintmax_t kHuge = 2ull << 30;

struct CaseFolder {
    fbtest::TempDir& dir;
    std::string Content(const std::string& rel) const { return dir / ("content/" + rel); }
    void Write(const std::string& rel, const std::string& text) const { dir.Write(rel, text); }
    // The game's own content in place of the small fixture: many scenes name the same templates,
    // sounds and animations, so one fault has many places to be repeated from.
    void GameContent() const {
        fs::remove_all(dir / "content");
        fs::copy(FB_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
    }
    void Link(const std::string& target, const std::string& rel) const {
        fs::create_directories(fs::path(dir / rel).parent_path());
        fs::create_symlink(target, dir / rel);
    }
    void Fifo(const std::string& rel) const {
        fs::create_directories(fs::path(dir / rel).parent_path());
        ASSERT_EQ(::mkfifo((dir / rel).c_str(), 0600), 0);
    }
    // A file of `bytes` that takes no room: its size is the point.
    void Sparse(const std::string& rel, std::uintmax_t bytes) const {
        Write(rel, "{");
        fs::resize_file(dir / rel, bytes);
    }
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
    bool windowed = false;   // a real window on SDL's dummy video driver instead of --headless
};

json Globals(fbtest::TempDir& dir) { return json::parse(fbtest::TempDir::Read(dir / "state.json"))["globals"]; }

const char* const kDump = "frames 2\ndump state.json\n";

// How many lines of the game's log hold `part`.
size_t LogLinesWith(fbtest::TempDir& dir, const std::string& part) {
    std::istringstream log(fbtest::TempDir::Read(dir / "game.log"));
    size_t n = 0;
    for (std::string line; std::getline(log, line);) n += line.find(part) != std::string::npos;
    return n;
}

// A player file whose XML is `middle` between a currency of 1234 and the end of the record.
std::string PlayerFileAround(const std::string& middle) {
    return Base64("<?xml version=\"1.0\" encoding=\"utf-16\"?><PlayerInfo><MainCurrency>1234</MainCurrency>" + middle +
                  "</PlayerInfo>") + "\n";
}

void KeepsTheCurrency(fbtest::TempDir& dir) {
    EXPECT_EQ(Globals(dir)["PlayerData"]["MainCurrency"], 1234);
    EXPECT_TRUE(fs::exists(dir / "data/Pi.dat.corrupt"));
}

// A scene of `objects` objects: the camera, then plain ones named N.
std::string SceneOf(size_t objects, const std::string& extra = "") {
    std::string text = R"({"objects": [{"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 7.5}]})";
    if (!extra.empty()) text += ", " + extra;
    for (size_t i = 1 + (extra.empty() ? 0 : 1); i < objects; ++i) text += R"(, {"name": "N", "position": [1, 2]})";
    return text + "]}";
}

std::string Repeated(const std::string& item, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? ", " : "") + item;
    return out;
}

// A path of `n` points on a circle.
std::string PathPoints(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const double a = 6.283185307 * static_cast<double>(i) / static_cast<double>(n);
        out += (i ? ", [" : "[") + std::to_string(5 * std::cos(a)) + ", " + std::to_string(5 * std::sin(a)) + "]";
    }
    return out;
}

// A shared level named Hop whose scene holds `objects` after its level manager (par 1), with a
// proof of `script` under a header true to that scene.
std::string SharedLevel(const std::string& objects, const std::string& script) {
    json scene = json::parse(R"({"objects": [{"name": "LevelManager", "components": [{"type": "PlayerLevelMode", "Maker": "Ann", "Par": 1}]}]})");
    for (const json& o : json::parse("[" + objects + "]")) scene["objects"].push_back(o);
    const std::string text = scene.dump(1) + "\n";
    const std::string covers = "levels/Hop.json " + fb::Fnv1a64(text);
    const std::string proof = "# scene Hop content fnv1a64 " + fb::Fnv1a64(covers + "\n") + ", seed 1, size 1280x720\n# covers " +
                              covers + "\n" + script;
    return json{{"format", "flingball-level"}, {"version", 1}, {"name", "Hop"}, {"maker", "Ann"}, {"par", 1},
                {"scene", scene}, {"proof", proof}}.dump();
}

// Drops `file` on the game, lets its import end, and dumps the state.
const char* const kDropShared = "drop shared.flingball\nframes 2\nawait 60\nframes 2\ndump state.json\n";

void NothingImported(fbtest::TempDir& dir) {
    const json state = json::parse(fbtest::TempDir::Read(dir / "state.json"));
    ASSERT_EQ(state["imports"].size(), 1u);
    EXPECT_EQ(state["imports"][0]["state"], "refused");
    EXPECT_FALSE(fs::exists(dir / "data/levels")) << "no level of the player's was written";
}

// An animation whose one state has a position track of `keys` keys.
std::string AnimationWithKeys(size_t keys) {
    std::string track;
    for (size_t i = 0; i < keys; ++i) track += (i ? ", [" : "[") + std::to_string(i * 0.01) + ", [0, 0]]";
    return R"({"states": {"Move": {"tracks": {"position": [)" + track + "]}}}}";
}

// A sound of `tracks` one-note tracks.
std::string SoundWithTracks(size_t tracks) {
    return R"({"tracks": [)" + Repeated(R"({"notes": "C4:1"})", tracks) + "]}";
}

const char* const kLevel1 = "--seed 1 --size 1280x720 --scene Level1 --script " FB_SOURCE_DIR "/tests/replays/Level1.txt";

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

    // A stale temporary file of a save that is no file: never opened, followed or waited on.
    {"StaleTemporaryFifosNeverHoldTheFirstSave", [](const CaseFolder& s) {
         s.Fifo("data/Pi.dat.tmp");
         s.Fifo("data/Li.dat.tmp");
     }, kDump, "", 0, "data/Pi.dat.tmp was a FIFO, not a temporary file",
     [](fbtest::TempDir& dir) {
         EXPECT_TRUE(fs::is_regular_file(dir / "data/Pi.dat"));
         EXPECT_TRUE(fs::is_regular_file(dir / "data/Li.dat"));
         EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data/Pi.dat.tmp")));
     }},
    {"StaleTemporaryFolderGoesAsideWithWhatItHolds", [](const CaseFolder& s) { s.Write("data/Pi.dat.tmp/notes.txt", "mine"); },
     kDump, "", 0, "moved aside as data/Pi.dat.tmp.corrupt",
     [](fbtest::TempDir& dir) {
         EXPECT_TRUE(fs::is_regular_file(dir / "data/Pi.dat"));
         EXPECT_EQ(fbtest::TempDir::Read(dir / "data/Pi.dat.tmp.corrupt/notes.txt"), "mine");
     }},
    {"StaleTemporaryLinkIsNeverFollowed", [](const CaseFolder& s) {
         s.Write("elsewhere.txt", "someone else's");
         s.Link("../elsewhere.txt", "data/Si.dat.tmp");
     }, kDump, "", 0, "data/Si.dat.tmp was a symbolic link",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(fbtest::TempDir::Read(dir / "elsewhere.txt"), "someone else's");
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "data/Si.dat")));
     }},

    // The device id: read without blocking and never past its cap; one that cannot be read is
    // never replaced (a new id would be a new player at the score service).
    {"DeviceIdIsAFifo", [](const CaseFolder& s) { s.Fifo("data/device.id"); },
     kDump, "", 0, "cannot read data/device.id (not a regular file); it is left as it is",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_fifo(dir / "data/device.id")); }},
    {"DeviceIdLinksToDevZero", [](const CaseFolder& s) { s.Link("/dev/zero", "data/device.id"); },
     kDump, "", 0, "cannot read data/device.id (not a regular file)",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_symlink(dir / "data/device.id")); }},
    {"DeviceIdThatCannotBeReadIsNeverReplaced", [](const CaseFolder& s) { fs::create_directories(s.dir / "data/device.id"); },
     kDump, "", 0, "no new player is made",
     [](fbtest::TempDir& dir) {
         EXPECT_TRUE(fs::is_directory(dir / "data/device.id"));
         EXPECT_FALSE(fs::exists(dir / "data/device.id.corrupt"));
     }},
    {"DeviceIdOfTwoGigabytesGoesAside", [](const CaseFolder& s) { s.Sparse("data/device.id", kHuge); },
     kDump, "", 0, "held no valid device id; kept it as device.id.corrupt",
     [](fbtest::TempDir& dir) {
         EXPECT_LT(fs::file_size(dir / "data/device.id"), 200u);
         EXPECT_EQ(fs::file_size(dir / "data/device.id.corrupt"), kHuge);
     }},

    // The window's memory, read by a windowed start.
    {"WindowMemoryIsAFifo", [](const CaseFolder& s) { s.Fifo("data/window.json"); }, nullptr, "--frames 3", 0,
     "cannot read data/window.json (not a regular file); the window opens at its default place and the file is left",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_fifo(dir / "data/window.json")); }, true},
    {"WindowMemoryLinksToDevZero", [](const CaseFolder& s) { s.Link("/dev/zero", "data/window.json"); }, nullptr,
     "--frames 3", 0, "cannot read data/window.json (not a regular file)",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::is_symlink(dir / "data/window.json")); }, true},
    {"WindowMemoryOf200MegabytesGoesAside", [](const CaseFolder& s) { s.Sparse("data/window.json", 200u << 20); },
     nullptr, "--frames 3", 0, "data/window.json is damaged (larger than 64 KiB)",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(fs::file_size(dir / "data/window.json.corrupt"), 200u << 20);
         EXPECT_LT(fs::file_size(dir / "data/window.json"), 1000u);  // the place at exit, written anew
     }, true},
    {"WindowMemoryThatCannotBeReadIsNotRewrittenAtExit", [](const CaseFolder& s) {
         fs::create_directories(s.dir / "data/window.json");
     }, nullptr, "--frames 3", 0, "cannot read data/window.json (a folder, not a file)",
     [](fbtest::TempDir& dir) {
         EXPECT_TRUE(fs::is_directory(dir / "data/window.json"));
         EXPECT_EQ(LogLinesWith(dir, "window.json"), 1u);  // said once, at the start; nothing at exit
     }, true},

    // Advert cards that are no files: the menu never waits on one, and each is said when its turn comes.
    {"AdCardsThatAreNoFilesNeverHoldTheMenu", [](const CaseFolder& s) {
         s.GameContent();
         s.Fifo("content/ads/A1Fifo.json");
         s.Link("/dev/zero", "content/ads/A2Zero.json");
         s.Sparse("content/ads/A3Sparse.json", kHuge);
         s.Link("/proc/kmsg", "content/ads/A4Kmsg.json");
     // The earn button offers an advert every 300 s of game time, and looks every 15 s.
     }, "frames 5\nclick EarnButton\nwait 316\nclick EarnButton\nwait 316\nclick EarnButton\nwait 316\nclick EarnButton\n"
        "frames 5\n",
     "--scene AdsLab", 0, "house advert not shown: content/ads/A1Fifo.json: /: not a regular file",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(LogLinesWith(dir, "A2Zero.json: /: not a regular file"), 1u);
         EXPECT_EQ(LogLinesWith(dir, "A3Sparse.json: /: larger than 8 MiB"), 1u);
         EXPECT_EQ(LogLinesWith(dir, "house advert not shown: content/ads/A4Kmsg.json"), 1u);
     }},
    {"AdFolderOfSeventyCards", [](const CaseFolder& s) {
         s.GameContent();
         for (int i = 0; i < 70; ++i) {
             fs::copy_file(s.Content("ads/DirOdedo.json"), s.Content("ads/Copy" + std::to_string(i) + ".json"));
         }
     }, "frames 5\nclick EarnButton\nframes 5\n", "--scene AdsLab", 0, "content/ads holds more than 64 cards",
     [](fbtest::TempDir& dir) { EXPECT_EQ(LogLinesWith(dir, "more than 64 cards"), 1u); }},

    // Animations: the size is known before a byte is read, and a kernel file is no file.
    {"AnimationOfTwoGigabytes", [](const CaseFolder& s) { s.Sparse("content/animations/Huge.json", kHuge); },
     nullptr, "", 2, "animations/Huge.json: /: larger than 8 MiB", nullptr},
    {"AnimationLinksToProcKmsg", [](const CaseFolder& s) { s.Link("/proc/kmsg", "content/animations/Kernel.json"); },
     nullptr, "", 2, "animation 'Kernel': cannot read content/animations/Kernel.json", nullptr},
    {"AnimationWithTooManyKeys", [](const CaseFolder& s) { s.Write("content/animations/Busy.json", AnimationWithKeys(5000)); },
     nullptr, "", 2, "states.Move.tracks.position: more than 4096 keys", nullptr},

    // Folders and files the file system cannot resolve: one line, never "terminate called".
    {"TemplatesFolderIsASymlinkLoop", [](const CaseFolder& s) {
         s.GameContent();
         fs::remove_all(s.Content("templates"));
         s.Link("templates", "content/templates");
     }, nullptr, "", 2, "content/templates: the folder cannot be read: Too many levels of symbolic links",
     [](fbtest::TempDir& dir) { EXPECT_EQ(LogLinesWith(dir, "content/templates"), 1u); }},
    {"TemplateLinksToItself", [](const CaseFolder& s) { s.Link("Self.json", "content/templates/Self.json"); },
     nullptr, "", 2, "templates/Self.json: /: cannot be read: Too many levels of symbolic links", nullptr},
    {"ScenesFolderIsASymlinkLoop", [](const CaseFolder& s) {
         fs::remove_all(s.Content("scenes"));
         s.Link("scenes", "content/scenes");
     }, nullptr, "", 2, "content/scenes: the folder cannot be read: Too many levels of symbolic links", nullptr},
    {"SceneLinksToItself", [](const CaseFolder& s) {
         s.GameContent();
         fs::remove(s.Content("scenes/Level3.json"));
         s.Link("Level3.json", "content/scenes/Level3.json");
     }, nullptr, "", 2, "scenes/Level3.json: /: cannot be read: Too many levels of symbolic links", nullptr},

    // Numbers: whole ones never wrap, and what the engine computes with stays far inside a float.
    {"WholeNumberOf2To64Minus1DoesNotWrap", [](const CaseFolder& s) {
         s.Write("content/scenes/Start.json", SceneOf(2, R"({"name": "Tile", "components": [{"type": "LevelButton", "LevelNumber": 18446744073709551615}]})"));
     }, nullptr, "", 2, "/objects/1/components/0/LevelNumber: whole number out of range", nullptr},
    {"ReferenceResolutionOfASubnormal", [](const CaseFolder& s) {
         s.Write("content/project.json", R"({"firstScene": "Start", "referenceResolution": [1280, 1e-45]})");
     }, nullptr, "", 2, "project.json: /referenceResolution: width and height must be between 1 and 16384", nullptr},
    {"PositionOfTwoToThe31", [](const CaseFolder& s) {
         s.Write("content/scenes/Start.json", SceneOf(2, R"({"name": "Far", "position": [2147483648, 0]})"));
     }, nullptr, "", 2, "/objects/1/position/0: must be between -1000000 and 1000000", nullptr},
    {"FieldOfTenToThe30", [](const CaseFolder& s) {
         s.Write("content/scenes/Start.json", SceneOf(2, R"({"name": "Big", "components": [{"type": "SpriteRenderer", "size": [1e30, 1]}]})"));
     }, nullptr, "", 2, "/objects/1/components/0/size/0: number out of range", nullptr},
    // Scales multiply down the tree to pixels far past an int: drawn (clamped), never cast as they are.
    {"NestedScalesPastAnyIntAreDrawn", [](const CaseFolder& s) {
         std::string object = R"({"name": "Leaf", "components": [{"type": "SpriteRenderer", "size": [1, 1]}, {"type": "TextRenderer", "text": "far"}]})";
         for (int i = 0; i < 6; ++i) object = R"({"name": "Up", "scale": [1000000, 1000000, 1], "children": [)" + object + "]}";
         s.Write("content/scenes/Start.json", SceneOf(2, object));
     }, "frames 2\nscreenshot big.png\n", "", 0, "",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::exists(dir / "big.png")); }},

    // Counts: past a cap is one clear line; a scene at the caps loads and plays.
    {"AComponentListedAThousandTimes", [](const CaseFolder& s) {
         s.Write("content/scenes/Start.json", SceneOf(2, R"({"name": "Heavy", "components": [)" +
                                                              Repeated(R"({"type": "SpriteRenderer"})", 1000) + "]}"));
     }, nullptr, "", 2, "/objects/1/components: more than 32 components on one object", nullptr},
    {"MoreObjectsThanTheCap", [](const CaseFolder& s) { s.Write("content/scenes/Start.json", SceneOf(5000)); },
     nullptr, "", 2, "more than 4096 objects in one scene or template", nullptr},
    {"PathWithMorePointsThanTheCap", [](const CaseFolder& s) {
         s.Write("content/scenes/Start.json", SceneOf(2, R"({"name": "Hill", "components": [{"type": "TerrainPath", "points": [)" +
                                                              PathPoints(2000) + "]}]}"));
     }, nullptr, "", 2, "/objects/1/components/0/points: more than 1024 entries", nullptr},
    {"ASceneAtTheCapsLoadsAndPlays", [](const CaseFolder& s) {
         const std::string heavy = R"({"name": "Heavy", "components": [)" + Repeated(R"({"type": "SpriteRenderer"})", 31) +
                                   R"(, {"type": "TerrainPath", "points": [)" + PathPoints(1024) + "]}]}";
         s.Write("content/scenes/Start.json", SceneOf(4096, heavy));
     }, "frames 60\ndump state.json\n", "", 0, "",
     [](fbtest::TempDir& dir) { EXPECT_EQ(json::parse(fbtest::TempDir::Read(dir / "state.json"))["objects"].size(), 4096u); }},
    {"SoundWithFortyThousandTracks", [](const CaseFolder& s) { s.Write("content/sounds/Beep.json", SoundWithTracks(39891)); },
     kDump, "", 0, "sounds/Beep.json: /tracks: more than 8 tracks", nullptr},
    {"SoundTrackWithTooManyNotes", [](const CaseFolder& s) {
         std::string notes;
         for (int i = 0; i < 600; ++i) notes += "C4:0.1 ";
         s.Write("content/sounds/Beep.json", R"({"tracks": [{"notes": ")" + notes + R"("}]})");
     }, kDump, "", 0, "sounds/Beep.json: /tracks/0/notes: more than 512 notes", nullptr},

    // One line per fault, however many scenes and objects meet it.
    {"BrokenTemplateIsSaidOnce", [](const CaseFolder& s) {
         s.GameContent();
         s.Write("content/templates/Crate.json", R"({"name": "Crate", "rotation": 1e999})");
     }, nullptr, "", 2, "content/templates/Crate.json: /: not valid JSON",
     [](fbtest::TempDir& dir) { EXPECT_EQ(LogLinesWith(dir, "Crate.json"), 1u); }},
    {"BrokenSoundIsSaidOnceAndTheLevelPlays", [](const CaseFolder& s) {
         s.GameContent();
         s.Write("content/sounds/Bounce.json", R"({"layers": [{"length": 1e999}]})");
     }, nullptr, kLevel1, 0, "content/sounds/Bounce.json: /: not valid JSON",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(LogLinesWith(dir, "Bounce"), 1u);
         EXPECT_TRUE(fs::exists(dir / "level1-completed.json"));
     }},
    {"MissingSoundsFolderIsSaidOnceByName", [](const CaseFolder& s) {
         s.GameContent();
         fs::remove_all(s.Content("sounds"));
     }, nullptr, kLevel1, 0, "content/sounds: the folder is missing; the game plays without its sounds",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(LogLinesWith(dir, "clip"), 0u);
         EXPECT_EQ(LogLinesWith(dir, "sounds"), 1u);
         EXPECT_TRUE(fs::exists(dir / "level1-completed.json"));
     }},
    {"MissingAnimationsFolderIsSaidOnceByName", [](const CaseFolder& s) {
         s.GameContent();
         fs::remove_all(s.Content("animations"));
     }, nullptr, kLevel1, 0, "content/animations: the folder is missing, so nothing is animated",
     [](fbtest::TempDir& dir) {
         EXPECT_EQ(LogLinesWith(dir, "animation"), 1u);
         EXPECT_TRUE(fs::exists(dir / "level1-completed.json"));
     }},

    // A record that does not parse as a whole keeps every value that still reads.
    {"RecordWithAnElementInsideAValue", [](const CaseFolder& s) {
         s.Write("data/Pi.dat", PlayerFileAround("<PlayerName>Zo<b/>e</PlayerName>"));
     }, kDump, "", 0, "data/Pi.dat is damaged (element <PlayerName> holds an element <b>", KeepsTheCurrency},
    {"RecordWithAnInvalidUtf8Byte", [](const CaseFolder& s) {
         s.Write("data/Pi.dat", PlayerFileAround("<PlayerName>Zo\xFF</PlayerName>"));
     }, kDump, "", 0, "data/Pi.dat is damaged (not UTF-8", KeepsTheCurrency},
    {"RecordOfMoreThanAMebibyte", [](const CaseFolder& s) {
         s.Write("data/Pi.dat", PlayerFileAround("<PlayerName>" + std::string(1u << 20, 'z') + "</PlayerName>"));
     }, kDump, "", 0, "data/Pi.dat is damaged (larger than 1 MiB", KeepsTheCurrency},

    // Command line: addresses with a host and a port that fits, and scripts that are files.
    {"ServicePortPastAnyInt", nullptr, nullptr, "--service http://127.0.0.1:99999999999", 2,
     "--service: the port must be between 1 and 65535, got \"http://127.0.0.1:99999999999\"", nullptr},
    {"ServicePortZero", nullptr, nullptr, "--service http://127.0.0.1:0", 2, "--service: the port must be between 1 and 65535", nullptr},
    {"ServicePortPastTheTop", nullptr, nullptr, "--service http://127.0.0.1:65536", 2,
     "--service: the port must be between 1 and 65535", nullptr},
    {"ServicePortNegative", nullptr, nullptr, "--service http://127.0.0.1:-1", 2,
     "--service needs a URL such as http://HOST:PORT, got \"http://127.0.0.1:-1\"", nullptr},
    {"ServiceWithoutAHost", nullptr, nullptr, "--service http://:8080", 2, "--service needs a URL such as http://HOST:PORT", nullptr},
    {"ScriptIsProcSelfMem", nullptr, nullptr, "--script /proc/self/mem", 2, "cannot read script /proc/self/mem: not a regular file", nullptr},
    // What a script writes is written whole, next to its name and then renamed: a FIFO of that
    // name holds nothing up.
    {"ScreenshotAndDumpOntoFifos", [](const CaseFolder& s) {
         s.Fifo("shot.png");
         s.Fifo("state.json");
     }, "frames 2\nscreenshot shot.png\ndump state.json\n", "", 0, "",
     [](fbtest::TempDir& dir) {
         EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
         EXPECT_TRUE(json::parse(fbtest::TempDir::Read(dir / "state.json")).contains("globals"));
     }},
    // Shared levels dropped on the window: refused with a line naming the file, nothing kept, the
    // game going on; the one whose scene passes is refused by its proof's replay, in a child.
    {"SharedLevelHuge", [](const CaseFolder& s) { s.Sparse("shared.flingball", kHuge); }, kDropShared, "", 0,
     "Not imported: shared.flingball: larger than 2 MiB", NothingImported},
    {"SharedLevelNested100000Deep", [](const CaseFolder& s) {
         s.Write("shared.flingball", std::string(100000, '[') + std::string(100000, ']'));
     }, kDropShared, "", 0, "Not imported: shared.flingball: /", NothingImported},
    {"SharedLevelOfWrongTypes", [](const CaseFolder& s) {
         s.Write("shared.flingball", R"({"format": "flingball-level", "version": 1, "name": "Hop", "maker": ["Ann"], "par": 1, "scene": {"objects": []}, "proof": ""})");
     }, kDropShared, "", 0, "Not imported: shared.flingball: \"maker\" is missing or not text", NothingImported},
    {"SharedLevelParPastAnyInt", [](const CaseFolder& s) {
         s.Write("shared.flingball", R"({"format": "flingball-level", "version": 1, "name": "Hop", "maker": "", "par": 99999999999999999999, "scene": {"objects": []}, "proof": ""})");
     }, kDropShared, "", 0, "Not imported: shared.flingball: \"par\"", NothingImported},
    {"SharedLevelOfTooManyObjects", [](const CaseFolder& s) {
         s.Write("shared.flingball", SharedLevel(Repeated(R"({"name": "N"})", 5000), "frames 1\n"));
     }, kDropShared, "", 0, "Not imported: shared.flingball: the scene holds more than 4096 objects", NothingImported},
    {"SharedLevelWhoseProofWritesFiles", [](const CaseFolder& s) {
         s.Write("shared.flingball", SharedLevel("", "frames 1\ndump /tmp/owned.json\n"));
     }, kDropShared, "", 0, "Not imported: shared.flingball: line 4 of the proof does more than touch, click and wait",
     NothingImported},
    {"SharedLevelOfRingsLinkedInACycle", [](const CaseFolder& s) {
         s.GameContent();
         auto ring = [](const char* name, const char* to) {
             return std::string(R"({"template": "TeleportPoint", "name": ")") + name +
                    R"(", "components": [{"type": "TeleportPoint", "DestinationPoint": {"object": ")" + to + R"("}}]})";
         };
         s.Write("shared.flingball", SharedLevel(ring("A", "B") + ", " + ring("B", "C") + ", " + ring("C", "A") + ", " +
                                                     ring("Self", "Self"),
                                                 "frames 30\n"));
     }, kDropShared, "", 0, "Not imported: shared.flingball: its proof does not complete it", NothingImported},
    {"DroppedFileThatIsNoSharedLevel", [](const CaseFolder& s) { s.Write("shared.json", "{}"); },
     "drop shared.json\nframes 2\ndump state.json\n", "", 0, "Not imported: shared.json: only a shared level", nullptr},
    {"ScriptWithAByteOrderMark", nullptr, "\xEF\xBB\xBF" "frames 2\ndump state.json\n", "", 0, "",
     [](fbtest::TempDir& dir) { EXPECT_TRUE(fs::exists(dir / "state.json")); }},
};

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInputTest, EndsWithItsExitCodeAndLine) {
    const Case& c = GetParam();
    fbtest::TempDir dir;
    fs::copy(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content", dir / "content", fs::copy_options::recursive);
    if (c.setup) c.setup(CaseFolder{dir});
    std::string args = std::string(c.windowed ? "" : " --headless") + " --content content --data-dir data --log game.log";
    if (c.script) {
        dir.Write("script.txt", c.script);
        args += " --script script.txt";
    }
    args += std::string(" ") + c.extraArgs;
    // The time-out ends a hang with 124 (or a kill), which no case expects.
    const std::string display = c.windowed ? "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " : "";
    auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " + display + "timeout -k 5 60 " +
                                fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + args + " </dev/null");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    // Nothing is read whole before its size is known: the largest run of this case stays small
    // (one case a process, so the children's peak is this game's).
    rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1500L * 1024) << "kilobytes resident at the most";
    EXPECT_NE(r.output.find(c.line), std::string::npos) << "expected \"" << c.line << "\" in:\n" << r.output;
    if (c.exitCode == 2) {
        // One clear line, not a crash report.
        EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
    }
    if (c.after && r.exitCode == c.exitCode) c.after(dir);
}

// A start remembers content that passed its checks; whatever changes in the folder afterwards
// is checked again at the next start with the same data folder, and refused by the same line.
TEST(CheckedContentTest, AChangedFolderIsCheckedAgainAtTheNextStart) {
    struct Change {
        const char* name;
        std::function<void(const CaseFolder&)> apply;
        const char* line;
    };
    const Change changes[] = {
        {"a scene not played rewritten", [](const CaseFolder& s) { s.Write("content/scenes/Second.json", "{\"objects\": ["); },
         "scenes/Second.json: /: not valid JSON"},
        {"a file added", [](const CaseFolder& s) { s.Write("content/templates/Spark.json", "[1, 2"); },
         "templates/Spark.json: /: not valid JSON"},
        {"a file renamed", [](const CaseFolder& s) {
             s.Write("content/templates/Spark.json", "{\"name\": \"Spark\"}");
             fs::rename(s.Content("templates/Spark.json"), s.Content("templates/Sp ark.json"));
         }, "not a usable template name"},
        {"a scene replaced by a link to itself", [](const CaseFolder& s) {
             fs::remove(s.Content("scenes/Second.json"));
             s.Link("Second.json", "content/scenes/Second.json");
         }, "scenes/Second.json: /: cannot be read: Too many levels of symbolic links"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        fbtest::TempDir dir;
        fs::copy(std::string(FB_SOURCE_DIR) + "/tests/fixtures/runner/content", dir / "content", fs::copy_options::recursive);
        const auto start = [&dir] {
            return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && timeout -k 5 60 " +
                                      fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                      " --headless --content content --data-dir data --frames 2 </dev/null");
        };
        auto first = start();
        ASSERT_EQ(first.exitCode, 0) << first.output;
        ASSERT_TRUE(fs::exists(dir / "data/content-checked"));
        ASSERT_EQ(start().exitCode, 0);  // the remembered check
        change.apply(CaseFolder{dir});
        auto changed = start();
        EXPECT_EQ(changed.exitCode, 2) << changed.output;
        EXPECT_NE(changed.output.find(change.line), std::string::npos) << changed.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
