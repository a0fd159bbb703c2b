#include <gmock/gmock.h>

#include "tests/unit/anim/AnimTestSupport.h"

namespace fbtest {
namespace {

using fb::Vec2;
using fb::Vec3;
using nlohmann::json;

// A hover that rises one unit in the first second and comes back in the second.
json Hover() {
    return {{"states",
             {{"FloatAnim",
               {{"loop", true}, {"tracks", {{"position", json::array({{0, {0, 0}}, {1, {0, 1}}, {2, {0, 0}}})}}}}}}}};
}

// A floating text: rises for half a second, fades, then calls the end event.
json Rise() {
    return {{"states",
             {{"Rise",
               {{"tracks",
                 {{"position", json::array({{0, {0, 0}}, {0.5, {0, 2}}})},
                  {"alpha", json::array({{0, 1}, {0.5, 0}})}}},
                {"events", json::array({{{"time", 0.25}, {"call", "Halfway"}}, {{"call", "OnAnimationFinished"}}})}}}}}};
}

// A door: closed until "IsClosed" goes false, then it slides up 3 units and stays open.
json Door() {
    return {{"parameters", {{"IsClosed", true}}},
            {"defaultState", "Closed"},
            {"states",
             {{"Closed", json::object()},
              {"Opening", {{"tracks", {{"position", json::array({{0, {0, 0}}, {0.5, {0, 3}}})}}}}},
              {"Open", json::object()}}},
            {"transitions",
             json::array({{{"from", "Closed"}, {"to", "Opening"}, {"when", {{"IsClosed", false}}}},
                          {{"from", "Opening"}, {"to", "Open"}, {"atEnd", true}}})}};
}

TEST_F(AnimTest, PlayingFromNormalisedTimeHalfStartsHalfWayThroughTheClip) {
    WriteAnimation("Hover", Hover());
    StartEngine();
    fb::Animator* a = MakeAnimated("Hover", {5, 2, 0});
    ASSERT_TRUE(a->Play("FloatAnim", 0.5f));
    // Half of a two-second clip is its top: the full offset at once, before any frame.
    EXPECT_EQ(a->CurrentState(), "FloatAnim");
    EXPECT_FLOAT_EQ(a->StateTime(), 1.0f);
    EXPECT_NEAR(object->Position().y, 3.0f, 1e-5f);
    // Start-up of the animator keeps the state played before it.
    Frames(30);  // half a second later: on the way down
    EXPECT_EQ(a->CurrentState(), "FloatAnim");
    EXPECT_NEAR(a->NormalizedTime(), 0.75f, 1e-3f);
    EXPECT_NEAR(object->Position().y, 2.5f, 1e-3f);
    EXPECT_NEAR(object->Position().x, 5.0f, 1e-6f);
    Frames(60);  // a full lap on: the loop wraps to a quarter
    EXPECT_NEAR(a->NormalizedTime(), 0.25f, 1e-3f);
    EXPECT_NEAR(object->Position().y, 2.5f, 1e-3f);
}

TEST_F(AnimTest, OneShotEndEventCallsTheOperationOnEveryComponentOnceAndTheStateStaysAtItsEnd) {
    WriteAnimation("Rise", Rise());
    StartEngine();
    fb::Animator* a = MakeAnimated("Rise", {0, 1, 0});
    auto* first = object->AddComponent<FinishCounter>();
    auto* tint = object->AddComponent<Tinted>();
    Frames(1);  // start-up enters the only state
    EXPECT_EQ(a->CurrentState(), "Rise");
    Frames(15);  // 16 frames: past the middle event at 0.25 s
    EXPECT_EQ(first->halfway, 1);
    EXPECT_EQ(first->finished, 0);
    EXPECT_NEAR(tint->color.a, 1.0f - (16.0f / 60.0f) / 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(tint->color.r, 0.2f);  // alpha only: the colour stays
    Frames(16);  // past the end at 0.5 s
    EXPECT_EQ(first->finished, 1);
    EXPECT_TRUE(a->IsFinished());
    EXPECT_NEAR(object->Position().y, 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(tint->color.a, 0.0f);
    Frames(30);
    EXPECT_EQ(first->finished, 1) << "a finished clip does not call again";
    EXPECT_EQ(first->halfway, 1);
}

// Destroys its object when the clip ends, as effect objects do.
class Remover : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type =
            fb::TypeInfo::Define<Remover>("Remover").Op("OnAnimationFinished", &Remover::Finish);
        return type;
    }
    void Finish() { GetEngine().Destroy(&Object()); }
};

TEST_F(AnimTest, EndEventCanDestroyTheObjectItRunsOn) {
    WriteAnimation("Rise", Rise());
    StartEngine();
    MakeAnimated("Rise");
    object->AddComponent<Remover>();
    fb::Ref<fb::GameObject> handle = object->Self();
    Frames(40);
    EXPECT_TRUE(handle.empty());
}

TEST_F(AnimTest, BoolParameterChoosesTheStateThroughTransitions) {
    WriteAnimation("Door", Door());
    StartEngine();
    fb::Animator* a = MakeAnimated("Door", {0, 0, 0});
    Frames(5);
    EXPECT_EQ(a->CurrentState(), "Closed");
    EXPECT_TRUE(a->GetBool("IsClosed"));
    a->SetBool("IsClosed", false);
    Frames(1);
    EXPECT_EQ(a->CurrentState(), "Opening");
    Frames(40);
    EXPECT_EQ(a->CurrentState(), "Open") << "atEnd waits for the one-shot to finish";
    EXPECT_NEAR(object->Position().y, 3.0f, 1e-4f);
    a->SetBool("IsClosed", true);  // no transition leads back
    Frames(10);
    EXPECT_EQ(a->CurrentState(), "Open");
    EXPECT_NEAR(object->Position().y, 3.0f, 1e-4f);
}

TEST_F(AnimTest, GameTimeStandsStillWhilePausedUnlessTheAnimatorRunsUnscaled) {
    WriteAnimation("Hover", Hover());
    StartEngine();
    fb::Animator* scaled = MakeAnimated("Hover");
    fb::GameObject* first = object;
    fb::Animator* unscaled = MakeAnimated("Hover");
    unscaled->unscaledTime = true;
    Frames(1);
    float scaledTime = scaled->StateTime(), unscaledTime = unscaled->StateTime();
    engine->SetTimeScale(0);
    Frames(30);
    EXPECT_FLOAT_EQ(scaled->StateTime(), scaledTime);
    EXPECT_NEAR(unscaled->StateTime(), unscaledTime + 0.5f, 1e-3f);
    EXPECT_NEAR(first->Position().y, scaledTime, 1e-4f);
}

TEST_F(AnimTest, OffsetsAddToMovesMadeByOtherCode) {
    WriteAnimation("Hover", Hover());
    StartEngine();
    fb::Animator* a = MakeAnimated("Hover", {0, 0, 0});
    a->Play("FloatAnim", 0);
    Frames(30);  // offset 0.5
    object->SetPosition({10, 10, 0});  // moved by a script
    Frames(30);  // offset 1.0: half a unit more
    EXPECT_NEAR(object->Position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(object->Position().y, 10.5f, 1e-3f);
}

TEST_F(AnimTest, LoopingEventsFireOncePerLap) {
    WriteAnimation("Beat", {{"states",
                             {{"Beat",
                               {{"duration", 0.5},
                                {"loop", true},
                                {"events", json::array({{{"time", 0.25}, {"call", "Halfway"}}})}}}}}});
    StartEngine();
    MakeAnimated("Beat");
    auto* counter = object->AddComponent<FinishCounter>();
    Frames(121);  // two seconds after start-up
    EXPECT_EQ(counter->halfway, 4);
}

TEST_F(AnimTest, ScaleAndRotationTracksShapeTheTransform) {
    WriteAnimation("Squash", {{"states",
                               {{"Squash",
                                 {{"tracks",
                                   {{"scale", json::array({{0, 1}, {1, {2, 0.5}}})},
                                    {"rotation", {{"curve", "step"}, {"keys", json::array({{0, 0}, {0.5, 90}})}}}}}}}}}});
    StartEngine();
    fb::Animator* a = MakeAnimated("Squash");
    object->SetLocalScale({3, 3, 1});
    a->Play("Squash", 1.0f);
    EXPECT_NEAR(object->LocalScale().x, 6.0f, 1e-5f);
    EXPECT_NEAR(object->LocalScale().y, 1.5f, 1e-5f);
    EXPECT_NEAR(object->LocalRotation(), 90.0f, 1e-5f);
    a->Play("Squash", 0.25f);  // step curve: still 0 before the half
    EXPECT_NEAR(object->LocalRotation(), 0.0f, 1e-5f);
    EXPECT_NEAR(object->LocalScale().x, 3.75f, 1e-5f);
}

// The animator finds the components it colours once, and again when they change: one
// added later is coloured from then on, one destroyed gets nothing more while the
// others go on.
TEST_F(AnimTest, ColourTargetsAddedOrDestroyedLaterAreFollowed) {
    WriteAnimation("Fade", {{"states",
                             {{"Fade", {{"loop", true}, {"tracks", {{"alpha", json::array({{0, 1}, {1, 0}, {2, 1}})}}}}}}}});
    StartEngine();
    MakeAnimated("Fade");
    Frames(30);
    auto* late = object->AddComponent<Tinted>();
    Frames(30);  // one second in: faded out
    EXPECT_NEAR(late->color.a, 0.0f, 0.05f);
    object->AddComponent<Tinted>();
    const std::shared_ptr<Tinted> gone = object->GetComponentShared<Tinted>();
    engine->Destroy(gone.get());
    const float left = gone->color.a;
    Frames(30);  // half way back
    EXPECT_EQ(gone->color.a, left);
    ASSERT_NE(object->GetComponent<Tinted>(), nullptr);
    EXPECT_NEAR(object->GetComponent<Tinted>()->color.a, 0.5f, 0.05f);
}

TEST_F(AnimTest, PlayingAnUnknownStateChangesNothing) {
    WriteAnimation("Hover", Hover());
    StartEngine();
    fb::Animator* a = MakeAnimated("Hover");
    Frames(1);
    EXPECT_FALSE(a->Play("Nope", 0.5f));
    EXPECT_EQ(a->CurrentState(), "FloatAnim");
    EXPECT_THAT(fb::Log::TakeCaptured(), testing::Contains(testing::HasSubstr("no state 'Nope'")));
}

}  // namespace
}  // namespace fbtest
