// R in a level: the same hand-over as the end-of-run panel's "Play Again", in every mode,
// and never under another panel or while a name is typed.

#include "game/globals/GameGlobals.h"
#include "game/level/LevelKeys.h"
#include "platform/input/InputState.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiSystem.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;

class LevelKeysTest : public LevelTest {
protected:
    void StartWithKeys(const SceneOptions& options) {
        Start(options);
        Manager().Object().AddComponent<game::LevelKeys>();
        UntilBallShown();
    }
    void Key(const std::string& name) {
        fb::InputEvent e;
        e.kind = fb::InputEventKind::Key;
        e.text = name;
        engine->Input().Queue(e);
        Frames(1);
    }
    void FailRun() {
        for (int i = 0; i < 3; ++i) {
            TheBall().DamageBall();
            Run(2.1f);
        }
        ASSERT_TRUE(Panel()->Object().ActiveSelf());
    }
};

struct ModeRow {
    const char* name;
    json manager;
    std::string target;
};

TEST_F(LevelKeysTest, RHandsOverAsPlayAgainInEveryMode) {
    const ModeRow rows[] = {
        {"numbered", {{"LevelNumber", 3}}, "Level3"},
        {"endless", {{"IsEndless", true}}, "EndlessScene"},
        {"arena without its table", {{"IsBatSmash", true}}, "Lab"},
    };
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Play Again from the panel, for comparison.
        SceneOptions options;
        options.manager = row.manager;
        StartWithKeys(options);
        FailRun();
        FindChildButton("Again").Click();
        const std::string byButton = GameGlobals::SceneToLoad.value_or("");
        EXPECT_EQ(byButton, row.target);

        // R with the panel open: the same target, the panel closed and the pause over.
        GameGlobals::SceneToLoad.reset();
        StartWithKeys(options);
        FailRun();
        RemoveFiles();
        Key("r");
        EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), byButton);
        EXPECT_FALSE(GameGlobals::IsModalOpen());
        EXPECT_FALSE(FileExists("Pi.dat")) << "the run was booked when it ended, not again";
        EXPECT_FALSE(FileExists("Li.dat"));

        // R in the middle of a run: the same hand-over, nothing booked.
        GameGlobals::SceneToLoad.reset();
        StartWithKeys(options);
        RemoveFiles();
        Key("r");
        EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), byButton);
        EXPECT_FALSE(FileExists("Pi.dat"));
        EXPECT_FALSE(FileExists("Li.dat"));
    }
}

TEST_F(LevelKeysTest, RIsIgnoredUnderAnotherPanelAndWhileTyping) {
    StartWithKeys({});
    // A dialog (any other pausing panel) over the running level.
    GameGlobals::OpenModal(TheBall(), nullptr, 1);
    Key("r");
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    GameGlobals::CloseModal(TheBall(), nullptr, 1);

    // A dialog over the end-of-run panel.
    FailRun();
    GameGlobals::OpenModal(TheBall(), nullptr, 0);
    Key("r");
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    EXPECT_TRUE(Panel()->Object().ActiveSelf());
    GameGlobals::CloseModal(TheBall(), nullptr, 0);

    // A focused text field takes the letter.
    fb::GameObject& field = *engine->CreateObject("Name");
    auto* input = field.AddComponent<fb::TextInput>();
    engine->GetSystem<fb::UiSystem>()->SetFocus(input);
    Key("r");
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    engine->GetSystem<fb::UiSystem>()->SetFocus(nullptr);

    // With only the end-of-run panel left, R plays again.
    Key("r");
    EXPECT_TRUE(GameGlobals::SceneToLoad.has_value());
}

}  // namespace
}  // namespace leveltest
