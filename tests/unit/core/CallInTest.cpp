// The order of the engine's call-ins over frames, scenes and activation changes.

#include <string>
#include <utility>
#include <vector>

#include "tests/unit/core/CoreTestSupport.h"

using nlohmann::json;
using ::testing::ElementsAre;

namespace fbtest {
namespace {

json Obj(const std::string& name, json children = json::array(), bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components", json::array({{{"type", "Recorder"}, {"label", name}}})},
            {"children", children}};
}

TEST_F(EngineTest, SceneObjectsAreAllCreatedBeforeAnyStartsAndFramesFollowTheOrder) {
    WriteScene("S", json::array({Obj("A"), Obj("B", json::array({Obj("C")}))}));
    StartEngine().LoadSceneNow("S");
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Create", "A:Enabled", "B:Create", "B:Enabled", "C:Create", "C:Enabled"));

    Frames(1);  // 1/60 s owes no physics step yet
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Start", "B:Start", "C:Start", "A:Update", "B:Update", "C:Update",
                                         "A:AfterUpdate", "B:AfterUpdate", "C:AfterUpdate"));
    Frames(1);
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Step", "B:Step", "C:Step", "A:Update", "B:Update", "C:Update",
                                         "A:AfterUpdate", "B:AfterUpdate", "C:AfterUpdate"));
}

TEST_F(EngineTest, InactiveObjectsGetNoCallInsUntilActivatedAndStartOnlyOnce) {
    WriteScene("S", json::array({Obj("P", json::array({Obj("Kid")}), false)}));
    StartEngine().LoadSceneNow("S");
    Frames(3);
    EXPECT_TRUE(TakeTrace().empty());

    fb::GameObject* p = engine->FindAny("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(engine->Find("P"), nullptr);  // Find sees active objects only
    p->SetActive(true);
    EXPECT_THAT(TakeTrace(), ElementsAre("P:Create", "P:Enabled", "Kid:Create", "Kid:Enabled"));
    Frames(1);
    EXPECT_THAT(TakeTrace(), ElementsAre("P:Start", "Kid:Start", "P:Step", "Kid:Step", "P:Update", "Kid:Update",
                                         "P:AfterUpdate", "Kid:AfterUpdate"));

    p->SetActive(false);
    p->SetActive(true);
    Frames(1);
    auto trace = TakeTrace();
    EXPECT_THAT(std::vector<std::string>(trace.begin(), trace.begin() + 4),
                ElementsAre("P:Disabled", "Kid:Disabled", "P:Enabled", "Kid:Enabled"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "P:Start"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "P:Create"), 0);
}

TEST_F(EngineTest, DisabledComponentSkipsFramesButItsObjectStaysActive) {
    WriteScene("S", json::array({Obj("A")}));
    StartEngine().LoadSceneNow("S");
    Frames(1);
    TakeTrace();
    auto* rec = engine->Find("A")->GetComponent<Recorder>();
    rec->SetEnabled(false);
    Frames(2);
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Disabled"));
    EXPECT_TRUE(engine->Find("A")->ActiveInHierarchy());
    EXPECT_FALSE(rec->IsActiveAndEnabled());
}

TEST_F(EngineTest, DelayedCallsRunByNameInTheDelayedPhaseEvenOnInactiveObjects) {
    WriteScene("S", json::array({Obj("A"), Obj("B")}));
    StartEngine().LoadSceneNow("S");
    Frames(1);
    auto* a = engine->Find("A")->GetComponent<Recorder>();
    auto* b = engine->Find("B")->GetComponent<Recorder>();
    a->Invoke("Ping", 0.1f);
    b->Invoke("Ping", 0.05f);
    a->Object().SetActive(false);
    TakeTrace();
    Frames(2);  // 0.033 s: nothing due
    EXPECT_EQ(a->_pings + b->_pings, 0);
    Frames(2);  // 0.067 s: B due
    EXPECT_EQ(b->_pings, 1);
    EXPECT_EQ(a->_pings, 0);
    Frames(3);  // 0.117 s: A due although inactive
    EXPECT_EQ(a->_pings, 1);
    EXPECT_EQ(b->_pings, 1);

    // Due calls run after the frame's updates and before the after-update call-ins.
    b->Invoke("Ping", 0);
    TakeTrace();
    Frames(1);
    auto trace = TakeTrace();
    auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
    EXPECT_LT(at("B:Update"), at("B:Ping"));
    EXPECT_LT(at("B:Ping"), at("B:AfterUpdate"));
}

TEST_F(EngineTest, DelayedCallToDestroyedOrUnknownTargetNeverRuns) {
    WriteScene("S", json::array({Obj("A")}));
    StartEngine().LoadSceneNow("S");
    auto* a = engine->Find("A")->GetComponent<Recorder>();
    a->Invoke("Ping", 0.02f);
    a->Invoke("NoSuchOperation", 0.0f);
    EXPECT_TRUE(a->IsInvoking("Ping"));
    EXPECT_FALSE(a->IsInvoking("NoSuchOperation"));
    engine->Destroy(&a->Object());
    Frames(5);
    EXPECT_EQ(std::count(Recorder::Trace().begin(), Recorder::Trace().end(), "A:Ping"), 0);
    auto log = fb::Log::TakeCaptured();
    EXPECT_THAT(log, ::testing::Contains(::testing::HasSubstr("NoSuchOperation")));
}

TEST_F(EngineTest, ObjectsCreatedDuringStartUpStartInTheSamePass) {
    WriteScene("S", json::array({Obj("A")}));
    StartEngine().LoadSceneNow("S");
    TakeTrace();
    // A component added while others start is started before the frame's updates.
    engine->Frame(1.0 / 60.0);
    fb::GameObject* extra = engine->CreateObject("Extra");
    auto* rec = extra->AddComponent<Recorder>();
    rec->label = "X";
    TakeTrace();
    Frames(1);
    auto trace = TakeTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0], "X:Start");
}

// Loads `next` at once from its first update, as a scene change outside the frame's queue would.
class SceneSwitcher : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type =
            fb::TypeInfo::Define<SceneSwitcher>("SceneSwitcher").Field("next", &SceneSwitcher::next);
        return type;
    }
    std::string next;

protected:
    void OnUpdate() override {
        if (next.empty()) return;
        std::string scene = std::exchange(next, "");
        GetEngine().LoadSceneNow(scene);
    }
};

// The frame's calls go on after a call that freed the scene: the freed objects get no more,
// an object kept across scenes gets the rest of its own, the new scene starts next frame.
TEST_F(EngineTest, ASceneLoadedAtOnceInAnUpdateEndsTheOldScenesCallsThatFrame) {
    struct Case {
        bool moverSurvives;
        std::vector<std::string> afterTheLoad;
    };
    const Case cases[] = {
        {false, {}},
        {true, {"Mover:Update", "Mover:AfterUpdate"}},
    };
    fb::TypeRegistry::Global().Add<SceneSwitcher>();
    WriteScene("Next", json::array({Obj("C")}));
    for (const Case& c : cases) {
        json mover = Obj("Mover");
        mover["components"].insert(mover["components"].begin(), json{{"type", "SceneSwitcher"}, {"next", "Next"}});
        WriteScene("S", json::array({Obj("A"), mover, Obj("B")}));
        StartEngine().LoadSceneNow("S");
        if (c.moverSurvives) engine->SurviveSceneChanges(engine->Find("Mover"));
        TakeTrace();
        Frames(1);
        std::vector<std::string> trace = TakeTrace();
        auto created = std::find(trace.begin(), trace.end(), "C:Enabled");
        ASSERT_NE(created, trace.end()) << "survives " << c.moverSurvives;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "A:Update"), 1);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "B:Update"), 0);
        EXPECT_EQ(std::vector<std::string>(created + 1, trace.end()), c.afterTheLoad) << "survives " << c.moverSurvives;
        Frames(1);
        trace = TakeTrace();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "C:Update"), 1);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "Mover:Update"), c.moverSurvives ? 1 : 0);
        engine.reset();
    }
}

}  // namespace
}  // namespace fbtest
