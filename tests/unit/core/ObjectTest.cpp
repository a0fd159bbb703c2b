// Placement under parents, look-ups, deferred destruction and surviving objects.

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/CachedDynamicCast.h"
#include "tests/unit/core/CoreTestSupport.h"

using nlohmann::json;
using ::testing::ElementsAre;

namespace fbtest {
namespace {

void ExpectNear(fb::Vec3 a, fb::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The parent's z, turn and scale all differ from the defaults, so leaving out any of them, or
// applying the turn and scale on the wrong side, shows in the child's place.
TEST_F(EngineTest, ChildPlacementFollowsParentPositionRotationAndScale) {
    StartEngine();
    fb::GameObject* parent = engine->CreateObject("Parent");
    parent->SetLocalPosition({10, 5, 1});
    parent->SetLocalRotation(90);
    parent->SetLocalScale({2, 2, 1});
    fb::GameObject* child = engine->CreateObject("Child", parent);
    child->SetLocalPosition({1, 0, 0});
    ExpectNear(child->Position(), {10, 7, 1});  // (1,0) scaled by 2, turned a quarter anticlockwise
    EXPECT_FLOAT_EQ(child->Rotation(), 90);

    child->SetPosition({12, 5, 3});
    // The offset from the parent is (2, 0). Turned back by 90 degrees it is (0, -2), and divided
    // by the scale of 2 it is (0, -1); z is 3 - 1 = 2.
    ExpectNear(child->LocalPosition(), {0, -1, 2});
    ExpectNear(child->Position(), {12, 5, 3});

    // Re-parenting keeps the world placement, or the local one when asked.
    child->SetParent(nullptr, true);
    ExpectNear(child->Position(), {12, 5, 3});
    EXPECT_FLOAT_EQ(child->Rotation(), 90);
    // Without a parent the child has to carry the scale of 2 itself to look the same.
    ExpectNear(child->LocalScale(), {2, 2, 1});
    child->SetParent(parent, false);
    // The local numbers stay as they were and are now read relative to the parent, so the object
    // moves in the world.
    ExpectNear(child->LocalPosition(), {12, 5, 3});

    // A mirrored parent mirrors its children (a monster facing right).
    fb::GameObject* m = engine->CreateObject("Mirror");
    m->SetLocalScale({-1, 1, 1});
    fb::GameObject* eye = engine->CreateObject("Eye", m);
    eye->SetLocalPosition({0.5f, 0.2f, 0});
    ExpectNear(eye->Position(), {-0.5f, 0.2f, 0});
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesThenReadEmpty) {
    StartEngine();
    fb::GameObject* parent = engine->CreateObject("Parent");
    fb::GameObject* child = engine->CreateObject("Child", parent);
    auto* rec = child->AddComponent<Recorder>();
    rec->label = "C";
    // Handles are taken before the destruction, since the plain pointers dangle once the frame has
    // ended.
    fb::Ref<fb::GameObject> parentRef = parent->Self();
    fb::Ref<fb::GameObject> childRef = child->Self();
    fb::Ref<Recorder> recRef = rec->Self<Recorder>();
    Frames(1);
    TakeTrace();

    engine->Destroy(parent);
    engine->Destroy(parent);  // twice is harmless
    EXPECT_TRUE(parentRef);
    // The child is doomed along with its parent, yet its handle can still be followed until the
    // frame ends.
    EXPECT_TRUE(childRef->IsDestroyed());
    EXPECT_EQ(engine->Find("Parent"), nullptr);  // look-ups skip what is going
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(recRef.get(), nullptr);
    EXPECT_THAT(TakeTrace(), ElementsAre("C:Disabled", "C:Destroyed"));  // no frame call-ins once doomed
    EXPECT_TRUE(engine->Objects().empty());
}

TEST_F(EngineTest, DestroyingOneComponentKeepsItsObject) {
    StartEngine();
    fb::GameObject* o = engine->CreateObject("O");
    auto* rec = o->AddComponent<Recorder>();
    rec->label = "R";
    engine->Destroy(rec);
    // The look-up skips the doomed component at once, but the object's own list is checked after
    // the frame, when the component has really gone.
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    Frames(1);
    EXPECT_TRUE(o->Components().empty());
    EXPECT_EQ(engine->Find("O"), o);
}

TEST_F(EngineTest, LookUpsFollowCreationOrderDepthFirst) {
    WriteScene("S", json::array({
                        {{"name", "A"},
                         {"children", json::array({{{"name", "A1"}, {"components", {{{"type", "Recorder"}, {"label", "a1"}}}}},
                                                   {{"name", "Dup"}, {"active", false}}})}},
                        {{"name", "Dup"}, {"components", {{{"type", "Recorder"}, {"label", "dup"}}}}},
                    }));
    StartEngine().LoadSceneNow("S");
    // The walk goes A, A1, A/Dup, Dup. The inactive A/Dup comes first, so Find passes over it to
    // the root object while FindAny stops at it.
    EXPECT_EQ(engine->Find("Dup")->Path(), "Dup");         // the first *active* match
    EXPECT_EQ(engine->FindAny("Dup")->Path(), "A/Dup");   // the first match
    EXPECT_EQ(engine->FindPath("A/A1")->Name(), "A1");
    EXPECT_EQ(engine->FindPath("A/Missing"), nullptr);
    auto recs = engine->FindComponents<Recorder>();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]->label, "a1");
    EXPECT_EQ(recs[1]->label, "dup");
    EXPECT_EQ(engine->FindPath("A")->GetComponentInChildren<Recorder>()->label, "a1");
}

TEST_F(EngineTest, SceneChangeKeepsSurvivorsAndDestroysTheRest) {
    WriteScene("One", json::array({{{"name", "Keeper"}, {"components", {{{"type", "Recorder"}, {"label", "k"}}}}},
                                   {{"name", "Local"}, {"components", {{{"type", "Recorder"}, {"label", "l"}}}}}}));
    WriteScene("Two", json::array({{{"name", "Fresh"}}}));
    StartEngine().LoadSceneNow("One");
    fb::Ref<fb::GameObject> keeper = engine->Find("Keeper")->Self();
    fb::Ref<fb::GameObject> local = engine->Find("Local")->Self();
    // Must be called before the scene changes; without it Keeper would go the way of Local.
    engine->SurviveSceneChanges(keeper.get());
    Frames(1);
    engine->LoadScene("Two");
    EXPECT_EQ(engine->SceneName(), "Two");  // outside a frame it loads at once
    EXPECT_TRUE(keeper);
    EXPECT_FALSE(local);
    EXPECT_NE(engine->Find("Fresh"), nullptr);
    auto trace = TakeTrace();
    // The one that was left behind is told of its destruction exactly once, and the survivor not
    // at all.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "l:Destroyed"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "k:Destroyed"), 0);
}

// Look-ups by kind remember each concrete class's answer: interfaces at either side of the
// component part, classes that are not the kind, and more classes than a table holds.
struct Marker {
    virtual ~Marker() = default;
    // Tells which class a cast found: positive when Marker follows the component part, negative
    // when it comes before.
    int mark = 0;
};
template <int N>
class PlainPart : public fb::Component {};
template <int N>
class MarkedAfter : public fb::Component, public Marker {
public:
    MarkedAfter() { mark = N; }
};
template <int N>
class MarkedBefore : public Marker, public fb::Component {
public:
    // With Marker as the first base, the component part normally does not lie at the start of the
    // object, so a cast has to shift the pointer by a different amount than for MarkedAfter.
    MarkedBefore() { mark = -N; }
};

template <int... N>
std::vector<std::shared_ptr<fb::Component>> ManyKinds(std::integer_sequence<int, N...>) {
    // Three classes for each number, grouped by kind. The marked ones are numbered from 1, so that
    // a mark of 0 can stand for a class that is no Marker.
    std::vector<std::shared_ptr<fb::Component>> all;
    (all.push_back(std::make_shared<PlainPart<N>>()), ...);
    (all.push_back(std::make_shared<MarkedAfter<N + 1>>()), ...);
    (all.push_back(std::make_shared<MarkedBefore<N + 1>>()), ...);
    return all;
}

std::vector<int> MarksThroughCasts(const std::vector<std::shared_ptr<fb::Component>>& all) {
    std::vector<int> marks;
    // The first round meets each class for the first time; the later ones ask again, when an
    // answer may be remembered or already pushed out by another class.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : all) {
            const fb::Component* constPart = c.get();
            Marker* m = fb::CachedDynamicCast<Marker>(c.get());
            EXPECT_EQ(m, dynamic_cast<Marker*>(c.get()));
            // The cast from a const pointer must find the same address.
            EXPECT_EQ(fb::CachedDynamicCast<const Marker>(constPart), m);
            marks.push_back(m ? m->mark : 0);
            // A concrete class as the target: of all the classes in the list just one matches, so
            // nearly all answers here are null.
            EXPECT_EQ(fb::CachedDynamicCast<MarkedAfter<1>>(c.get()), dynamic_cast<MarkedAfter<1>*>(c.get()));
        }
    }
    return marks;
}

TEST(CachedDynamicCastTest, FindsEveryKindAtItsPlaceAcrossManyClassesAndThreads) {
    // 90 numbers in three kinds make 270 distinct classes, asked for in three rounds: 810 marks in
    // all.
    const auto all = ManyKinds(std::make_integer_sequence<int, 90>());
    std::vector<int> expected;
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : all) {
            // Plain dynamic_cast gives the reference, gathered in the same order of rounds and
            // parts.
            Marker* m = dynamic_cast<Marker*>(c.get());
            expected.push_back(m ? m->mark : 0);
        }
    }
    EXPECT_EQ(MarksThroughCasts(all), expected);
    std::vector<int> onAnotherThread;
    // Joined before the result is read, so the two threads never touch the vector at the same
    // time. The second thread must reach the same answers whatever the first has already looked
    // up.
    std::thread([&] { onAnotherThread = MarksThroughCasts(all); }).join();
    EXPECT_EQ(onAnotherThread, expected);
    // A null pointer gives null, as with dynamic_cast; there is no object whose class could be
    // asked.
    EXPECT_EQ(fb::CachedDynamicCast<Marker>(static_cast<fb::Component*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace fbtest
