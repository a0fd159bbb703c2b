// Where a d-pad press moves the gamepad's highlight: the nearest target ahead, with targets
// off to the side paying double for it, and nothing when nothing lies that way. The layout
// is the main menu's at 1280x720 (pixels, y up): three big world buttons above four smaller ones.

#include <gtest/gtest.h>

#include "game/menus/PadMenuFocus.h"

namespace menustest {
namespace {

using Target = game::PadMenuFocus::Target;

Target PadTarget(float x, float y, float w, float h) { return {{}, {{x - w / 2, y - h / 2}, {x + w / 2, y + h / 2}}}; }

TEST(PadMenuFocusTest, APressMovesToTheNearestTargetThatWay) {
    const std::vector<Target> menu = {
        PadTarget(280, 340, 300, 160),   // 0 Play
        PadTarget(640, 340, 300, 160),   // 1 Endless
        PadTarget(1000, 340, 300, 160),  // 2 Arena
        PadTarget(240, 157, 220, 76),    // 3 Leaderboards
        PadTarget(488, 157, 250, 90),    // 4 Settings
        PadTarget(792, 157, 250, 90),    // 5 Quit
        PadTarget(1040, 157, 220, 76),   // 6 Watch an ad
    };
    struct Case {
        int from;
        fb::Vec2 direction;
        int to;
    };
    const Case cases[] = {
        {0, {1, 0}, 1},   // the next one in the row, not the far one
        {1, {1, 0}, 2},
        {2, {1, 0}, -1},  // the end of the row: stays
        {0, {-1, 0}, -1},
        {0, {0, -1}, 3},  // straight below, not Settings further right
        {0, {0, 1}, -1},
        {3, {0, 1}, 0},
        {4, {0, 1}, 1},   // between Play and Endless, Endless is the nearer
        {5, {-1, 0}, 4},
        {6, {-1, 0}, 5},
        {3, {1, 0}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::PadMenuFocus::Next(menu, menu[static_cast<size_t>(c.from)].screen, c.direction), c.to)
            << "from " << c.from << " towards " << c.direction.x << ", " << c.direction.y;
    }
}

TEST(PadMenuFocusTest, ANearTargetSlightlyOffTheLineBeatsAFarOneOnItButNotOneFarOff) {
    const Target from = PadTarget(0, 0, 10, 10);
    EXPECT_EQ(game::PadMenuFocus::Next({PadTarget(300, 0, 10, 10), PadTarget(100, 40, 10, 10)}, from.screen, {1, 0}), 1);
    // Steeper than two to one is not "that way" at all.
    EXPECT_EQ(game::PadMenuFocus::Next({PadTarget(100, 250, 10, 10)}, from.screen, {1, 0}), -1);
    EXPECT_EQ(game::PadMenuFocus::Next({}, from.screen, {1, 0}), -1);
}

}  // namespace
}  // namespace menustest
