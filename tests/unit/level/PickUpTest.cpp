// Pick-ups: collected once by the ball only, with the floating "+value", the sound and
// the currency; their staggered hover; the floating text and effect removal.

#include "game/globals/GameGlobals.h"
#include "game/level/MessageText.h"
#include "game/objects/AnimationEvents.h"
#include "game/objects/PickUpObject.h"
#include "platform/anim/Animator.h"
#include "platform/render/TextRenderer.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;

// The entry lists just PickUpObject with its Value; whatever else a coin needs, such as the
// Animator read further down, has to come from the TestPickUp template.
json PickUp(const std::string& name, fb::Vec2 at, int value) {
    return {{"template", "TestPickUp"},
            {"name", name},
            {"position", {at.x, at.y, 0}},
            {"components", json::array({{{"type", "PickUpObject"}, {"Value", value}}})}};
}

// Destroyed objects are left out, so a count taken from this list covers only texts that are still
// alive.
std::vector<fb::TextRenderer*> FloatingTexts(fb::Engine& engine) {
    std::vector<fb::TextRenderer*> out;
    for (fb::TextRenderer* t : engine.FindComponents<fb::TextRenderer>()) {
        if (!t->Object().IsDestroyed()) out.push_back(t);
    }
    return out;
}

TEST_F(LevelTest, ThePickUpAddsItsValueOnceAndShowsItAsText) {
    struct Case {
        int value;
        const char* text;
    };
    // The plus sign is put in front of whatever the number is, so -3 reads "+-3" and takes the
    // currency from 10 to 7, while 0 still shows a text and plays the sound.
    for (const Case& c : {Case{5, "+5"}, Case{0, "+0"}, Case{-3, "+-3"}}) {
        // The currency is static and outlives the engine, so each round has to set it again.
        GameGlobals::PlayerData.MainCurrency = 10;
        SceneOptions options;
        options.objects = json::array({PickUp("Coin", {0, 0.6f}, c.value)});
        Start(options);
        UntilBallShown();
        // The coin lies on the default spawn spot, so the ball overlaps it as soon as it appears
        // and a few steps are enough.
        Run(0.06f);
        EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 10 + c.value) << c.value;
        EXPECT_FALSE(Exists("Coin"));
        // Comparing the whole list also proves that the sound was played just once.
        EXPECT_EQ(TakeSounds(), std::vector<std::string>({"Coin"}));
        const auto texts = FloatingTexts(*engine);
        // This must be an ASSERT, because the next lines index into the list.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, c.text);
        EXPECT_NEAR(texts[0]->Object().Position().x, 0, 0.05);  // where the pick-up was, rising
        engine.reset();
    }
}

TEST_F(LevelTest, TwoCollidersOfTheBallInOneStepCollectOnce) {
    // The ball template is replaced before Start builds the scene from it. The circle of radius
    // 0.5 and the 0.8 box share a centre, so both touch the coin in the same step; counted per
    // collider, the currency would end at 10 instead of 5.
    WriteTemplate("TestBall", {{"name", "Ball"},
                               {"layer", "Ball"},
                               {"components", json::array({{{"type", "RigidBody2D"}, {"mass", 1}},
                                                           {{"type", "CircleCollider2D"}, {"radius", 0.5}},
                                                           {{"type", "BoxCollider2D"}, {"size", {0.8, 0.8}}},
                                                           {{"type", "Ball"}}})}});
    GameGlobals::PlayerData.MainCurrency = 0;
    SceneOptions options;
    options.objects = json::array({PickUp("Coin", {0, 0.6f}, 5)});
    Start(options);
    UntilBallShown();
    Run(0.1f);
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 5);
    EXPECT_EQ(FloatingTexts(*engine).size(), 1u);
}

TEST_F(LevelTest, OtherBodiesLeaveThePickUpInPlace) {
    SceneOptions options;
    // The crate starts straight above the coin at x 5, far from the ball at x 0, so it is the only
    // body that can touch it. Resting on the ground, its centre is at half its height: 0.6 / 2 =
    // 0.3.
    options.objects = json::array(
        {PickUp("Coin", {5, 0.6f}, 5),
         {{"name", "Crate"},
          {"position", {5, 2, 0}},
          {"components", json::array({{{"type", "RigidBody2D"}}, {{"type", "BoxCollider2D"}, {"size", {0.6, 0.6}}}})}}});
    Start(options);
    Run(1);
    EXPECT_NEAR(Find("Crate")->Position().y, 0.3, 0.05);  // fell through it to the ground
    EXPECT_TRUE(Exists("Coin"));
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 0);
}

TEST_F(LevelTest, PickUpsHoverOutOfStepFromTheirStartPoint) {
    SceneOptions options;
    // The coins stand at x 3 to 12 and height 3, out of the ball's reach, so none is collected
    // while its hover is read.
    for (int i = 0; i < 10; ++i) options.objects.push_back(PickUp("Coin" + std::to_string(i), {3.0f + i, 3}, 1));
    // This one is built without the template and so has no Animator: it must work as a pick-up
    // that simply stays at its start height.
    options.objects.push_back({{"name", "Still"},
                               {"position", {-5, 3, 0}},
                               {"components", json::array({{{"type", "CircleCollider2D"}, {"isTrigger", true}},
                                                           {{"type", "PickUpObject"}}})}});
    Start(options);
    // Each pick-up starts its clip a tenth further on than the one created before it, in scene
    // order: Coin0 at 0.1, Coin8 at 0.9, and Coin9 wraps round. The sum is made of floats, hence
    // the tolerance.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    for (int i = 0; i < 9; ++i) {
        fb::GameObject& coin = *Find("Coin" + std::to_string(i));
        EXPECT_NEAR(coin.GetComponent<game::PickUpObject>()->InitialAnimProgress, expected[i], 1e-5);
        fb::Animator& animator = *coin.GetComponent<fb::Animator>();
        EXPECT_EQ(animator.CurrentState(), "FloatAnim");
    }
    EXPECT_NEAR(Find("Coin9")->GetComponent<game::PickUpObject>()->InitialAnimProgress, 0, 1e-5);  // about 0 again
    // Half-way through a clip that rises one unit: half a unit up from the first frame.
    EXPECT_NEAR(Find("Coin4")->Position().y, 3.5f, 1e-4);
    EXPECT_EQ(Find("Still")->Position().y, 3.0f);
}

TEST_F(LevelTest, TheFloatingTextRemovesItselfAtTheEndOfItsAnimation) {
    Start();
    fb::GameObject* text = engine->Instantiate(fb::TemplateRef{"TestText"}, {1, 1, 0});
    ASSERT_NE(text, nullptr);
    // The message is set after the object is created and must still reach the renderer within the
    // next frame.
    text->GetComponent<game::MessageText>()->MessageToDisplay = "+7";
    Frames(1);
    EXPECT_EQ(text->GetComponent<fb::TextRenderer>()->text, "+7");
    // The text is alive after 1 + 25 = 26 frames and gone after 32, so its animation has to end in
    // between.
    Frames(25);
    EXPECT_TRUE(Exists("FloatingText"));
    Frames(6);
    EXPECT_FALSE(Exists("FloatingText"));
}

TEST_F(LevelTest, AnEffectIsRemovedOnceHoweverOftenItsEndIsReported) {
    Start();
    fb::GameObject* effect = engine->CreateObject("Effect");
    auto* events = effect->AddComponent<game::AnimationEvents>();
    // Both reports arrive before a frame has run, so the second one meets an object that is
    // already marked for removal.
    events->OnAnimationFinished();
    events->OnAnimationFinished();
    Frames(1);
    EXPECT_FALSE(Exists("Effect"));
    // One more frame runs with the object gone, to show that the second report left nothing behind
    // to be handled.
    Frames(1);
}

}  // namespace
}  // namespace leveltest
