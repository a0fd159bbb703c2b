// The window's remembered place: the file, a damaged one, and the clamp onto the
// displays that exist now (several displays are easy here, hard under Xvfb).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Log.h"
#include "platform/render/WindowMemory.h"
#include "tests/support/TempDir.h"

namespace {

using fb::ScreenRect;
using fb::WindowMemory;
using fb::WindowPlace;

// Drives WindowMemory's functions directly with plain values and temporary folders, so no window
// is opened. A place goes through FileIn, Save and Load and must come back unchanged; Load gives
// an empty optional both for an absent file and for a damaged one, and only the damaged one is
// logged and renamed. ClampToDisplays gets the list of displays as an argument, which lets the
// last test invent its own.
TEST(WindowMemoryTest, KeepsThePlaceAndTheFullscreenAcrossASaveAndALoad) {
    fbtest::TempDir dir;
    const std::string file = WindowMemory::FileIn(dir.Path());
    EXPECT_FALSE(WindowMemory::Load(file).has_value());  // nothing kept yet: nothing said either
    std::string error;
    ASSERT_TRUE(WindowMemory::Save(file, {{-30, 45, 900, 500}, true}, error)) << error;
    auto place = WindowMemory::Load(file);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->rect.x, -30);
    EXPECT_EQ(place->rect.y, 45);
    EXPECT_EQ(place->rect.w, 900);
    EXPECT_EQ(place->rect.h, 500);
    EXPECT_TRUE(place->fullscreen);
    // No folder gives no file name, rather than a name at the root.
    EXPECT_EQ(WindowMemory::FileIn(""), "");
}

TEST(WindowMemoryTest, ADamagedFileIsSetAsideWithOneLogLine) {
    // The first two texts are not a JSON object at all; each of the others has one bad field: a
    // zero width, a string for a flag, a fractional position, a huge width.
    for (const char* text : {"not json", "[1, 2]", R"({"x": 1, "y": 2, "width": 0, "height": 5, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 800, "height": 600, "fullscreen": "yes"})",
                             R"({"x": 1.5, "y": 2, "width": 800, "height": 600, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 99999999, "height": 600, "fullscreen": false})"}) {
        // A new folder for each text, so a .corrupt file left by one case cannot satisfy the next.
        fbtest::TempDir dir;
        const std::string file = dir.Write("window.json", text);
        fb::Log::StartCapture();
        EXPECT_FALSE(WindowMemory::Load(file).has_value()) << text;
        const auto lines = fb::Log::TakeCaptured();
        // ASSERT, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("damaged"));
        EXPECT_FALSE(std::filesystem::exists(file)) << text;
        EXPECT_EQ(fbtest::TempDir::Read(file + ".corrupt"), text);  // kept, never lost
    }
}

TEST(WindowMemoryTest, ClampsOntoADisplayThatExists) {
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        ScreenRect in, out;
    };
    // Hanging off: the second display ends at 1920 + 1280 = 3200 and 1024, so x becomes 3200 - 800
    // = 2400 and y 1024 - 600 = 424. Off every display: the middle of the first is (1920 - 800) /
    // 2 = 560 and (1080 - 600) / 2 = 240.
    const Case cases[] = {
        {"inside the first stays", {100, 80, 1280, 720}, {100, 80, 1280, 720}},
        {"mostly on the second stays there", {2000, 100, 800, 600}, {2000, 100, 800, 600}},
        {"hanging off the right edge moves in", {3000, 500, 800, 600}, {2400, 424, 800, 600}},
        {"off every display goes to the middle of the first", {9000, -4000, 800, 600}, {560, 240, 800, 600}},
        {"larger than its display shrinks", {2000, 0, 1600, 1200}, {1920, 0, 1280, 1024}},
    };
    for (const Case& c : cases) {
        // Fullscreen goes in as true each time, and must come out so however the rectangle was
        // moved.
        const WindowPlace got = WindowMemory::ClampToDisplays({c.in, true}, two);
        EXPECT_EQ(got.rect.x, c.out.x) << c.what;
        EXPECT_EQ(got.rect.y, c.out.y) << c.what;
        EXPECT_EQ(got.rect.w, c.out.w) << c.what;
        EXPECT_EQ(got.rect.h, c.out.h) << c.what;
        EXPECT_TRUE(got.fullscreen) << c.what;
    }
    const WindowPlace alone = WindowMemory::ClampToDisplays({{9000, 9000, 800, 600}, false}, {});
    EXPECT_EQ(alone.rect.x, 9000);  // no display known: left for the system to place
}

}  // namespace
