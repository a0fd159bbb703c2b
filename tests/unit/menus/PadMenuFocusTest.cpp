// Where a d-pad press moves the gamepad's highlight: the nearest target ahead, with targets
// off to the side paying double for it, and nothing when nothing lies that way (the layout
// is the main menu's at 1280x720, pixels, y up: three big world buttons above four smaller
// ones); and, in a small menu scene, what counts as a target and where the highlight goes as
// dialogs open over each other and close again.

#include <gtest/gtest.h>

#include "game/menus/MainMenuButton.h"
#include "game/menus/MenuObjects.h"
#include "game/menus/OKCancelPanel.h"
#include "game/menus/PadMenuFocus.h"
#include "platform/input/InputState.h"
#include "platform/physics/Collider2D.h"
#include "tests/unit/menus/MenusTestSupport.h"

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

class PadMenuWalkTest : public MenusTest {
protected:
    void Press(fb::PadButton b) {
        engine->Input().QueuePadButton(b, true);
        Frames(1);
        engine->Input().QueuePadButton(b, false);
        Frames(1);
    }
    std::string Focused() {
        const fb::GameObject* o = Find<game::PadMenuFocus>()->Focused();
        return o ? o->Name() : "";
    }
    game::OKCancelPanel* Dialog(fb::GameObject* canvas) {
        game::OKCancelPanel* d = game::CreateDialog<game::OKCancelPanel>(*engine, fb::TemplateRef{"OKCancelPanel"}, canvas);
        if (d) d->Hide();
        return d;
    }
};

TEST_F(PadMenuWalkTest, DialogsTakeTheHighlightAndGiveItBackInTurn) {
    const json locked = WorldButton("Locked", {2, -3}, {2, 1}, {{"type", "MainMenuButton"}});
    Start(json::array({
        WorldButton("Play", {-3, 1}, {2, 1}, {{"type", "MainMenuButton"}, {"ButtonType", "MainMenuPlayLevel"}}),
        WorldButton("Quit", {3, 1}, {2, 1}, {{"type", "MainMenuButton"}, {"ButtonType", "MainMenuExit"}}),
        locked,
        {{"name", "PadCanvas"},
         {"components", json::array({{{"type", "Canvas"}}})},
         {"children", json::array({UiElement("Covered", {1180, 60}, {40, 20}, json::array({{{"type", "Button"}}})),
                                   UiElement("Corner", {1180, 60}, {160, 60}, json::array({{{"type", "UiImage"}}, {{"type", "Button"}}}))})}},
        {{"name", "Walker"}, {"components", json::array({{{"type", "PadMenuFocus"}}})}},
    }));
    // A tile that cannot be tapped (its collider off, as a locked level's) is no target.
    Object("Locked")->GetComponent<fb::Collider2D>()->SetEnabled(false);
    std::vector<std::string> pressed;
    for (game::MainMenuButton* b : engine->FindComponents<game::MainMenuButton>()) {
        b->ButtonPressed.Add(b->Lifetime(), [&pressed](game::MainMenuButton& sender, const game::WorldButtonEventArgs&) {
            pressed.push_back(sender.Object().Name());
        });
    }
    std::vector<std::string> names;
    for (const auto& t : Find<game::PadMenuFocus>()->Targets()) names.push_back(t.object->Name());
    // Reading order; "Covered" lies under "Corner", drawn after it, so a tap never reaches it.
    EXPECT_EQ(names, (std::vector<std::string>{"Play", "Quit", "Corner"}));

    EXPECT_EQ(Focused(), "");
    Press(fb::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "Play") << "the first press only shows the highlight";
    Press(fb::PadButton::DpadRight);
    EXPECT_EQ(Focused(), "Quit");

    fb::GameObject* canvas = Object("PadCanvas");
    game::OKCancelPanel* first = Dialog(canvas);
    game::OKCancelPanel* second = Dialog(canvas);
    ASSERT_TRUE(first && second);
    first->Show("first");
    Frames(1);
    EXPECT_EQ(Focused(), "OKButton") << "into the dialog; the world is under it";
    Press(fb::PadButton::DpadRight);
    EXPECT_EQ(Focused(), "CancelButton");
    second->Show("second");
    Frames(1);
    EXPECT_EQ(Focused(), "OKButton") << "into the dialog on top";
    second->Hide();
    Frames(1);
    EXPECT_EQ(Focused(), "CancelButton") << "back where it was in the first dialog";
    first->Hide();
    Frames(1);
    EXPECT_EQ(Focused(), "Quit") << "and back to the menu under both";

    Press(fb::PadButton::A);
    EXPECT_EQ(pressed, std::vector<std::string>{"Quit"}) << "A presses a world button as a tap would";
    engine->Input().QueueDown(0, {5, 5});
    Frames(1);
    EXPECT_EQ(Focused(), "") << "a finger hides the highlight";
    engine->Input().QueueUp(0);
    Frames(1);
    Press(fb::PadButton::A);
    EXPECT_EQ(pressed.size(), 1u) << "nothing highlighted: A presses nothing";
}

}  // namespace
}  // namespace menustest
