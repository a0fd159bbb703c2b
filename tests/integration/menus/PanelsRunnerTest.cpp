// Every panel through the real game binary: Escape and Return in each scene and panel, and
// the layout of each panel as a player sees it at three window shapes: nothing outside its
// card, no text over another's text or under a foreground element, the buttons side by side
// without an empty slot. The end panels and portrait Level1 are compared with the pictures in
// docs/screenshots/panels (FB_UPDATE_SCREENSHOTS=1 takes new ones).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/DrawContext.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiRect.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two parameterised suites each play one run per case through PanelsRunner and judge the dump
// taken after the script's last step. KeyCases pairs key presses with a check of the scene, panels
// and settings they lead to. LayoutCases names a card or a canvas, which Elements flattens into a
// list of rectangles in draw order with parent indices; the Expect helpers then compare those
// rectangles with each other, with the card and, for a canvas, with the screen. Both lists build
// their scripts from the replay texts and tap strings defined before them.
const std::string kSource = FB_SOURCE_DIR;

// ---- scripts that bring a panel up ---------------------------------------------------------

// A replay of tests/replays, up to and with the line `last` (all of it without).
std::string Replay(const std::string& file, const std::string& last = "") {
    const std::string all = fbtest::TempDir::Read(kSource + "/tests/replays/" + file);
    if (last.empty()) return all;
    // The newline belongs to the search, so the line must end where `last` ends, and a final line
    // without a newline is not found.
    const size_t at = all.find(last + "\n");
    // The cut keeps the newline, so a caller can append "key return\n" directly. When the line is
    // missing, the script only says so in a comment and quits, and the steps appended to it are
    // not reached.
    return at == std::string::npos ? "# no line " + last + " in " + file + "\nquit\n" : all.substr(0, at + last.size() + 1);
}
// These constants read files while the program starts. Statics of one source file are set up in
// the order they are defined, so kSource has to stay above them.
const std::string kLevel1Failed = Replay("Level1-fall.txt");
// Cut at this dump, so the rest of the replay does not run and the completed panel is still up for
// the steps that follow.
const std::string kLevel1Completed = Replay("Level1.txt", "dump level1-completed.json");
const std::string kEndlessFailed = Replay("Endless-fall.txt");
const std::string kArenaCompleted = Replay("Arena-Easy.txt");

// Filled by position in the case lists: scene, size, script, then ads, which stays "house" when
// left out. The size is width, 'x', height; the binary takes it as it is and the layout test
// splits it again.
struct Run {
    std::string scene;
    std::string size = "1280x720";
    std::string script;  // without the final dump
    std::string ads = "house";
};

// Each test makes its own runner and so its own empty folder; no saved progress or settings pass
// from one case to the next.
class PanelsRunner {
public:
    // Plays the run, then dumps "end.json" (and a picture, "end.png"); the folder stays for the test.
    fbtest::ProcessResult Play(const Run& run) {
        // The leading newline closes a script whose last line lacks one. A script that ends the
        // game never gets to these two lines, and then there is no end.json.
        dir.Write("run.txt", run.script + "\ndump end.json\nscreenshot end.png\n");
        // After the change of folder every other file name is relative to it: data, game.log,
        // run.txt and the dump. Scene, size and ads go in unquoted, so they must be plain words
        // without spaces.
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --headless --scene " +
                                  run.scene + " --seed 1 --size " + run.size + " --ads " + run.ads +
                                  " --data-dir data --log game.log --script run.txt");
    }
    // Works only after a run that got as far as the final dump; the parser throws on text that is
    // not JSON.
    json End() { return json::parse(fbtest::TempDir::Read(dir / "end.json")); }
    std::string Log() { return fbtest::TempDir::Read(dir / "game.log"); }

    fbtest::TempDir dir;
};

// An object that is not in the dump counts as not active, so false means either hidden or absent.
// A check for false therefore depends on the path being spelled correctly.
bool Active(const json& dump, const std::string& path) {
    const json* o = fbtest::FindDumpObject(dump, path);
    return o && (*o)["active"] == true;
}
std::string Text(const json& dump, const std::string& path) { return fbtest::DumpFields(dump, path, "UiText")["text"]; }

// ---- keys ----------------------------------------------------------------------------------

struct KeyCase {
    // Becomes the last part of the gtest name, so it may hold only letters and digits and must be
    // unique within the list.
    const char* name;
    Run run;
    // Gets an empty object as `end` when the run quit before its dump; such a case has to look at
    // the runner's log instead.
    std::function<void(const json& end, PanelsRunner& runner)> expect;
};

const char* const kMenu = "MainMenuScene";
// The main menu's world buttons at 1280x720.
const char* const kTapSettings = "wait 0.5\ntap 488 156\nframes 2\n";
// The two taps mirror each other about the middle of a 1280 pixel wide window: 640 - 152 = 488 and
// 640 + 152 = 792. They are fixed pixels, so a case that uses them must run at 1280x720.
const char* const kTapQuit = "wait 0.5\ntap 792 156\nframes 2\n";
// Names the button instead of giving pixels, so this step does not depend on the window size.
const char* const kOpenBoard = "wait 0.5\nclick LeaderButton\nwait 1\n";

// Two frames after a key are enough for a panel to open or close. Cases that load a scene wait 3
// after the key, and so does EscapeTwiceStaysInTheLevel, where a wrong exit needs time to show.
std::vector<KeyCase> KeyCases() {
    return {
        {"EscapeInTheMainMenuAsksToQuit", {kMenu, "1280x720", "wait 0.5\nkey escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_TRUE(Active(end, "MenuCanvas/OKCancelPanel"));
             EXPECT_EQ(Text(end, "MenuCanvas/OKCancelPanel/Card/PanelText"), "Do you really want\nto quit?");
             EXPECT_EQ(end["timeScale"], 0.0);
         }},
        {"EscapeCancelsTheQuitQuestion", {kMenu, "1280x720", std::string(kTapQuit) + "key escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             // On the bare menu Escape opens this same question, so a key that was handled twice
             // would close the panel and bring it straight back.
             EXPECT_FALSE(Active(end, "MenuCanvas/OKCancelPanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"ReturnConfirmsTheQuitQuestion", {kMenu, "1280x720", std::string(kTapQuit) + "key return\nframes 5\n"},
         [](const json&, PanelsRunner& runner) { EXPECT_NE(runner.Log().find("BYE!"), std::string::npos); }},
        {"EscapeCancelsTheSettings", {kMenu, "1280x720", std::string(kTapSettings) + "key escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_FALSE(Active(end, "MenuCanvas/SettingsPanel"));
             EXPECT_FALSE(Active(end, "MenuCanvas/OKCancelPanel"));  // the key was the dialog's alone
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"ReturnInTheNameFieldAppliesTheSettings",
         {kMenu, "1280x720", std::string(kTapSettings) + "click NameField\ntext Ann\nkey return\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_FALSE(Active(end, "MenuCanvas/SettingsPanel"));
             EXPECT_EQ(end["globals"]["PlayerData"]["PlayerName"], "Ann");
         }},
        {"EscapeClosesTheLeaderboardAndOnlyIt", {kMenu, "1280x720", std::string(kOpenBoard) + "key escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_FALSE(Active(end, "MenuCanvas/LeaderPanel"));
             EXPECT_FALSE(Active(end, "MenuCanvas/OKCancelPanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"ReturnClosesTheLeaderboard", {kMenu, "1280x720", std::string(kOpenBoard) + "key return\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_FALSE(Active(end, "MenuCanvas/LeaderPanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"TheNameFieldHasTheFocusAndReturnTakesTheName", {"StartScene", "1280x720", "wait 0.5\ntext Ann\nkey return\nwait 3\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_EQ(end["scene"], "MainMenuScene");
             EXPECT_EQ(end["globals"]["PlayerData"]["PlayerName"], "Ann");
         }},
        {"EscapeOnTheNameDialogIsCancel", {"StartScene", "1280x720", "wait 0.5\ntext Ann\nkey escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_EQ(end["scene"], "MainMenuScene");
             // "Ann" was typed before Escape, so this shows that cancelling drops the text in the
             // field and the default name is used.
             EXPECT_EQ(end["globals"]["PlayerData"]["PlayerName"], "NoName");
         }},
        {"EscapeInALevelAsksToLeaveIt", {"Level1", "1280x720", "wait 1\nkey escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             EXPECT_EQ(Text(end, "MainCanvas/OKCancelPanel/Card/PanelText"), "Leave this level?");
             EXPECT_EQ(end["timeScale"], 0.0);
         }},
        {"EscapeTwiceStaysInTheLevel", {"Level1", "1280x720", "wait 1\nkey escape\nframes 2\nkey escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) {
             // A first Escape opens the question and a second cancels it. The scene name proves
             // the player stayed, the time scale that the level runs on.
             EXPECT_EQ(end["scene"], "Level1");
             EXPECT_FALSE(Active(end, "MainCanvas/OKCancelPanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"EscapeThenReturnLeavesTheLevel", {"Level1", "1280x720", "wait 1\nkey escape\nframes 2\nkey return\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "LevelsScene"); }},
        {"EscapeOnTheFailurePanelLeavesForTheMenu", {"Level1", "1280x720", kLevel1Failed + "key escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "MainMenuScene"); }},
        {"ReturnOnTheFailurePanelPlaysAgain", {"Level1", "1280x720", kLevel1Failed + "key return\nwait 3\n"},
         [](const json& end, PanelsRunner&) {
             // The scene has the same name before and after, so the vanished panel and the running
             // time are what show that the level started again.
             EXPECT_EQ(end["scene"], "Level1");
             EXPECT_FALSE(Active(end, "MainCanvas/EndGamePanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"ReturnOnTheCompletedPanelGoesOn", {"Level1", "1280x720", kLevel1Completed + "key return\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "Level2"); }},
        {"EscapeOnTheEndlessFailurePanelLeavesForTheMenu",
         {"EndlessScene", "1280x720", kEndlessFailed + "key escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "MainMenuScene"); }},
        {"EscapeResumesThePause", {"Level1", "1280x720", "wait 1\nwindow blur\nframes 2\nwindow focus\nkey escape\nframes 2\n"},
         [](const json& end, PanelsRunner&) {
             // Losing the window's focus raises the pause. A time scale of 1 also rules out that
             // Escape opened the leave question instead, since that question holds time at 0.
             EXPECT_FALSE(Active(end, "MainCanvas/PausePanel"));
             EXPECT_EQ(end["timeScale"], 1.0);
         }},
        {"EscapeInTheLevelListGoesBack", {"LevelsScene", "1280x720", "wait 1\nkey escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "MainMenuScene"); }},
        {"EscapeInTheArenaMenuGoesBack", {"BatSmashScene", "1280x720", "wait 1\nkey escape\nwait 3\n"},
         [](const json& end, PanelsRunner&) { EXPECT_EQ(end["scene"], "MainMenuScene"); }},
    };
}

// gtest finds this overload by the type of the parameter and uses it in its messages; without it
// the case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PanelKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PanelKeysTest, EscapeAndReturnDoWhatThePanelOffers) {
    const KeyCase& c = GetParam();
    PanelsRunner runner;
    const auto r = runner.Play(c.run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const fs::path end = runner.dir / "end.json";
    // The quit case ends the game before the final dump, so a missing end.json is allowed here and
    // an empty object stands in for it.
    c.expect(fs::exists(end) ? runner.End() : json::object(), runner);
}

// Names the tests after the cases, so a single one can be picked with a filter, as in
// Panels/PanelKeysTest.EscapeAndReturnDoWhatThePanelOffers/EscapeResumesThePause.
INSTANTIATE_TEST_SUITE_P(Panels, PanelKeysTest, ::testing::ValuesIn(KeyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- layout --------------------------------------------------------------------------------

// One UI element of a dump, with what it shows and where, in screen pixels.
struct Element {
    std::string path;
    // Always smaller than the element's own index, because an element is added after its parent;
    // -1 for the root of the list.
    int parent = -1;  // index in the list
    fb::UiRect rect;
    bool graphic = false;  // draws something (an image, a text, a field)
    bool text = false;
    // Filled in only when `text` is true. It can be smaller than `rect`, or spill out of it, which
    // ExpectTextsClear looks for.
    fb::UiRect block;  // the text as drawn
};

// The dump gives a centre and half sizes: centre (640, 360) with extents (100, 50) becomes (540,
// 310)-(740, 410).
fb::UiRect RectOf(const json& fields) {
    const json& r = fields["_screenRect"];
    const fb::Vec2 c{r["center"][0], r["center"][1]}, e{r["extents"][0], r["extents"][1]};
    return {c - e, c + e};
}

// Returns the fields of the first component of that type, or null when there is none. The pointer
// goes into the dump, so it lives only as long as the dump does.
const json* ComponentOf(const json& o, const std::string& type) {
    for (const auto& c : o["components"]) {
        if (c["type"] == type) return &c["fields"];
    }
    return nullptr;
}

// The text block as the painter places it (UiPainter's BlockTopLeft), measured as it measures.
fb::UiRect TextBlock(const json& label, const fb::UiRect& rect, float scale) {
    // The order carries the meaning: index % 3 is the column (left, middle, right) and index / 3
    // the row (top, middle, bottom). "BottomLeft" is 6, so column 0 and row 2.
    static const std::vector<std::string> kAlignments = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                                                         "Right",   "BottomLeft", "Bottom",   "BottomRight"};
    // A name that is not in the list gives 9, which is column 0 and row 3; none of the cases below
    // match and the block is placed as for TopLeft.
    const auto at = std::find(kAlignments.begin(), kAlignments.end(), label["alignment"].get<std::string>());
    const int alignment = static_cast<int>(at - kAlignments.begin());
    fb::TextStyle style;
    // The font size is in the canvas's own units, so it is multiplied by the scale gathered from
    // all the parents to get screen pixels.
    style.pixelSize = label["fontSize"].get<float>() * scale;
    style.bold = label["bold"];
    style.lineSpacing = label["lineSpacing"];
    // A width of 0 stands for no wrapping, as the block width below shows, so a wrapped label in
    // an empty rectangle still gets 1 pixel.
    if (label["wrap"] == true) style.wrapWidth = std::max(rect.Width(), 1.0f);
    const std::vector<fb::TextRun> runs = fb::ParseRichText(label["text"].get<std::string>(), {}, label["richText"]);
    const fb::TextSize size = fb::MeasureText(runs, style);
    // A wrapped text takes up its whole wrap width however short its lines are; one that does not
    // wrap takes its measured width.
    const fb::Vec2 block{style.wrapWidth > 0 ? style.wrapWidth : size.width, size.height};
    // Here y is the block's top edge and grows upwards. For a rectangle from y 100 to 200 and a
    // centred block 40 high, y = 150 + 20 = 170 and the block spans 130 to 170.
    float x = rect.min.x, y = rect.max.y;
    if (alignment % 3 == 1) x = rect.Center().x - block.x / 2;
    if (alignment % 3 == 2) x = rect.max.x - block.x;
    if (alignment / 3 == 1) y = rect.Center().y + block.y / 2;
    if (alignment / 3 == 2) y = rect.min.y + block.y;
    return {{x, y - block.y}, {x + block.x, y}};
}

// The active UI elements at and below `root`, in draw order.
std::vector<Element> Elements(const json& dump, const std::string& root) {
    std::vector<Element> out;
    std::vector<std::pair<std::string, float>> scales;  // path → scale along the way, for parents
    std::vector<int> stack;
    // One pass is enough only because parents come before their children in the dump: both the
    // scale lookup and the stack of open ancestors depend on it.
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        const float own = o["scale"][1];
        // "A/B/C" gives "A/B"; a path without a slash gives an empty string, which matches no
        // recorded path, so a top object keeps just its own scale.
        const std::string parentPath = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
        float scale = own;
        // Searched from the back because siblings may share a path, as several figures on a card
        // can; the latest entry is the one whose children are being read. A parent at 0.5 in total
        // and an own scale of 2 give 1.
        for (auto it = scales.rbegin(); it != scales.rend(); ++it) {
            if (it->first == parentPath) {
                scale *= it->second;
                break;
            }
        }
        // Recorded before the filters below, so that objects above `root`, such as the canvas,
        // still pass their scale down to the elements that are kept.
        scales.emplace_back(path, scale);
        // rfind with position 0 tests for a prefix. The added slash stops a root "Card" from also
        // taking in a sibling named "Card2".
        if (o["active"] != true || (path != root && path.rfind(root + "/", 0) != 0)) continue;
        const json* rect = ComponentOf(o, "RectTransform");
        if (!rect) continue;
        Element e;
        e.path = path;
        e.rect = RectOf(*rect);
        while (!stack.empty() && path.rfind(out[static_cast<size_t>(stack.back())].path + "/", 0) != 0) stack.pop_back();
        // After the pops above, the top of the stack is the nearest ancestor in the list. One that
        // was left out, for want of a RectTransform, is passed over, and its children attach
        // higher up.
        e.parent = stack.empty() ? -1 : stack.back();
        const json* label = ComponentOf(o, "UiText");
        e.text = label && !(*label)["text"].get<std::string>().empty();
        if (e.text) e.block = TextBlock(*label, e.rect, scale);
        e.graphic = e.text || ComponentOf(o, "UiImage") || ComponentOf(o, "TextInput");
        // The fourth colour value is the alpha. A fully transparent image shows nothing, so it can
        // neither cover a text nor stick out of the card, unless the same object also carries a
        // text.
        if (const json* image = ComponentOf(o, "UiImage"); image && (*image)["color"][3] == 0 && !e.text) e.graphic = false;
        // Taken before the push below, so the size of the list is exactly the index this element
        // will get.
        stack.push_back(static_cast<int>(out.size()));
        out.push_back(e);
    }
    return out;
}

// Rectangles must share more than `slack` pixels in both directions to count. If one ends at x 100
// and the other begins at 99, then 99 < 100 - 1 is false and they only touch.
bool Overlap(const fb::UiRect& a, const fb::UiRect& b, float slack = 1) {
    return a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack && b.min.y < a.max.y - slack;
}
// Each side may stick out by up to `slack` pixels, which absorbs rounding in the layout; a slack
// of 0 asks for full containment.
bool Inside(const fb::UiRect& inner, const fb::UiRect& outer, float slack = 1) {
    return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack && inner.max.x <= outer.max.x + slack &&
           inner.max.y <= outer.max.y + slack;
}
// Coordinates are cut, not rounded, so 99.9 prints as 99 and a failure by a fraction of a pixel
// can show two equal numbers.
std::string Describe(const fb::UiRect& r) {
    return "(" + std::to_string(static_cast<int>(r.min.x)) + "," + std::to_string(static_cast<int>(r.min.y)) + ")-(" +
           std::to_string(static_cast<int>(r.max.x)) + "," + std::to_string(static_cast<int>(r.max.y)) + ")";
}

// Climbs the parent indices until -1. An element does not count as its own ancestor.
bool IsAncestor(const std::vector<Element>& all, int ancestor, int of) {
    for (int p = all[static_cast<size_t>(of)].parent; p >= 0; p = all[static_cast<size_t>(p)].parent) {
        if (p == ancestor) return true;
    }
    return false;
}

// No text over another text, none partly under an image, none under an image drawn after it;
// every text inside its own rectangle.
void ExpectTextsClear(const std::vector<Element>& all) {
    for (size_t t = 0; t < all.size(); ++t) {
        const Element& text = all[t];
        if (!text.text) continue;
        // Allows 2 pixels, more than the default, as the block is measured here and the rectangle
        // comes from the dump.
        EXPECT_TRUE(Inside(text.block, text.rect, 2)) << text.path << " spills out of its rectangle: " << Describe(text.block)
                                                      << " in " << Describe(text.rect);
        for (size_t k = 0; k < all.size(); ++k) {
            const Element& other = all[k];
            // Ancestors and descendants are left out because a label is meant to lie on its own
            // button or card; only unrelated elements can be in each other's way.
            if (k == t || !other.graphic || IsAncestor(all, static_cast<int>(k), static_cast<int>(t)) ||
                IsAncestor(all, static_cast<int>(t), static_cast<int>(k))) {
                continue;
            }
            if (other.text) {
                EXPECT_FALSE(Overlap(text.block, other.block)) << text.path << " and " << other.path << " overlap";
            } else if (Overlap(text.block, other.rect)) {
                // A text may lie on an unrelated image only if the image was drawn earlier (k < t)
                // and holds the whole block, as a backdrop does. An image that is drawn later, or
                // that ends halfway through the text, fails.
                EXPECT_TRUE(k < t && Inside(text.block, other.rect, 0))
                    << other.path << " " << Describe(other.rect) << " covers part of " << text.path << " "
                    << Describe(text.block);
            }
        }
    }
}

// Everything of the panel inside its card; a ribbon may sit on the card's top edge.
void ExpectInsideCard(const std::vector<Element>& all, const std::string& card) {
    // A failed ASSERT leaves only this function, not the test; the guard is needed because front()
    // on an empty list is undefined.
    ASSERT_FALSE(all.empty()) << "no " << card;
    // The first element is the card itself, since the dump lists it before everything below it.
    const fb::UiRect box = all.front().rect;
    for (const Element& e : all) {
        if (!e.graphic) continue;
        fb::UiRect r = e.rect;
        // Only the top edge is trimmed to the card's, so a ribbon that sticks out at the sides or
        // the bottom still fails.
        if (e.path.find("/Ribbon") != std::string::npos) r.max.y = std::min(r.max.y, box.max.y);
        EXPECT_TRUE(Inside(r, box)) << e.path << " " << Describe(e.rect) << " is outside " << card << " " << Describe(box);
    }
}

// The card's own buttons at its bottom stand in one row, centred on the card, none over
// another (or over any other button of the card).
void ExpectButtonRowCentred(const json& dump, const std::vector<Element>& all) {
    std::vector<fb::UiRect> buttons;
    for (const Element& e : all) {
        const json* o = fbtest::FindDumpObject(dump, e.path);
        // Index 0 is the card, so this picks its direct children and skips buttons nested deeper.
        // The components are not kept in Element, hence the lookup by path in the dump.
        if (e.parent == 0 && o && ComponentOf(*o, "Button")) buttons.push_back(e.rect);
    }
    ASSERT_FALSE(buttons.empty());
    float bottom = buttons.front().Center().y;
    // With y growing upwards, the smallest centre belongs to the lowest button, which decides
    // where the bottom row is.
    for (const fb::UiRect& b : buttons) bottom = std::min(bottom, b.Center().y);
    // Starts the wrong way round, left at the card's right edge and right at its left, so that the
    // first button of the row replaces both.
    float left = all.front().rect.max.x, right = all.front().rect.min.x;
    for (size_t i = 0; i < buttons.size(); ++i) {
        for (size_t k = i + 1; k < buttons.size(); ++k) EXPECT_FALSE(Overlap(buttons[i], buttons[k])) << "two buttons overlap";
        // Buttons whose centre is more than 1 pixel above the lowest one are not part of the row;
        // they take part only in the overlap check.
        if (std::abs(buttons[i].Center().y - bottom) > 1) continue;
        left = std::min(left, buttons[i].min.x);
        right = std::max(right, buttons[i].max.x);
    }
    // On a card from 400 to 880 the centre is 640. Two buttons spanning 480 to 800 meet it, but if
    // the right one is hidden and its slot stays, the row spans 480 to 640 with its middle at 560,
    // and the check fails.
    EXPECT_NEAR((left + right) / 2, all.front().rect.Center().x, 2) << "the row of buttons leaves an empty slot";
}

struct LayoutCase {
    const char* name;
    Run run;
    const char* card;     // the panel's card, or a whole canvas (the HUD, the menu)
    const char* picture;  // checked in under docs/screenshots/panels, or none
    // Empty by default; the test looks before it calls, so a case without a check of its own still
    // gets the layout checks.
    std::function<void(const json& end)> expect = {};
};

std::vector<LayoutCase> LayoutCases() {
    const std::string leave = "wait 1\nkey escape\nframes 2\n";
    // Presses the button twice: the reward of the first press and the notice are both expected at
    // the end. The button is named, not tapped by pixel, so one script serves all three window
    // shapes.
    const std::string noAds = "frames 5\nclick EarnButton\nframes 3\nclick EarnButton\nframes 10\n";
    auto sized = [](const char* scene, const char* size, const std::string& script, const char* ads = "house") {
        return Run{scene, size, script, ads};
    };
    std::vector<LayoutCase> cases = {
        {"LevelCompleted", sized("Level1", "1280x720", kLevel1Completed), "MainCanvas/EndGamePanel/Card", "level-end.png",
         [](const json& end) {
             EXPECT_EQ(Text(end, "MainCanvas/EndGamePanel/Card/Figures/EndGameFigure/Label"), "Jumps");
             EXPECT_TRUE(Active(end, "MainCanvas/EndGamePanel/Card/ButtonNextLevel"));
         }},
        {"LevelFailed", sized("Level1", "1280x720", kLevel1Failed), "MainCanvas/EndGamePanel/Card", nullptr,
         [](const json& end) { EXPECT_TRUE(Active(end, "MainCanvas/EndGamePanel/Card/EarnButton")); }},
        {"ArenaCompletedInPortrait", sized("BatSmashEasyScene", "720x1280", "wait 122\n"), "MainCanvas/EndGamePanel/Card",
         nullptr},
        {"EndlessFailed", sized("EndlessScene", "1280x720", kEndlessFailed), "MainCanvas/EndGamePanel/Card",
         "endless-end.png",
         [](const json& end) {
             // The distance the run reached, though the failure books none.
             const std::string first = "MainCanvas/EndGamePanel/Card/Figures/EndGameFigure";
             // Several figures may share this path; the lookup is expected to meet the first one,
             // which holds the distance.
             EXPECT_EQ(Text(end, first + "/Label"), "Distance");
             EXPECT_NE(Text(end, first + "/Value"), "0.0");
             EXPECT_TRUE(Active(end, "MainCanvas/EndGamePanel/Card/EarnButton"));
         }},
        {"ArenaCompleted", sized("BatSmashEasyScene", "1280x720", kArenaCompleted), "MainCanvas/EndGamePanel/Card",
         "arena-end.png",
         [](const json& end) {
             EXPECT_EQ(Text(end, "MainCanvas/EndGamePanel/Card/Figures/EndGameFigure/Label"), "Smashed");
             // An arena run has no next level to go on to and no life to buy after a win, so
             // neither button may be showing.
             EXPECT_FALSE(Active(end, "MainCanvas/EndGamePanel/Card/ButtonNextLevel"));
             EXPECT_FALSE(Active(end, "MainCanvas/EndGamePanel/Card/ButtonExtraLife"));
         }},
        {"LeaveTheLevel", sized("Level1", "1280x720", leave), "MainCanvas/OKCancelPanel/Card", nullptr},
        {"LeaveTheLevelInPortrait", sized("Level1", "720x1280", leave), "MainCanvas/OKCancelPanel/Card", nullptr},
        {"Pause", sized("Level1", "1280x720", "wait 1\nwindow blur\nframes 2\n"), "MainCanvas/PausePanel/Card", nullptr},
        {"Settings", sized(kMenu, "1280x720", kTapSettings), "MenuCanvas/SettingsPanel/Card", nullptr},
        {"QuitQuestion", sized(kMenu, "1280x720", kTapQuit), "MenuCanvas/OKCancelPanel/Card", nullptr},
        {"NameDialog", sized("StartScene", "1280x720", "wait 0.5\n"), "StartCanvas/EnterNamePanel/Card", nullptr},
        {"Leaderboard", sized(kMenu, "1280x720", kOpenBoard), "MenuCanvas/LeaderPanel", nullptr},
        {"Level1Hud", sized("Level1", "1280x720", "wait 2\n"), "MainCanvas", nullptr},
        {"Level1HudInPortrait", sized("Level1", "720x1280", "wait 2\n"), "MainCanvas", "level1-portrait.png",
         [](const json& end) {
             // The camera shows as much of the level's width as on a landscape screen.
             const json& camera = fbtest::DumpFields(end, "Main Camera", "Camera");
             // The camera size is half the visible height, so half the width is size times aspect.
             // 6 x 16/9 is 10.67 in landscape; the same half width in portrait needs 10.67 /
             // (9/16), about 18.96.
             EXPECT_NEAR(camera["size"].get<float>(), 6 * (1280.0f / 720) / (720.0f / 1280), 0.01);
         }},
        {"EndlessHudInPortrait", sized("EndlessScene", "720x1280", "wait 2\n"), "MainCanvas", nullptr},
        {"ArenaHud", sized("BatSmashEasyScene", "1280x720", "wait 2\n"), "MainCanvas", nullptr},
        {"ArenaHudInPortrait", sized("BatSmashEasyScene", "720x1280", "wait 2\n"), "MainCanvas", nullptr},
        {"MuteToastInALevel", sized("Level1", "1280x720", "wait 1\nkey m\nframes 10\n"), "MainCanvas", nullptr,
         [](const json& end) { EXPECT_EQ(Text(end, "MainCanvas/Toast"), "Sound off (M turns it on)"); }},
    };
    // The name is the same for all three, so the test name generator at the end adds the width to
    // keep them apart.
    for (const char* size : {"1280x720", "1920x1080", "720x1280"}) {
        cases.push_back({"NoAdsNotice", sized(kMenu, size, noAds, "test"), "MenuCanvas", nullptr, [](const json& end) {
                             EXPECT_TRUE(Active(end, "MenuCanvas/EarnButtonMessage"));
                             // The reward of the first press, on the menu's coin counter and in a toast.
                             EXPECT_EQ(Text(end, "MenuCanvas/CurrencyText"), "x 100");
                         }});
    }
    return cases;
}

// The world buttons of the main menu on the screen (their colliders through the camera).
std::vector<std::pair<std::string, fb::UiRect>> WorldButtons(const json& dump, fb::Vec2 screen) {
    const json& camera = fbtest::DumpFields(dump, "Main Camera", "Camera");
    const json& at = fbtest::DumpObject(dump, "Main Camera")["position"];
    // Pixels per world unit. The camera size is half the visible height, so a 720 pixel high
    // window with size 6 gives 360 / 6 = 60.
    const float ppu = screen.y / 2 / camera["size"].get<float>();
    std::vector<std::pair<std::string, fb::UiRect>> out;
    for (const auto& o : dump["objects"]) {
        const json* box = ComponentOf(o, "BoxCollider2D");
        // Other objects have box colliders too; the MainMenuButton component is what marks a
        // button of the menu.
        if (!box || !ComponentOf(o, "MainMenuButton") || o["active"] != true) continue;
        // The camera's position falls on the middle of the screen: at 60 pixels per unit, a button
        // 2 units to its right lies at 640 + 120 = 760.
        const fb::Vec2 c{screen.x / 2 + (o["position"][0].get<float>() - at[0].get<float>()) * ppu,
                         screen.y / 2 + (o["position"][1].get<float>() - at[1].get<float>()) * ppu};
        // The collider's size is read as world units around the object's position, so the result
        // holds for buttons with scale 1 and a collider that is not shifted.
        const fb::Vec2 half{(*box)["size"][0].get<float>() * ppu / 2, (*box)["size"][1].get<float>() * ppu / 2};
        out.push_back({o["path"], {c - half, c + half}});
    }
    return out;
}

// The size is printed as well, since the NoAdsNotice cases share one name and differ only in it.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name << " at " << c.run.size; }

class PanelLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PanelLayoutTest, NothingOutsideItsPanelAndNothingOverAText) {
    const LayoutCase& c = GetParam();
    PanelsRunner runner;
    const auto r = runner.Play(c.run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json end = runner.End();
    // Stops here when the panel is not up: Elements leaves out a hidden root, and the text checks
    // would pass on an empty list without having looked at anything.
    ASSERT_TRUE(Active(end, c.card)) << c.card << " is not showing";
    const std::vector<Element> all = Elements(end, c.card);
    const std::string card = c.card;
    const bool panel = card.find('/') != std::string::npos;  // else a whole canvas
    if (panel) {
        ExpectInsideCard(all, card);
        ExpectButtonRowCentred(end, all);
    } else {
        // stoi stops at the first character that is not a digit, so "1280x720" gives 1280, and the
        // part after the 'x' gives 720.
        const int w = std::stoi(c.run.size), h = std::stoi(c.run.size.substr(c.run.size.find('x') + 1));
        const fb::UiRect screen{{0, 0}, {static_cast<float>(w), static_cast<float>(h)}};
        // On the screen, or all the way out of it (the power-up menu slid away).
        for (const Element& e : all) {
            if (e.graphic && Overlap(e.rect, screen)) {
                EXPECT_TRUE(Inside(e.rect, screen)) << e.path << " is partly off the screen";
            }
        }
        // Nothing of the canvas over a world button either.
        if (c.run.scene == kMenu) {
            // These buttons are objects of the scene, not of the canvas, so they are missing from
            // `all` and their places have to be worked out through the camera.
            for (const auto& [name, button] : WorldButtons(end, {screen.max.x, screen.max.y})) {
                for (const Element& e : all) {
                    if (e.graphic) {
                        EXPECT_FALSE(Overlap(e.rect, button)) << e.path << " covers the world button " << name;
                    }
                }
            }
        }
    }
    ExpectTextsClear(all);
    if (c.expect) c.expect(end);
    // Null for the cases that have no checked-in picture; they are judged by the dump alone.
    if (c.picture) {
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(runner.dir / "end.png", kSource + "/docs/screenshots/panels/" + c.picture,
                                             fs::path(FB_BINARY_DIR) / "panel-screenshots"));
    }
}

// gtest needs unique names, so the three notices become NoAdsNoticeAt1280, NoAdsNoticeAt1920 and
// NoAdsNoticeAt720. The std::string makes the comparison look at the characters and not at the
// pointers.
INSTANTIATE_TEST_SUITE_P(Panels, PanelLayoutTest, ::testing::ValuesIn(LayoutCases()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.name == std::string("NoAdsNotice")
                                               ? "At" + info.param.run.size.substr(0, info.param.run.size.find('x'))
                                               : "");
});

}  // namespace
