// Scene and template files: fields by type, references, template overrides, the
// state dump, and the refusal of files that do not fit.

#include "platform/data/StateDump.h"
#include "platform/data/TemplateLibrary.h"
#include "tests/unit/core/CoreTestSupport.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/data/ObjectBuilder.h"

using nlohmann::json;

namespace fbtest {
namespace {

// Writes small scene and template JSON files, loads them through the engine of the EngineTest
// fixture, and checks either the objects that were built or the one message that explains a
// refusal. Each test writes its files before StartEngine, then loads a scene, instantiates a
// template or runs the loader's check. How hard a failure hits depends on where it happens: a
// refused scene asks the engine to quit, a template refused in play only gives null and a log
// line, and a scene that does not exist only gives false. The captured log is shared by the loads
// of a test, so its exact size also proves that the successful loads logged nothing.
TEST_F(EngineTest, FieldsOfEveryKindLoadFromTheSceneAndShowInTheDump) {
    WriteTemplate("Spark", {{"name", "Spark"}});
    // A brace list whose entries are all pairs starting with a string becomes a JSON object in
    // nlohmann::json, and other lists become arrays. json::array keeps the outer list an array
    // whatever its entries look like. Inner writes its kind as a number while Holder writes a
    // name, so this load needs both spellings to be accepted.
    WriteScene("S", json::array({
                        {{"name", "Target"}, {"position", {1, 2}}},
                        {{"name", "Holder"},
                         {"layer", "TerrainLayer"},
                         {"components",
                          {{{"type", "Recorder"},
                            {"label", "h"},
                            {"count", 7},
                            {"speed", 2.5},
                            {"flag", true},
                            {"kind", "Fancy"},
                            {"offset", {1, 2}},
                            {"target", {{"object", "Target"}}},
                            {"peer", {{"object", "Holder/Inner"}}},
                            {"prefab", {{"template", "Spark"}}},
                            {"zones", {{{"center", {0, 1}}, {"extents", {2, 3}}}}}}}},
                         {"children",
                          {{{"name", "Inner"}, {"components", {{{"type", "Recorder"}, {"kind", 7}, {"enabled", false}}}}}}}},
                    }));
    StartEngine().LoadSceneNow("S");
    auto* h = engine->Find("Holder")->GetComponent<Recorder>();
    EXPECT_EQ(h->count, 7);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->kind, Recorder::Kind::Fancy);
    // The file gives two numbers, and the missing z becomes 0.
    EXPECT_EQ(h->offset, (fb::Vec3{1, 2, 0}));
    EXPECT_EQ(h->target.get(), engine->Find("Target"));
    // The file names an object, but peer holds a component, so the loader finds the object at the
    // path and then takes its Recorder. Inner is listed after the component that refers to it, so
    // references can only be resolved once the objects of the scene exist.
    EXPECT_EQ(h->peer.get(), engine->FindPath("Holder/Inner")->GetComponent<Recorder>());
    EXPECT_EQ(h->prefab.name, "Spark");
    ASSERT_EQ(h->zones.size(), 1u);
    EXPECT_EQ(h->zones[0].extents, (fb::Vec2{2, 3}));
    EXPECT_EQ(engine->Find("Holder")->Layer(), 1);
    EXPECT_FALSE(h->peer->Enabled());

    json dump = fb::DumpState(*engine);
    EXPECT_EQ(dump["scene"], "S");
    // The dump is a flat list in which a parent comes before its child: Target is 0, Holder is 1
    // and Holder/Inner is 2. Nesting shows only in the path, and the indexes below rely on this
    // order.
    ASSERT_EQ(dump["objects"].size(), 3u);
    const json& holder = dump["objects"][1];
    EXPECT_EQ(holder["path"], "Holder");
    EXPECT_EQ(holder["active"], true);
    const json& fields = holder["components"][0]["fields"];
    EXPECT_EQ(holder["components"][0]["type"], "Recorder");
    EXPECT_EQ(fields["count"], 7);
    EXPECT_EQ(fields["kind"], "Fancy");
    EXPECT_EQ(fields["target"], "Target");
    // A reference to a component is dumped as the path of the object that carries it, so peer and
    // target look alike here. A template reference is dumped as the template's name.
    EXPECT_EQ(fields["peer"], "Holder/Inner");
    EXPECT_EQ(fields["prefab"], "Spark");
    EXPECT_EQ(fields["_pings"], 0);  // private fields are dumped too
    EXPECT_EQ(dump["objects"][2]["path"], "Holder/Inner");
    EXPECT_EQ(dump["objects"][2]["components"][0]["enabled"], false);
    EXPECT_EQ(dump["objects"][0]["components"].size(), 0u);
    EXPECT_EQ(dump["objects"][0]["position"], json({1.0, 2.0, 0.0}));
}

TEST_F(EngineTest, TemplateInstancesTakeOverridesAndKeepInternalReferences) {
    // The target "Lid" is a path inside the template, not in the scene. It has to be resolved anew
    // for each instance, or all crates would share one lid.
    WriteTemplate("Crate", {{"name", "Crate"},
                            {"components", {{{"type", "Recorder"}, {"label", "crate"}, {"count", 1},
                                             {"target", {{"object", "Lid"}}}}}},
                            {"children", {{{"name", "Lid"}, {"position", {0, 1}}}}}});
    // The second instance uses each way to differ from the template. Its first Recorder entry
    // merges into the template's Recorder, the second finds none left to merge with and is added,
    // children are appended, and overrides reach an existing child by its path. The first instance
    // changes only its position, so it shows that nothing leaks from one instance to the other.
    WriteScene("S", json::array({
                        {{"template", "Crate"}, {"position", {5, 0}}},
                        {{"template", "Crate"},
                         {"name", "Stone"},
                         {"position", {9, 0}},
                         {"components", {{{"type", "Recorder"}, {"count", 2}}, {{"type", "Recorder"}, {"label", "extra"}}}},
                         {"children", {{{"name", "Moss"}}}},
                         {"overrides", {{"Lid", {{"active", false}, {"position", {0, 2}}}}}}},
                    }));
    StartEngine().LoadSceneNow("S");
    fb::GameObject* plain = engine->Find("Crate");
    fb::GameObject* stone = engine->Find("Stone");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(stone, nullptr);
    auto plainRecs = plain->GetComponents<Recorder>();
    auto stoneRecs = stone->GetComponents<Recorder>();
    ASSERT_EQ(plainRecs.size(), 1u);
    ASSERT_EQ(stoneRecs.size(), 2u);
    EXPECT_EQ(plainRecs[0]->count, 1);
    EXPECT_EQ(stoneRecs[0]->count, 2);           // overridden field
    EXPECT_EQ(stoneRecs[0]->label, "crate");     // others keep the template's value
    EXPECT_EQ(stoneRecs[1]->label, "extra");     // a second entry adds a component
    EXPECT_EQ(plainRecs[0]->target.get(), plain->FindChild("Lid"));  // each instance its own Lid
    EXPECT_EQ(stoneRecs[0]->target.get(), stone->FindChild("Lid"));
    EXPECT_FALSE(stone->FindChild("Lid")->ActiveSelf());
    EXPECT_FLOAT_EQ(stone->FindChild("Lid")->Position().y, 2);
    EXPECT_NE(stone->FindChild("Moss"), nullptr);

    // The same template made in code, at a place.
    fb::GameObject* made = engine->Instantiate({"Crate"}, {3, 4, 0}, 45);
    // Instantiating from code must give the same internal wiring as a scene does: the copy gets
    // the given place and rotation, and its target is its own Lid rather than that of Crate or
    // Stone.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Position(), (fb::Vec3{3, 4, 0}));
    EXPECT_FLOAT_EQ(made->Rotation(), 45);
    EXPECT_EQ(made->GetComponent<Recorder>()->target.get(), made->FindChild("Lid"));
    // Being enabled is the last thing traced when Instantiate returns, under the label from the
    // template, so the caller gets an object that is already running.
    EXPECT_EQ(made->GetComponent<Recorder>()->Trace().back(), "crate:Enabled");
}

// One row of the refusal table: objects becomes the scene's "objects" array, and what only labels
// a failed expectation.
struct BadScene {
    const char* what;
    json objects;
    // Matched as a substring, so a row may start with the file name or only with the path inside
    // the file.
    const char* expected;  // the message after "FILE: "
};

class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, IsRefusedWithFilePathAndReason) {
    WriteTemplate("Good", {{"name", "Good"}});
    // Both templates are written for every row, though few rows use them. The log must still hold
    // exactly one line, so a broken template that the scene does not use is not reported by
    // loading it.
    WriteTemplate("Broken", {{"name", "Broken"}, {"components", {{{"type", "Recorder"}, {"count", "many"}}}}});
    WriteScene("Bad", GetParam().objects);
    StartEngine();
    EXPECT_FALSE(engine->LoadSceneNow("Bad"));
    // The refusal goes beyond the return value: the engine is also asked to quit, with exit code
    // 2.
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_EQ(engine->ExitCode(), 2);
    auto log = fb::Log::TakeCaptured();
    // Loading stops at the first problem and reports it once; a follow-up message for the same
    // fault would fail here.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr(GetParam().expected)) << GetParam().what;
    EXPECT_TRUE(engine->Objects().empty()) << "nothing of a refused scene stays";
}

const std::string kScene = "scenes/Bad.json: ";

// Each row breaks one thing, and the expected path counts from the root of the file that holds the
// fault. A bad count in the first component of the first object is at
// /objects/0/components/0/count. For the "bad template" row the fault lies in the template's own
// file, so the path starts again there as /components/0/count, without the scene's /objects/0.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneTest,
    ::testing::Values(
        BadScene{"unknown component", json::array({{{"name", "A"}, {"components", {{{"type", "Nope"}}}}}}),
                 "scenes/Bad.json: /objects/0/components/0/type: unknown component \"Nope\""},
        BadScene{"unknown field", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"colour", 1}}}}}}),
                 "scenes/Bad.json: /objects/0/components/0/colour: unknown field \"colour\" of Recorder"},
        BadScene{"private field", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"_pings", 1}}}}}}),
                 "/objects/0/components/0/_pings: field \"_pings\" of Recorder is private"},
        BadScene{"wrong type", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"count", 1.5}}}}}}),
                 "/objects/0/components/0/count: expected a whole number, got a number"},
        BadScene{"bad enum name", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"kind", "Huge"}}}}}}),
                 "/objects/0/components/0/kind: 'Huge' is not a Kind"},
        BadScene{"bad vector", json::array({{{"name", "A"}, {"position", {1}}}}),
                 "/objects/0/position: expected [x, y] or [x, y, z]"},
        BadScene{"bad reference", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"target", {{"object", "Ghost"}}}}}}}}),
                 "/objects/0/components/0/target: no object at path 'Ghost'"},
        BadScene{"reference without the component",
                 json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"peer", {{"object", "B"}}}}}}}, {{"name", "B"}}}),
                 "/objects/0/components/0/peer: object 'B' has no Recorder"},
        BadScene{"missing template", json::array({{{"template", "Ghost"}}}),
                 "/objects/0/template: no template named 'Ghost'"},
        BadScene{"missing template in a field",
                 json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"prefab", {{"template", "Ghost"}}}}}}}}),
                 "/objects/0/components/0/prefab: no template named 'Ghost'"},
        BadScene{"bad template", json::array({{{"template", "Broken"}}}),
                 "templates/Broken.json: /components/0/count: expected a whole number, got a string"},
        BadScene{"unknown object key", json::array({{{"name", "A"}, {"colour", "red"}}}),
                 "/objects/0/colour: unknown key \"colour\""},
        BadScene{"object without a name", json::array({{{"position", {0, 0}}}}),
                 "/objects/0: an object needs a \"name\" string"},
        BadScene{"unknown layer", json::array({{{"name", "A"}, {"layer", "Lava"}}}),
                 "/objects/0/layer: expected the name of a layer in project.json"},
        BadScene{"override of a missing child", json::array({{{"template", "Good"}, {"overrides", {{"Nope", json::object()}}}}}),
                 "/objects/0/overrides/Nope: the template has no object at 'Nope'"}));

TEST_F(EngineTest, SceneThatIsNotJsonOrHasNoObjectsIsRefused) {
    // The text ends inside the array, so parsing fails before there is any element to point at,
    // and the reported path is just "/".
    dir.Write("content/scenes/Garbage.json", "{\"objects\": [");
    dir.Write("content/scenes/Empty.json", "{\"things\": []}");
    StartEngine();
    EXPECT_FALSE(engine->LoadSceneNow("Garbage"));
    // The second load runs although the first was refused, so a refusal does not stop the loader
    // from working. Here the unknown key is what gets reported, not the absence of "objects".
    EXPECT_FALSE(engine->LoadSceneNow("Empty"));
    auto log = fb::Log::TakeCaptured();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("Garbage.json: /: not valid JSON"));
    EXPECT_THAT(log[1], ::testing::HasSubstr("Empty.json: /things: unknown key \"things\""));
}

TEST_F(EngineTest, TemplatesThatContainThemselvesAreRefusedWithTheChain) {
    WriteTemplate("Portal", {{"name", "Portal"}, {"children", {{{"template", "Cloud"}}}}});
    WriteTemplate("Cloud", {{"name", "Cloud"}, {"children", {{{"template", "Portal"}}}}});
    // The loop runs through an ordinary child. Inner is not a template, so it lengthens the path
    // to /children/0/children/0 but does not appear in the chain "Self -> Self".
    WriteTemplate("Self", {{"name", "Self"}, {"children", {{{"name", "Inner"}, {"children", {{{"template", "Self"}}}}}}}});
    WriteScene("UsesPortal", json::array({{{"template", "Portal"}}}));
    WriteScene("UsesSelf", json::array({{{"template", "Self"}}}));
    StartEngine();
    // Portal holds Cloud and Cloud holds Portal again. The message blames the place that closes
    // the loop, which is the first child in Cloud.json, although the scene itself names only
    // Portal.
    EXPECT_FALSE(engine->LoadSceneNow("UsesPortal"));
    EXPECT_FALSE(engine->LoadSceneNow("UsesSelf"));
    auto log = fb::Log::TakeCaptured();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("templates/Cloud.json: /children/0: template 'Portal' contains itself: "
                                             "Portal -> Cloud -> Portal"));
    EXPECT_THAT(log[1], ::testing::HasSubstr("templates/Self.json: /children/0/children/0: template 'Self' contains "
                                             "itself: Self -> Self"));
    EXPECT_TRUE(engine->Objects().empty());
}

// A file is at most 64 JSON levels deep; templates inside templates could nest objects without
// bound, so objects themselves stop at 64.
TEST_F(EngineTest, ObjectsNestedTooDeepThroughTemplatesAreRefused) {
    // Writes a row of templates in which each holds the next as its only child. With length 3 and
    // prefix "Deep", Deep0 holds Deep1, Deep1 holds Deep2, and Deep2 has no children.
    auto chain = [&](const std::string& prefix, int length) {
        for (int i = 0; i < length; ++i) {
            json children = json::array();
            // The last template must not name a further one, or the load would fail on a missing
            // template instead of on the depth.
            if (i + 1 < length) children.push_back({{"template", prefix + std::to_string(i + 1)}});
            WriteTemplate(prefix + std::to_string(i), {{"name", "N"}, {"children", children}});
        }
    };
    // One more than the limit: with 64 levels allowed this writes Deep0 to Deep64, 65 objects
    // inside one another. Each file is shallow, so the depth limit on a single file cannot catch
    // it.
    chain("Deep", fb::ObjectBuilder::kMaxNesting + 1);
    // The counterpart that must load, so that the refusal of Deep is known to come from its depth
    // and not from chaining templates as such.
    chain("Fits", 20);
    WriteScene("Deep", json::array({{{"template", "Deep0"}}}));
    WriteScene("Fits", json::array({{{"template", "Fits0"}}}));
    StartEngine();
    EXPECT_TRUE(engine->LoadSceneNow("Fits"));
    EXPECT_FALSE(engine->LoadSceneNow("Deep"));
    auto log = fb::Log::TakeCaptured();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("objects nested deeper than 64 levels (templates included)"));
}

// Whatever passed the start-up check and still fails in play costs its piece, never the game.
TEST_F(EngineTest, ATemplateRefusedInPlayIsLoggedAndLeftOut) {
    WriteTemplate("Broken", {{"name", "Broken"}, {"components", {{{"type", "Recorder"}, {"count", "many"}}}}});
    WriteScene("Empty", json::array());
    StartEngine();
    ASSERT_TRUE(engine->LoadSceneNow("Empty"));
    // The same kind of fault refuses a whole scene when the scene is loaded. Here the game is
    // already running, so the caller gets null and must be ready for it.
    EXPECT_EQ(engine->Instantiate({"Broken"}), nullptr);
    EXPECT_FALSE(engine->QuitRequested());
    auto log = fb::Log::TakeCaptured();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("templates/Broken.json: /components/0/count"));
    EXPECT_THAT(log[0], ::testing::HasSubstr("(the object is left out)"));
}

// The start-up check reads every scene and template; references between objects wait for the real load.
TEST_F(EngineTest, CheckAllFindsEveryBrokenFileButLeavesReferencesToTheLoad) {
    WriteTemplate("Broken", {{"name", "Broken"}, {"position", {1}}});
    WriteTemplate("Good", {{"name", "Good"}, {"components", {{{"type", "Recorder"}, {"target", {{"object", "/Elsewhere"}}}}}}});
    WriteScene("Bad", json::array({{{"name", "A"}, {"colour", "red"}}}));
    // This scene and the template Good point at objects that their own files do not contain. Such
    // an object may exist by the time of the real load, so neither may be listed as a problem.
    WriteScene("NamesAKeptObject", json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"target", {{"object", "Kept"}}}}}}}}));
    dir.Write("content/scenes/Garbage.json", "{\"objects\": [");
    StartEngine();
    std::vector<std::string> problems;
    // The engine hands out its loader by a more general type. static_cast does not check, so this
    // line holds only while the fixture configures a JsonSceneLoader.
    static_cast<fb::JsonSceneLoader*>(engine->Loader())->CheckAll(problems);
    // Five files are doubtful and three are listed. The order is part of the expectation:
    // templates come before scenes, and Bad before Garbage.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_THAT(problems[0], ::testing::HasSubstr("templates/Broken.json: /position"));
    EXPECT_THAT(problems[1], ::testing::HasSubstr("scenes/Bad.json: /objects/0/colour"));
    EXPECT_THAT(problems[2], ::testing::HasSubstr("scenes/Garbage.json: /: not valid JSON"));
    EXPECT_TRUE(engine->Objects().empty()) << "nothing built by the check stays";
    EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(EngineTest, MissingOrUnsafeSceneNamesAreNotScenes) {
    WriteScene("Real", json::array());
    StartEngine();
    EXPECT_TRUE(engine->SceneExists("Real"));
    EXPECT_FALSE(engine->SceneExists("Ghost"));
    // A name that climbs out with ".." is answered like an unknown one, and so is the empty name.
    EXPECT_FALSE(engine->SceneExists("../content/scenes/Real"));
    EXPECT_FALSE(engine->SceneExists(""));
    EXPECT_FALSE(engine->LoadSceneNow("Ghost"));
    // With its ending the name has 305 characters, over the 255 that common file systems allow for
    // one name. The system then answers with an error rather than "not found", and both calls must
    // turn that into false instead of throwing.
    const std::string tooLong = std::string(300, 'x') + ".json";  // longer than a file name can be
    EXPECT_FALSE(engine->SceneExists(tooLong));
    EXPECT_FALSE(engine->LoadSceneNow(tooLong));
    EXPECT_FALSE(engine->QuitRequested());  // a missing scene is the caller's to handle
}

}  // namespace
}  // namespace fbtest
