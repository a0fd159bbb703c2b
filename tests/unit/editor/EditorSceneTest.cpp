// The editor scene in-process on the game's content: the property panel is made from the field
// tables (a component the editor has never heard of shows its fields, and a value typed into one
// is kept or refused by the loader), problems from the checks' seam mark their objects and stop
// the test play, the content checker's rules run on the level in an engine of their own, and the
// level list's "My levels" tiles lead to play and to the editor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/editor/EditorOverlay.h"
#include "game/editor/EditorSession.h"
#include "game/editor/LevelChecks.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEdits.h"
#include "game/editor/PropertyPanel.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerLevels.h"
#include "game/main/GameModules.h"
#include "game/menus/PlayerLevelButton.h"
#include "platform/audio/AudioModule.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/UiText.h"
#include "tests/support/EngineFixture.h"
#include "tools/contentcheck/rules/LevelProblems.h"

namespace {

using game::EditorSession;
using game::GameGlobals;
using nlohmann::json;
namespace edits = game::LevelEdits;

// A component of a level object that the editor's code does not name.
enum class Bounce : int { Soft = 0, Hard = 1 };
// Stands in for any component added to the game later. The fixture registers it and gives it a
// template, and the panel then has to show and edit it from its field table alone, under keys such
// as "Trampoline.Spring".
class Trampoline : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        // The table is built once, on the first call. Field and Enum entries become rows in the
        // panel, while the Private entry must not. The numbers beside the enum names have to match
        // the values of Bounce, as the table cannot derive them.
        static const fb::TypeInfo type = fb::TypeInfo::Define<Trampoline>("Trampoline")
                                             .Field("Spring", &Trampoline::Spring)
                                             .Field("Label", &Trampoline::Label)
                                             .Enum("Feel", &Trampoline::Feel, "Bounce", {{"Soft", 0}, {"Hard", 1}})
                                             .Private("_uses", &Trampoline::_uses);
        return type;
    }
    // The template added in SetUp names only the component's type, so these defaults are the
    // values the panel shows before anything is typed.
    float Spring = 2.5f;
    std::string Label = "boing";
    Bounce Feel = Bounce::Soft;

private:
    int _uses = 0;
};

// Presses a world button in the next frame, as a tap does (a press that changes the scene must
// come within a frame, as the scene then changes at its end).
class PressNext : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<PressNext>("PressNext");
        return type;
    }
    // A Ref rather than a plain pointer, so that a button destroyed before the next update is
    // noticed instead of being pressed.
    fb::Ref<game::MainMenuButton> button;

protected:
    void OnUpdate() override {
        if (game::MainMenuButton* b = button.get()) b->Press();
        // Cleared after the first update, so the button is pressed once and not in every frame
        // that the component lives.
        button.reset();
    }
};

// A source with fixed answers: two problems as long as the level has a Crate1, none after that.
// One problem names an object and the other concerns the whole level, which covers both ways of
// listing them.
class Complaints : public game::LevelProblemSource {
public:
    std::vector<game::LevelProblem> Problems(const game::LevelDocument& level) override {
        ++asked;
        if (!level.Find("Crate1")) return {};
        return {{"Crate1", "starts inside terrain"}, {"", "the portal cannot be reached"}};
    }
    // Counts the calls, so a test can tell that the editor asked again after a change.
    int asked = 0;
};

class EditorSceneTest : public fbtest::EngineFixture {
protected:
    // The order matters: the component types are registered before the engine and its templates
    // use them, and the data directory exists before GameGlobals is given it. The content is the
    // game's own, while saved data goes under the test's directory.
    void SetUp() override {
        fbtest::EngineFixture::SetUp();
        game::RegisterGameTypes();
        fb::TypeRegistry::Global().Add<Trampoline>();
        std::filesystem::create_directories(dir / "data");
        GameGlobals::Initialise(dir / "data");
        GameGlobals::BuildLevelsInfo();
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = FB_CONTENT_DIR;
        config.dataDir = dir / "data";
        engine = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
        auto* loader = dynamic_cast<fb::JsonSceneLoader*>(engine->Loader());
        // Added to the loader in memory only, because the content directory holds the game's real
        // files and a test must not write there.
        loader->Templates().Add("Trampoline",
                                {{"name", "Trampoline"},
                                 {"components", json::array({{{"type", "Trampoline"}},
                                                             {{"type", "SpriteRenderer"}, {"shape", "Box"}, {"size", {2, 0.4}}}})}});
    }
    void TearDown() override {
        // These three are static and outlive the test. A source of checks, a session or a level
        // name left behind would change what the next test sees.
        game::LevelChecks::Install(nullptr, nullptr);
        EditorSession::Current() = EditorSession();
        game::PlayerLevels::OpenInEditor.reset();
        fbtest::EngineFixture::TearDown();
    }
    // The editor on a new level with `steps` done on it, `selected` picked.
    game::LevelEditor& Edit(const std::vector<std::pair<std::string, fb::Vec2>>& placed, std::vector<std::string> selected) {
        game::TerrainPalette palette;
        game::LevelDocument level = edits::NewLevel(palette, "Ann");
        // Place works from the level as it stands, so each step is applied before the next is
        // made. Otherwise a second crate would not know of the first, which is the one the tests
        // call Crate1.
        for (const auto& [templ, at] : placed) level.Apply(edits::Place(level, templ, at));
        EditorSession& session = EditorSession::Current();
        // The level is moved into the session before the scene loads, as the editor scene works on
        // the current session. From here on the document must be read through the session. The
        // placing was done beforehand and so does not count as undoable steps.
        session.Start(std::move(level), "Test");
        session.selection = std::move(selected);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. The captured
        // log is printed with it, as that is where the loader gives its reason.
        EXPECT_TRUE(engine->LoadSceneNow("EditorScene")) << ::testing::PrintToString(fb::Log::TakeCaptured());
        Frames(2);
        return *engine->FindComponent<game::LevelEditor>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60.0);
    }
    game::PropertyPanel& Panel() { return *engine->FindComponent<game::PropertyPanel>(); }
    std::string Value(const std::string& key) {
        for (const auto& p : Panel().Properties()) {
            if (p.key == key) return p.value;
        }
        // A missing row gives a text that names the key, so a failed comparison says which row was
        // absent.
        return "(no row " + key + ")";
    }
    void Type(const std::string& key, const std::string& text) {
        game::PropertyArgs args;
        args.key = key;
        args.text = text;
        // Raises the panel's own event, so the edit takes the path of a typed value without
        // needing an input field. The frame afterwards lets the editor react before the test
        // looks.
        Panel().Changed.Raise(Panel(), args);
        Frames(1);
    }
    std::string Status() { return engine->FindPath("EditorCanvas/StatusText")->GetComponent<fb::UiText>()->text; }
    // The object must exist, as the result of Find is used unchecked. The reference points into
    // the session's document, so a test that wants to compare across an edit has to take a copy.
    const json& Object(const std::string& name) {
        const game::LevelDocument& doc = EditorSession::Current().document;
        return doc.At(*doc.Find(name));
    }
};

TEST_F(EditorSceneTest, APanelRowForEveryFieldOfAComponentTheEditorDoesNotKnow) {
    Edit({{"Trampoline", {2, -1}}}, {"Trampoline1"});
    EXPECT_EQ(Value("Trampoline.Spring"), "2.5");
    EXPECT_EQ(Value("Trampoline.Label"), "boing");
    EXPECT_EQ(Value("Trampoline.Feel"), "Soft");
    EXPECT_EQ(Value("position"), "[2, -1]");
    for (const auto& p : Panel().Properties()) EXPECT_NE(p.key, "Trampoline._uses") << "private state is no property";

    Type("Trampoline.Spring", "4");
    Type("Trampoline.Feel", "Hard");
    // The text holds a backslash and an n, as typed on one line. It is stored as a real line break
    // and shown escaped again in the panel.
    Type("Trampoline.Label", "up\\nand away");
    // The level stores only what differs from the template: the type to match and the three typed
    // fields. The SpriteRenderer of the template is not copied into it.
    EXPECT_EQ(Object("Trampoline1")["components"],
              json::array({{{"type", "Trampoline"}, {"Spring", 4}, {"Feel", "Hard"}, {"Label", "up\nand away"}}}));
    EXPECT_EQ(Value("Trampoline.Label"), "up\\nand away") << "the view was built again from the new JSON";
    EXPECT_EQ(EditorSession::Current().history.UndoCount(), 3u);

    // What the loader refuses is not taken, and the status line says why.
    const json before = Object("Trampoline1");
    // Three refusals of different kinds: a name the enum lacks, text that is no number, and a
    // position with one number instead of two. None may change the object or add an undo step, so
    // the count stays at 3.
    Type("Trampoline.Feel", "Bouncy");
    EXPECT_THAT(Status(), ::testing::HasSubstr("'Bouncy' is not a Bounce"));
    Type("Trampoline.Spring", "springy");
    EXPECT_THAT(Status(), ::testing::HasSubstr("not a value"));
    Type("position", "3");
    EXPECT_THAT(Status(), ::testing::HasSubstr("two numbers"));
    EXPECT_EQ(Object("Trampoline1"), before);
    EXPECT_EQ(EditorSession::Current().history.UndoCount(), 3u);

    Type("position", "3, 0.5");
    // Brackets are optional when typing, and the z that was left out is stored as 0.
    EXPECT_EQ(Object("Trampoline1")["position"], json::array({3.0, 0.5, 0.0}));
}

TEST_F(EditorSceneTest, NothingSelectedShowsTheLevelsOwnSettings) {
    Edit({}, {});
    EXPECT_EQ(Value("level:PlayerLevelMode.Maker"), "Ann");
    Type("level:PlayerLevelMode.Par", "4");
    const game::LevelDocument& doc = EditorSession::Current().document;
    // The level's settings have no place of their own in the file. They are fields of the first
    // component on the manager object, so the edit must arrive there.
    const json& manager = doc.At(*doc.FindTemplate(game::LevelDocument::MANAGER_TEMPLATE));
    EXPECT_EQ(manager["components"][0]["Par"], 4);
}

TEST_F(EditorSceneTest, ProblemsMarkTheirObjectsAndStopTheTestPlay) {
    auto complaints = std::make_unique<Complaints>();
    // Taken before the move: ownership goes to LevelChecks, but the object stays where it is, so
    // the count can be read until TearDown removes the source.
    Complaints& source = *complaints;
    game::LevelChecks::Install(std::move(complaints), nullptr);
    game::LevelEditor& editor = Edit({{"Crate", {0, -1.5}}}, {});
    EXPECT_GE(source.asked, 1);
    fb::GameObject* list = engine->FindPath("EditorCanvas/ProblemsText");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->ActiveSelf());
    EXPECT_EQ(list->GetComponent<fb::UiText>()->text,
              "! Crate1: starts inside terrain\n! the portal cannot be reached");
    Frames(1);
    const game::OverlayShapes& shapes = engine->FindComponent<game::EditorOverlay>()->shapes;
    EXPECT_EQ(shapes.problems.size(), 1u) << "a marker on the crate; the level's own problem has none";

    editor.Play();
    // Enough frames for a change of scene to happen, so that staying in the editor means Play was
    // refused and not merely delayed.
    Frames(3);
    EXPECT_EQ(engine->SceneName(), "EditorScene");
    EXPECT_FALSE(GameGlobals::SceneToLoad) << "no hand-over";
    EXPECT_THAT(Status(), ::testing::HasSubstr("Mend the problems first: Crate1: starts inside terrain"));

    // Removing the crate answers the problems: asked again, none left.
    const int asked = source.asked;
    EditorSession::Current().selection = {"Crate1"};
    editor.DeleteSelection();
    Frames(1);
    EXPECT_GT(source.asked, asked);
    EXPECT_FALSE(list->ActiveSelf());
}

// The content checker's rules as the source, each check in an engine of its own inside this
// process: the editor's engine stays the current one and its level untouched.
TEST_F(EditorSceneTest, TheCheckersRulesRunOnTheLevelInAnEngineOfTheirOwn) {
    game::LevelChecks::Install(std::make_unique<contentcheck::LevelProblems>(FB_CONTENT_DIR, game::InstallSystemsForLooking),
                               nullptr);
    // Two crates with only one at fault: the one at (0, -3) lies in the terrain and the one at (3,
    // 0) is free. Exactly one problem shows that the rules judge positions and do not object to
    // crates as such.
    game::LevelEditor& editor = Edit({{"Crate", {0, -3}}, {"Crate", {3, 0}}}, {});
    // The current engine is one value for the whole process. A check that ran its own engine and
    // did not put this one back would send later lookups to the wrong engine.
    EXPECT_EQ(&fb::Engine::Current(), engine.get());
    ASSERT_EQ(editor.Problems().size(), 1u);
    EXPECT_EQ(editor.Problems()[0].object, "Crate1");
    EXPECT_EQ(editor.Problems()[0].what, "starts inside terrain at (0, -3)");
    const size_t objects = engine->Objects().size();

    EditorSession::Current().selection = {"Crate1"};
    editor.DeleteSelection();
    Frames(12);  // a check as costly as a level's waits while the level changes, then runs
    EXPECT_TRUE(editor.Problems().empty());
    EXPECT_EQ(&fb::Engine::Current(), engine.get());
    EXPECT_LT(engine->Objects().size(), objects) << "the crate left the view; nothing of the checks' engines stayed";
}

TEST_F(EditorSceneTest, MyLevelsTilesPlayTheirLevelsAndEditAndNewOpenTheEditor) {
    game::TerrainPalette palette;
    const std::string data = dir / "data";
    std::string error;
    game::LevelDocument level = edits::NewLevel(palette, "Ann");
    level.Apply(edits::SetField(level, "LevelManager", "", "PlayerLevelMode", "Par", 3));
    ASSERT_TRUE(game::PlayerLevels::Save(data, "Bumpy", level.SceneText(), error)) << error;
    ASSERT_TRUE(game::PlayerLevels::BookBest(data, "Bumpy", 5, error)) << error;
    // Well-formed JSON that names a template nobody has. Save accepts it, so a damaged level is
    // found only when the list looks at it.
    ASSERT_TRUE(game::PlayerLevels::Save(data, "Torn", "{\"objects\": [{\"template\": \"NoSuchThing\"}]}", error));
    // The list's tiles, fresh: a press that leads elsewhere loads the loading scene at once here.
    struct Tiles {
        std::map<std::string, game::PlayerLevelButton*> play, edit;
        game::PlayerLevelButton* create = nullptr;
    };
    // Both hand-over values are cleared first, so whatever a test finds in them comes from the
    // press that follows. Loading the scene replaces the buttons, so tiles from an earlier call
    // must not be used after a new one.
    auto list = [&] {
        GameGlobals::SceneToLoad.reset();
        game::PlayerLevels::OpenInEditor.reset();
        EXPECT_TRUE(engine->LoadSceneNow("LevelsScene"));
        Frames(2);
        Tiles t;
        for (game::PlayerLevelButton* b : engine->FindComponents<game::PlayerLevelButton>()) {
            // One button class serves three purposes: playing a level, editing a level, and
            // starting a new one, which edits but has no level name.
            if (!b->Edits) t.play[b->LevelName] = b;
            if (b->Edits && !b->LevelName.empty()) t.edit[b->LevelName] = b;
            if (b->Edits && b->LevelName.empty()) t.create = b;
        }
        return t;
    };
    Tiles tiles = list();
    ASSERT_EQ(tiles.play.size(), 2u);
    ASSERT_EQ(tiles.edit.size(), 2u);
    ASSERT_TRUE(tiles.create);
    EXPECT_EQ(tiles.play["Bumpy"]->MakerText->text, "by Ann");
    EXPECT_EQ(tiles.play["Bumpy"]->ProgressText->text, "Best 5 \u00b7 Par 3");
    EXPECT_EQ(tiles.play["Torn"]->ProgressText->text, "damaged");
    EXPECT_THAT(fb::Log::TakeCaptured(), ::testing::Contains(::testing::HasSubstr("my level Torn cannot be played")));

    auto press = [&](game::PlayerLevelButton* button) {
        // The press is left to a component so that it happens inside a frame. Pressed straight
        // from the test, the change of scene would fall outside one.
        engine->CreateObject("Presser")->AddComponent<PressNext>()->button = button->Self<game::MainMenuButton>();
        Frames(1);
    };
    press(tiles.play["Torn"]);
    EXPECT_FALSE(GameGlobals::SceneToLoad) << "a damaged level is not played";
    // The refused press on Torn left the list in place, so these tiles are still alive. This press
    // leads to the loading scene, which is why the next ones fetch fresh tiles through list().
    press(tiles.play["Bumpy"]);
    EXPECT_EQ(GameGlobals::SceneToLoad, game::PlayerLevels::FileOf(data, "Bumpy"));
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
    press(list().edit["Torn"]);
    EXPECT_EQ(GameGlobals::SceneToLoad, "EditorScene");
    EXPECT_EQ(game::PlayerLevels::OpenInEditor, "Torn") << "a damaged level can still be mended in the editor";
    press(list().create);
    // list() has just reset this value, so finding one at all shows that the press asked for the
    // editor.
    EXPECT_EQ(game::PlayerLevels::OpenInEditor, "");
}

}  // namespace
