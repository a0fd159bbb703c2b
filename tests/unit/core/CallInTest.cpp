// The order of the engine's call-ins over frames, scenes and activation changes.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/core/CoreTestSupport.h"

using nlohmann::json;
using ::testing::ElementsAre;

namespace fbtest {
namespace {

// Describes one scene object with a single Recorder whose label is the object's name, so a trace
// entry such as "B:Step" tells which object was called. Children are nested objects of the same
// form.
json Obj(const std::string& name, json children = json::array(), bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components", json::array({{{"type", "Recorder"}, {"label", name}}})},
            {"children", children}};
}

TEST_F(EngineTest, SceneObjectsAreAllCreatedBeforeAnyStartsAndFramesFollowTheOrder) {
    WriteScene("S", json::array({Obj("A"), Obj("B", json::array({Obj("C")}))}));
    StartEngine().LoadSceneNow("S");
    // Loading runs Create and Enabled in pairs, object by object and depth first, so C follows its
    // parent B. Start does not appear before the first frame.
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Create", "A:Enabled", "B:Create", "B:Enabled", "C:Create", "C:Enabled"));

    Frames(1);  // 1/60 s owes no physics step yet
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Start", "B:Start", "C:Start", "A:Update", "B:Update", "C:Update",
                                         "A:AfterUpdate", "B:AfterUpdate", "C:AfterUpdate"));
    // Two frames make 0.033 s, enough for one 0.02 s step with 0.013 s left over. Steps run before
    // the updates of the same frame.
    Frames(1);
    EXPECT_THAT(TakeTrace(), ElementsAre("A:Step", "B:Step", "C:Step", "A:Update", "B:Update", "C:Update",
                                         "A:AfterUpdate", "B:AfterUpdate", "C:AfterUpdate"));
}

TEST_F(EngineTest, InactiveObjectsGetNoCallInsUntilActivatedAndStartOnlyOnce) {
    // Kid is active by its own flag but inherits the inactivity of P, so neither gets even a
    // Create on loading.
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
    // Three frames passed while P was inactive, yet one step runs here: the clock went on without
    // P, and missed steps are not made up. Start still comes ahead of that first step.
    EXPECT_THAT(TakeTrace(), ElementsAre("P:Start", "Kid:Start", "P:Step", "Kid:Step", "P:Update", "Kid:Update",
                                         "P:AfterUpdate", "Kid:AfterUpdate"));

    p->SetActive(false);
    p->SetActive(true);
    Frames(1);
    auto trace = TakeTrace();
    // The frame's own entries follow these four, so just the front of the trace is compared.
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
    // Two frames ran, yet the one entry is the Disabled from the switch itself.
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
    // At 60 frames a second 0.05 s is exactly three frames and 0.1 s exactly six, where rounding
    // could tip either way. The checks therefore stand after two, four and seven frames.
    a->Invoke("Ping", 0.1f);
    b->Invoke("Ping", 0.05f);
    // Made inactive after its call was queued: the delayed call must outlive the deactivation.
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
    // Gives the index of the first match. A missing entry gives the trace's length, so an absent
    // B:Ping fails the second comparison instead of passing unseen.
    auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
    EXPECT_LT(at("B:Update"), at("B:Ping"));
    EXPECT_LT(at("B:Ping"), at("B:AfterUpdate"));
}

TEST_F(EngineTest, DelayedCallToDestroyedOrUnknownTargetNeverRuns) {
    WriteScene("S", json::array({Obj("A")}));
    StartEngine().LoadSceneNow("S");
    auto* a = engine->Find("A")->GetComponent<Recorder>();
    // Due in the second frame, at 0.033 s, but the object is destroyed at the end of the first, so
    // the call loses its target before its time.
    a->Invoke("Ping", 0.02f);
    a->Invoke("NoSuchOperation", 0.0f);
    EXPECT_TRUE(a->IsInvoking("Ping"));
    // A name that the type has not registered as an operation is logged and not queued.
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
    // AddComponent ran Create and Enabled before the label was set, so those entries have an empty
    // label. They are dropped here to leave the next frame's trace by itself.
    TakeTrace();
    Frames(1);
    auto trace = TakeTrace();
    ASSERT_FALSE(trace.empty());
    // A had its Start in the earlier frame, so the newcomer's Start leads this one, ahead of steps
    // and updates.
    EXPECT_EQ(trace[0], "X:Start");
}

// Loads `next` at once from its first update, as a scene change outside the frame's queue would.
class SceneSwitcher : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        // Built once, on first use. Registering "next" as a field lets the scene JSON below set
        // it.
        static const fb::TypeInfo type =
            fb::TypeInfo::Define<SceneSwitcher>("SceneSwitcher").Field("next", &SceneSwitcher::next);
        return type;
    }
    std::string next;

protected:
    void OnUpdate() override {
        if (next.empty()) return;
        // Emptied before the load, for two reasons: a surviving switcher would otherwise load
        // again in its next update, and the load may free this object, so no member may be touched
        // after it.
        std::string scene = std::exchange(next, "");
        GetEngine().LoadSceneNow(scene);
    }
};

// The frame's calls go on after a call that freed the scene: the freed objects get no more,
// an object kept across scenes gets the rest of its own, the new scene starts next frame.
TEST_F(EngineTest, ASceneLoadedAtOnceInAnUpdateEndsTheOldScenesCallsThatFrame) {
    // One round of the test: whether Mover is kept across the change, and which entries must
    // follow the load within the same frame.
    struct Case {
        bool moverSurvives;
        std::vector<std::string> afterTheLoad;
    };
    const Case cases[] = {
        {false, {}},
        {true, {"Mover:Update", "Mover:AfterUpdate"}},
    };
    // The loader makes components by type name, so the class must be registered before the scene
    // that names it is loaded.
    fb::TypeRegistry::Global().Add<SceneSwitcher>();
    WriteScene("Next", json::array({Obj("C")}));
    for (const Case& c : cases) {
        json mover = Obj("Mover");
        // Put in front of the Recorder, so the switch happens before Mover's own Recorder is
        // updated. Whether "Mover:Update" still follows then shows if the rest of the object's
        // components were called.
        mover["components"].insert(mover["components"].begin(), json{{"type", "SceneSwitcher"}, {"next", "Next"}});
        // A stands before the mover and has its update by the time of the load; B stands after it
        // and must get none.
        WriteScene("S", json::array({Obj("A"), mover, Obj("B")}));
        StartEngine().LoadSceneNow("S");
        if (c.moverSurvives) engine->SurviveSceneChanges(engine->Find("Mover"));
        TakeTrace();
        Frames(1);
        std::vector<std::string> trace = TakeTrace();
        // C:Enabled is the last entry of the load itself, so whatever comes after it belongs to
        // the rest of the frame. The iterator points into this trace and must be used before the
        // trace is replaced below.
        auto created = std::find(trace.begin(), trace.end(), "C:Enabled");
        ASSERT_NE(created, trace.end()) << "survives " << c.moverSurvives;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "A:Update"), 1);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "B:Update"), 0);
        EXPECT_EQ(std::vector<std::string>(created + 1, trace.end()), c.afterTheLoad) << "survives " << c.moverSurvives;
        Frames(1);
        trace = TakeTrace();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "C:Update"), 1);
        // The kept Mover is updated once more and does not switch again, since its next scene name
        // was emptied.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "Mover:Update"), c.moverSurvives ? 1 : 0);
        // Ends this engine before the next round. The assignment in StartEngine builds the new
        // engine first and frees the old one after, so without this two would live at once.
        engine.reset();
    }
}

// Which call-ins a class has decides which components the frame visits: a class is asked
// only for the ones it (or a base on the way) declares; what cannot be seen counts as declared.
class OnlyUpdates : public fb::Component {
protected:
    void OnUpdate() override {}
};
// Declares nothing itself: the flag has to come from the base class.
class UpdatesThroughItsBase : public OnlyUpdates {};
class HidesItsStep : public fb::Component {
private:
    // Private on purpose: a call-in that outside code cannot name must still be counted, while the
    // update flag stays false.
    void OnStep() override {}
};
// Declares no call-in, yet all three flags are expected to be true. Nothing can derive from a
// final class to look at its protected members, so they count as declared, and the price is a few
// empty visits.
class Sealed final : public fb::Component {};
// These are checked while compiling, so a wrong flag stops the build. The bare component class is
// the baseline with all three flags false.
static_assert(!fb::CallInsOf<fb::Component>::step && !fb::CallInsOf<fb::Component>::update &&
              !fb::CallInsOf<fb::Component>::afterUpdate);
static_assert(fb::CallInsOf<OnlyUpdates>::update && !fb::CallInsOf<OnlyUpdates>::step &&
              !fb::CallInsOf<OnlyUpdates>::afterUpdate);
static_assert(fb::CallInsOf<UpdatesThroughItsBase>::update && !fb::CallInsOf<UpdatesThroughItsBase>::afterUpdate);
static_assert(fb::CallInsOf<HidesItsStep>::step && !fb::CallInsOf<HidesItsStep>::update);
static_assert(fb::CallInsOf<Sealed>::step && fb::CallInsOf<Sealed>::update && fb::CallInsOf<Sealed>::afterUpdate);
static_assert(fb::CallInsOf<Recorder>::step && fb::CallInsOf<Recorder>::update && fb::CallInsOf<Recorder>::afterUpdate);

// Objects and components made, enabled and destroyed between and during frames: each
// frame's calls are those of a walk over every object and component in order.
TEST_F(EngineTest, FramesCallEveryLiveComponentInOrderWhateverChangesBetweenAndDuring) {
    WriteScene("S", json::array({Obj("A"), Obj("B", json::array({Obj("B1")})), Obj("C")}));
    StartEngine().LoadSceneNow("S");
    Frames(1);
    TakeTrace();
    fb::GameObject* a = engine->Find("A");
    fb::GameObject* c = engine->Find("C");
    // Added later to an early object: its calls come before B's.
    auto* late = a->AddComponent<Recorder>();
    late->label = "A2";
    fb::GameObject* d = engine->CreateObject("D");
    d->AddComponent<Recorder>()->label = "D";
    TakeTrace();  // their creation, unnamed yet
    Frames(1);
    // The two newcomers are the only ones still to be started, so both Starts come first. After
    // that A2 takes its place behind A, by object order and not by the time it was added.
    EXPECT_THAT(TakeTrace(), ElementsAre("A2:Start", "D:Start", "A:Step", "A2:Step", "B:Step", "B1:Step", "C:Step",
                                         "D:Step", "A:Update", "A2:Update", "B:Update", "B1:Update", "C:Update",
                                         "D:Update", "A:AfterUpdate", "A2:AfterUpdate", "B:AfterUpdate",
                                         "B1:AfterUpdate", "C:AfterUpdate", "D:AfterUpdate"));
    // Destruction is deferred but the calls stop at once: A2 gets no step or update in the next
    // frame, and its Disabled and Destroyed close that frame's trace. Deactivating B and disabling
    // C, in contrast, leave their entries at the front.
    engine->Destroy(late);
    engine->FindAny("B")->SetActive(false);
    c->GetComponent<Recorder>()->SetEnabled(false);
    Frames(1);
    EXPECT_THAT(TakeTrace(), ElementsAre("B:Disabled", "B1:Disabled", "C:Disabled", "A:Step", "D:Step", "A:Update",
                                         "D:Update", "A:AfterUpdate", "D:AfterUpdate", "A2:Disabled",
                                         "A2:Destroyed"));
    c->GetComponent<Recorder>()->SetEnabled(true);
    engine->Destroy(d);
    Frames(1);
    // C is enabled again without a second Start, and B with its child stays silent because B is
    // still inactive.
    EXPECT_THAT(TakeTrace(), ElementsAre("C:Enabled", "A:Step", "C:Step", "A:Update", "C:Update", "A:AfterUpdate",
                                         "C:AfterUpdate", "D:Disabled", "D:Destroyed"));
}

// Runs `once` in its next update.
class Hook : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<Hook>("Hook");
        return type;
    }
    std::function<void()> once;

protected:
    void OnUpdate() override {
        // Takes the function out of the member before calling it, so it runs once, and the
        // function may set a new one for a later update.
        if (auto f = std::exchange(once, nullptr)) f();
    }
};

TEST_F(EngineTest, ChangesMadeByAnUpdateReachTheRestOfThatPassAsInAWalkByIndex) {
    for (bool addsThings : {false, true}) {
        WriteScene("S", json::array({Obj("A"), Obj("H"), Obj("B"), Obj("C")}));
        StartEngine().LoadSceneNow("S");
        // Added behind H's Recorder, so "H:Update" is already in the trace when the changes are
        // made.
        Hook* hook = engine->Find("H")->AddComponent<Hook>();
        Frames(1);
        Recorder* c = engine->Find("C")->GetComponent<Recorder>();
        // Disabled after its Start and before the traced frame, so C has no step there and can
        // join halfway through the updates.
        c->SetEnabled(false);
        TakeTrace();
        hook->once = [&] {
            c->SetEnabled(true);  // started before: called later in this very pass
            engine->Find("A")->GetComponent<Recorder>()->SetEnabled(false);  // already called
            if (!addsThings) return;
            engine->Find("B")->AddComponent<Recorder>()->label = "B2";  // not started: next frame
            engine->CreateObject("E")->AddComponent<Recorder>()->label = "E";
            engine->Destroy(engine->Find("B"));
        };
        Frames(1);
        // C has no step because it is enabled during the updates, which come later. A was updated
        // before being disabled, so what it loses is its AfterUpdate.
        std::vector<std::string> expected = {"A:Step", "H:Step", "B:Step", "A:Update", "H:Update", "C:Enabled", "A:Disabled"};
        // The unnamed entries are the new parts of B and E, which get Create and Enabled before
        // their labels are set.
        if (addsThings) expected.insert(expected.end(), {":Create", ":Enabled", ":Create", ":Enabled"});
        if (!addsThings) expected.insert(expected.end(), {"B:Update"});
        expected.insert(expected.end(), {"C:Update", "H:AfterUpdate"});
        if (!addsThings) expected.insert(expected.end(), {"B:AfterUpdate"});
        expected.insert(expected.end(), {"C:AfterUpdate"});
        // The destroyed B gets no update in this pass. At the end of the frame both its parts are
        // disabled before either is destroyed.
        if (addsThings) expected.insert(expected.end(), {"B:Disabled", "B2:Disabled", "B:Destroyed", "B2:Destroyed"});
        EXPECT_EQ(TakeTrace(), expected) << "adds things " << addsThings;
        // As above, the old engine goes before StartEngine builds another.
        engine.reset();
    }
}

}  // namespace
}  // namespace fbtest
