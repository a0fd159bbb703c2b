// The core on its own: this program links fb_core and nothing of platform/data, so
// it also proves the core needs no file format to build and run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "tests/support/QuietLogTest.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

// Builds plain objects named in a list; refuses where the test says.
class ListLoader : public fb::SceneLoader {
public:
    // Carries the names from ReadScene to BuildScene, so a scene can be refused on reading before
    // any object is made.
    struct ListScene : Scene {
        std::vector<std::string> names;
    };
    explicit ListLoader(fb::Engine& engine) : engine_(engine) {}

    std::unique_ptr<fb::ProjectSettings> ReadProject() override {
        auto settings = std::make_unique<fb::ProjectSettings>();
        // Differs from the engine's own 0.02, so a test can see that the loader's settings were
        // taken.
        settings->fixedStep = 0.05f;
        return settings;
    }
    // "Unreadable" does exist by this answer and fails only in ReadScene, which keeps a missing
    // scene and a refused one apart.
    bool SceneExists(std::string_view name) const override { return name != "Missing"; }
    std::string SceneName(std::string_view name) const override { return "list:" + std::string(name); }
    // A null result with the error filled in is a refusal. Any other name gives two objects: "One"
    // becomes "OneA" and "OneB".
    std::unique_ptr<Scene> ReadScene(std::string_view name, std::string& error) override {
        if (name == "Unreadable") {
            error = "Unreadable: not a list";
            return nullptr;
        }
        auto scene = std::make_unique<ListScene>();
        scene->names = {std::string(name) + "A", std::string(name) + "B"};
        return scene;
    }
    // The cast holds because the scenes passed in come from ReadScene of this same loader. "Half"
    // is refused only after HalfA and HalfB have both been made and listed, so the caller has real
    // objects to discard.
    Built BuildScene(const Scene& scene) override {
        Built built;
        for (const auto& name : static_cast<const ListScene&>(scene).names) {
            built.objects.push_back(engine_.NewObject(name, nullptr));
            if (name == "HalfB") {
                built.refused = true;
                built.error = "Half: B refused";
                break;
            }
        }
        return built;
    }
    // The root is listed among the objects too, not only named as the root.
    Built BuildTemplate(const fb::TemplateRef& templ, fb::GameObject* parent) override {
        Built built;
        built.root = engine_.NewObject(templ.name, parent);
        built.objects.push_back(built.root);
        return built;
    }

private:
    fb::Engine& engine_;
};

class EngineAloneTest : public QuietLogTest {
protected:
    TempDir dir;
};

TEST_F(EngineAloneTest, WithoutALoaderTheContentFolderIsNotRead) {
    dir.Write("content/project.json", R"({"fixedStep": 0.05, "layers": ["Default", "Terrain"]})");
    dir.Write("content/scenes/S.json", R"({"objects": [{"name": "A"}]})");
    fb::EngineConfig config;
    config.contentDir = dir / "content";
    fb::Engine engine(config);

    EXPECT_EQ(engine.Loader(), nullptr);
    // 0.02 is the built-in step; 0.05 would mean that project.json had been read.
    EXPECT_FLOAT_EQ(engine.Time().fixedDeltaTime, 0.02f);
    EXPECT_EQ(engine.LayerIndex("Terrain"), -1);
    EXPECT_FALSE(engine.SceneExists("S"));
    EXPECT_FALSE(engine.LoadSceneNow("S"));
    EXPECT_FALSE(engine.QuitRequested());
    EXPECT_EQ(engine.Instantiate(fb::TemplateRef{"Crate"}), nullptr);
    // The failed template is what sets the code: after the failed scene load above, no quit had
    // been requested.
    EXPECT_EQ(engine.ExitCode(), 2);
    auto log = fb::Log::TakeCaptured();
    // One line each for the failed load and the failed template. Asking for an unknown layer or
    // scene logs nothing.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("no scene named \"S\""), std::string::npos);
    EXPECT_NE(log[1].find("Crate"), std::string::npos);
}

TEST_F(EngineAloneTest, TheEngineKeepsOrDiscardsWhatTheLoaderReadsAndBuilds) {
    fb::EngineConfig config;
    // The loader needs the engine to make objects in, so the config holds a function that receives
    // the engine, not a finished loader.
    config.loader = [](fb::Engine& e) { return std::make_unique<ListLoader>(e); };
    fb::Engine engine(config);
    EXPECT_FLOAT_EQ(engine.Time().fixedDeltaTime, 0.05f);

    ASSERT_TRUE(engine.LoadSceneNow("One"));
    EXPECT_EQ(engine.SceneName(), "list:One");
    ASSERT_NE(engine.Find("OneB"), nullptr);
    EXPECT_TRUE(engine.Find("OneB")->ActiveInHierarchy());

    // Missing: logged, the scene stays, the game goes on.
    EXPECT_FALSE(engine.LoadSceneNow("Missing"));
    EXPECT_FALSE(engine.QuitRequested());
    // Refused on reading: the old scene is still there, the game leaves with 2.
    EXPECT_FALSE(engine.LoadSceneNow("Unreadable"));
    // The exit code is only recorded. The engine keeps working, and the rest of the test relies on
    // that.
    EXPECT_EQ(engine.ExitCode(), 2);
    EXPECT_EQ(engine.SceneName(), "list:One");
    EXPECT_NE(engine.Find("OneA"), nullptr);
    // Refused while building: the old scene is gone and nothing half-built remains.
    EXPECT_FALSE(engine.LoadSceneNow("Half"));
    // Covers both sets: OneA and OneB of the old scene, and HalfA and HalfB, which the loader had
    // already made.
    EXPECT_TRUE(engine.Objects().empty());

    // Objects can still be made with no scene left and an exit code set.
    fb::GameObject* parent = engine.CreateObject("Parent");
    fb::GameObject* made = engine.Instantiate(fb::TemplateRef{"Crate"}, {3, 4, 0}, 90, parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), parent);
    EXPECT_FLOAT_EQ(made->Position().x, 3);
    EXPECT_FLOAT_EQ(made->Position().y, 4);
    EXPECT_TRUE(made->ActiveInHierarchy());

    auto log = fb::Log::TakeCaptured();
    // Only the three failed loads logged, in order: Missing, Unreadable, Half.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find("Unreadable: not a list"), std::string::npos);
    EXPECT_NE(log[2].find("Half: B refused"), std::string::npos);
}

}  // namespace
}  // namespace fbtest
