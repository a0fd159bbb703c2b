// The power-up menu: prices on the buttons, purchases checked before they are charged,
// the checkpoint marker, the toggle, the menu's absence in the arena, and the power-up
// table against the shipped canvas and ball.

#include "game/globals/GameGlobals.h"
#include "game/globals/PowerUps.h"
#include "game/level/SlideMenuButton.h"
#include "game/level/SlideMenuPanel.h"
#include "game/level/SlideMenuPanelButton.h"
#include "game/main/GameModules.h"
#include "platform/anim/Animator.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;
using State = game::Ball::BallStateTypes;
using Sounds = std::vector<std::string>;

// Buys through the canvas buttons as a player would, then compares the coins, the ball's state,
// the marker and the sounds played.
class SlideMenuTest : public LevelTest {
protected:
    // The path must name an object that carries a Button, since neither lookup is checked. The
    // click goes straight to the component, so it reaches a button wherever the panel has slid to.
    void Press(const std::string& path) { Canvas().FindByPath(path)->GetComponent<fb::Button>()->Click(); }
    void Buy(const std::string& button) { Press("SlideMenuPanel/" + button); }
    // Returned by reference, so the same call sets the coins before a purchase and reads them
    // after it.
    int& Currency() { return GameGlobals::PlayerData.MainCurrency; }
    // Reads the manager's field by its name. It is null until the first checkpoint has been
    // placed, which is how the refusal tests see that nothing was put down.
    fb::GameObject* Marker() { return FieldOf<fb::Ref<fb::GameObject>>(Manager(), "_checkPointObjectInstance").get(); }
    fb::Vec3 Spawn() { return Find("SpawnSpot")->Position(); }
    // The ball needs time to drop and settle, because a checkpoint is refused in the air. Taking
    // the sounds at the end empties the record, so a later TakeSounds holds just what the test
    // itself caused.
    void StartGrounded() {
        Start();
        UntilBallShown();
        Run(0.6f);
        ASSERT_TRUE(TheBall().IsGrounded());
        TakeSounds();
    }
    // Lifts the ball and sends it upward, then runs a moment so that the ground contact is really
    // over. It goes after StartGrounded, which would otherwise let the ball settle again.
    void Launch() {
        BallObject().SetPosition({BallObject().Position().x, 6, 0});
        Body().SetVelocity({0, 6});
        Run(0.04f);
        ASSERT_FALSE(TheBall().IsGrounded());
    }
};

TEST_F(SlideMenuTest, EachButtonShowsItsPrice) {
    Start();
    EXPECT_EQ(LabelText("SlideMenuPanel/Fire/Price"), "10");
    EXPECT_EQ(LabelText("SlideMenuPanel/Spike/Price"), "20");
    EXPECT_EQ(LabelText("SlideMenuPanel/Electric/Price"), "15");
    EXPECT_EQ(LabelText("SlideMenuPanel/Check/Price"), "50");
    EXPECT_EQ(LabelText("SlideMenuPanel/Nothing/Price"), "0");
    EXPECT_EQ(LabelText("SlideMenuPanel/Fire/Caption"), "Fire");  // only the first label is the price
}

TEST_F(SlideMenuTest, ExactlyEnoughBuysOnceThenTheNextIsRefused) {
    StartGrounded();
    // Exactly the price of Fire, so the coin check must accept equality. The 0 left over is then
    // too little for Spike at 20.
    Currency() = 10;
    Buy("Fire");
    EXPECT_EQ(Currency(), 0);
    EXPECT_EQ(TheBall().BallState(), State::Fire);
    Buy("Spike");
    // The record covers both presses, so the purchase that succeeded added no entry of its own.
    EXPECT_EQ(TakeSounds(), Sounds({"Refusal"}));
    EXPECT_EQ(Currency(), 0);
    EXPECT_EQ(TheBall().BallState(), State::Fire);
}

TEST_F(SlideMenuTest, BuyingTheRunningPowerUpAgainChargesAgainAndLengthensIt) {
    StartGrounded();
    Currency() = 100;
    Buy("Electric");
    Buy("Electric");
    // Two purchases at 15 each: 100 - 30 = 70. The second is neither refused as a repeat nor given
    // away.
    EXPECT_EQ(Currency(), 70);
    Frames(1);
    // The second purchase adds its time to what is left instead of starting the timer anew. The
    // tolerance takes in the time that the frame used up.
    EXPECT_NEAR(TheBall().ReminingTime(), 20, 0.05);
    Buy("Spike");
    EXPECT_EQ(Currency(), 50);
    EXPECT_EQ(TheBall().BallState(), State::Spike);
}

TEST_F(SlideMenuTest, TwoCheckpointsMoveOneMarkerAndTheSpawnSpotFollows) {
    StartGrounded();
    // Enough for two checkpoints at 50 each, with 20 left over as the check on both charges.
    Currency() = 120;
    Buy("Check");
    ASSERT_NE(Marker(), nullptr);
    // Kept to compare identities: the second purchase has to move this very object, not put a new
    // one beside it.
    fb::GameObject* first = Marker();
    EXPECT_NEAR(Marker()->Position().x, BallObject().Position().x, 1e-5);
    BallObject().SetPosition({6, 0.6f, 0});
    // Moving the ball lifts its ground contact into question, so it gets time to settle again
    // before the second purchase; otherwise that one could be refused.
    Run(0.8f);
    ASSERT_TRUE(TheBall().IsGrounded());
    Buy("Check");
    EXPECT_EQ(Currency(), 20);
    EXPECT_EQ(Marker(), first);
    EXPECT_NEAR(Marker()->Position().x, 6, 0.05);
    EXPECT_EQ(Spawn(), Marker()->Position());
    // The next respawn is at the checkpoint.
    TheBall().DamageBall();
    // Long enough for the ball to come back after the damage. Its being active again is asserted
    // first, since the position of a ball still away would prove nothing.
    Run(2.1f);
    ASSERT_TRUE(BallObject().ActiveSelf());
    EXPECT_NEAR(BallObject().Position().x, 6, 0.05);
}

TEST_F(SlideMenuTest, ACheckpointThatCannotBePlacedCostsNothing) {
    StartGrounded();
    // More than the price of 50, so the refusal can come from the ball being in the air and from
    // nothing else.
    Currency() = 60;
    Launch();
    Buy("Check");
    EXPECT_EQ(TakeSounds(), Sounds({"Refusal"}));
    EXPECT_EQ(Currency(), 60);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(Spawn(), fb::Vec3(0, 0.6f, 0));
}

// A ball resting in the far ring of a two-way pair: a checkpoint there would respawn it
// into the ring and send it back every time, so it is refused and costs nothing.
TEST_F(SlideMenuTest, ACheckpointInsideATeleportRingIsRefused) {
    SceneOptions options;
    // Builds a trigger circle whose TeleportPoint names its partner. Near and Far name each other,
    // which makes the pair two-way.
    auto ring = [](const std::string& name, float x, const std::string& to) {
        return json{{"name", name},
                    {"position", {x, 0.6, 0}},
                    {"components",
                     {{{"type", "CircleCollider2D"}, {"radius", 0.6}, {"isTrigger", true}},
                      {{"type", "TeleportPoint"}, {"DestinationPoint", {{"object", to}}}}}}};
    };
    options.objects = {ring("Near", -10, "Far"), ring("Far", 8, "Near")};
    Start(options);
    UntilBallShown();
    BallObject().SetPosition({-10, 0.6f, 0});
    // The ball is put into Near at x = -10 and must end at rest near x = 8, inside Far. It is not
    // sent straight back on arrival, and that resting place is what the refusal is about.
    Run(0.8f);
    ASSERT_NEAR(BallObject().Position().x, 8, 0.1) << "the ring sent the ball to its partner";
    ASSERT_TRUE(TheBall().IsGrounded());
    TakeSounds();
    Currency() = 60;
    Buy("Check");
    EXPECT_EQ(TakeSounds(), Sounds({"Refusal"}));
    EXPECT_EQ(Currency(), 60);
    EXPECT_EQ(Marker(), nullptr);
    // Off the ring it is sold as usual.
    BallObject().SetPosition({3, 0.6f, 0});
    // x = 3 is 5 units from the centre of Far, well outside its radius of 0.6, so the same 60
    // coins now buy the checkpoint and 10 remain.
    Run(0.8f);
    ASSERT_TRUE(TheBall().IsGrounded());
    Buy("Check");
    EXPECT_EQ(Currency(), 10);
    EXPECT_NE(Marker(), nullptr);
}

TEST_F(SlideMenuTest, ACheckpointWithoutAMarkerTemplateCostsNothing) {
    StartGrounded();
    // Grounded and with coins enough, the ball now lacks just the template to make the marker
    // from. The purchase has to notice that before it charges.
    TheBall().CheckPointObject = {};
    Currency() = 60;
    Buy("Check");
    EXPECT_EQ(TakeSounds(), Sounds({"Refusal"}));
    EXPECT_EQ(Currency(), 60);
}

TEST_F(SlideMenuTest, NothingIsSoldWhileTheBallIsAway) {
    StartGrounded();
    Currency() = 200;
    TheBall().DamageBall();
    ASSERT_FALSE(BallObject().ActiveSelf());
    // Drops whatever the damage itself played, so the count below is of the four presses alone.
    TakeSounds();
    for (const char* button : {"Fire", "Spike", "Electric", "Check"}) Buy(button);
    // One refusal for each button. The 200 coins would pay for all four together (10 + 20 + 15 +
    // 50 = 95), so the absent ball is the reason each time.
    EXPECT_EQ(TakeSounds(), Sounds(4, "Refusal"));
    EXPECT_EQ(Currency(), 200);
    EXPECT_EQ(Marker(), nullptr);
}

TEST_F(SlideMenuTest, AButtonThatIsNoPurchaseDoesNothing) {
    StartGrounded();
    Currency() = 0;
    Buy("Nothing");
    // With no coins at all there is still no refusal sound: the button is not treated as a
    // purchase that failed but as no purchase.
    EXPECT_EQ(TakeSounds(), Sounds());
    EXPECT_EQ(Currency(), 0);
    EXPECT_EQ(TheBall().BallState(), State::Normal);
}

TEST_F(SlideMenuTest, TheToggleSlidesThePanelAndSaysWhichWayNext) {
    Start();
    auto& panel = *Canvas().FindChild("SlideMenuPanel")->GetComponent<game::SlideMenuPanel>();
    auto& animator = *panel.GetComponent<fb::Animator>();
    // The caption is the scene's own until the first press. From then on it tells what the next
    // press does: "<<<" while the panel is out and ">>>" while it is in.
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), "start");
    EXPECT_TRUE(panel.IsOnScreen());
    Press("SlideMenuButton");
    EXPECT_FALSE(panel.IsOnScreen());
    // The animator's flag is what moves the panel on screen, so it has to change together with the
    // panel's own answer.
    EXPECT_FALSE(animator.GetBool("IsOnScreen"));
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), "<<<");
    Press("SlideMenuButton");
    EXPECT_TRUE(panel.IsOnScreen());
    EXPECT_TRUE(animator.GetBool("IsOnScreen"));
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), ">>>");
}

// A level that sells nothing new keeps the way ahead in view: the menu starts slid out.
TEST_F(SlideMenuTest, AMenuKeptOutOfTheWayStartsOutAndComesInAtThePress) {
    SceneOptions options;
    options.manager = {{"SlideMenuStartsOpen", false}};
    Start(options);
    auto& panel = *Canvas().FindChild("SlideMenuPanel")->GetComponent<game::SlideMenuPanel>();
    EXPECT_FALSE(panel.IsOnScreen());
    EXPECT_FALSE(panel.GetComponent<fb::Animator>()->GetBool("IsOnScreen"));
    // Unlike a menu that starts open, this one has its caption written at the start, before any
    // press.
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), "<<<");
    Press("SlideMenuButton");
    EXPECT_TRUE(panel.IsOnScreen());
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), ">>>");
}

TEST_F(SlideMenuTest, APurchaseTheCoinsDoNotReachIsGreyedWithItsPriceUntilTheyDo) {
    StartGrounded();
    auto button = [&](const std::string& name) -> game::SlideMenuPanelButton& {
        return *Canvas().FindByPath("SlideMenuPanel/" + name)->GetComponent<game::SlideMenuPanelButton>();
    };
    auto colour = [&](const std::string& name) {
        return Canvas().FindByPath("SlideMenuPanel/" + name)->GetComponent<fb::UiImage>()->color;
    };
    // 100 coins cover every price on the panel, so the colour sampled after this frame is the
    // button's own and not the grey one.
    Currency() = 100;
    Frames(1);
    const fb::Color own = colour("Spike");
    // 15 divides the prices: 10 and exactly 15 are within reach, 20 and 50 are not.
    Currency() = 15;
    Frames(1);
    EXPECT_TRUE(button("Fire").IsAffordable());      // 10
    EXPECT_TRUE(button("Electric").IsAffordable());  // exactly 15
    EXPECT_FALSE(button("Spike").IsAffordable());    // 20
    EXPECT_FALSE(button("Check").IsAffordable());    // 50
    EXPECT_TRUE(button("Nothing").IsAffordable());   // no price
    EXPECT_NE(colour("Spike"), own);
    EXPECT_EQ(LabelText("SlideMenuPanel/Spike/Price"), "20");
    // Still pressable: the refusal sound says why.
    Buy("Spike");
    EXPECT_EQ(TakeSounds(), Sounds({"Refusal"}));
    EXPECT_EQ(Currency(), 15);
    Currency() = 20;
    Frames(1);
    EXPECT_TRUE(button("Spike").IsAffordable());
    // The own colour must return exactly, so greying cannot work by darkening whatever colour the
    // button has at the moment.
    EXPECT_EQ(colour("Spike"), own);
}

TEST_F(SlideMenuTest, PressesWhilePausedAreIgnored) {
    StartGrounded();
    Currency() = 100;
    // The ball is grounded and the coins suffice, so the pause alone stops the purchase. The
    // toggle has to ignore its press too, hence the caption still reads "start".
    engine->SetTimeScale(0);
    Buy("Fire");
    Press("SlideMenuButton");
    EXPECT_EQ(Currency(), 100);
    EXPECT_EQ(TheBall().BallState(), State::Normal);
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), "start");
    EXPECT_TRUE(Canvas().FindChild("SlideMenuPanel")->GetComponent<game::SlideMenuPanel>()->IsOnScreen());
}

TEST_F(SlideMenuTest, AToggleWithoutItsPanelDoesNothing) {
    Start();
    // Without a panel to slide, the caption must not change either, or it would announce a move
    // that never took place.
    Canvas().FindChild("SlideMenuButton")->GetComponent<game::SlideMenuButton>()->MenuPanel = {};
    Press("SlideMenuButton");
    EXPECT_EQ(LabelText("SlideMenuButton/Text"), "start");
}

TEST_F(SlideMenuTest, TheArenaAndScenesWithoutTheMenuHideItUntouched) {
    const json arena = json::array({{{"name", "BatSmashManager"}, {"components", json::array({{{"type", "BatSmashManager"}}})}}});
    struct Case {
        json manager, objects;
    };
    // Two separate reasons for hiding the menu, the arena flag and the scene's own setting, must
    // have the same effect.
    for (const Case& c : {Case{{{"IsBatSmash", true}}, arena}, Case{{{"SlideMenuVisible", false}}, json::array()}}) {
        SceneOptions options;
        options.manager = c.manager;
        options.objects = c.objects;
        Start(options);
        EXPECT_FALSE(Canvas().FindChild("SlideMenuPanel")->ActiveSelf());
        EXPECT_FALSE(Canvas().FindChild("SlideMenuButton")->ActiveSelf());
        EXPECT_EQ(LabelText("SlideMenuPanel/Fire/Price"), "?");  // no price written, no handler
        // The panel is switched on again by hand. A press that still sells nothing shows that the
        // button was never hooked up, not merely that it was out of sight.
        Canvas().FindChild("SlideMenuPanel")->SetActive(true);
        UntilBallShown();
        Currency() = 100;
        Buy("Fire");
        EXPECT_EQ(Currency(), 100) << c.manager.dump();
        engine.reset();
    }
}

// A row that names a button, an effect or a sound the shipped templates do not have
// would sell a power-up that nobody can press, or one that shows or sounds like nothing.
TEST(PowerUpTable, EveryRowHasItsButtonEffectAndSoundsInTheShippedTemplates) {
    // The types are registered before anything is instantiated, because the loader has to find the
    // components the templates name. This test uses the shipped content folder and no fixture,
    // with a null audio backend.
    game::RegisterGameTypes();
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    fb::Engine engine(config);
    game::InstallGameSystems(engine, fb::AudioBackendKind::Null);
    fb::GameObject* canvas = engine.Instantiate(fb::TemplateRef{"MainCanvas"});
    fb::GameObject* ballObject = engine.Instantiate(fb::TemplateRef{"Ball"});
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(ballObject, nullptr);
    fb::GameObject* panel = canvas->FindChild("SlideMenuPanel");
    ASSERT_NE(panel, nullptr);
    game::Ball& ball = *ballObject->GetComponent<game::Ball>();

    // The count and the per-row lookup below work together: each row finds its button, and equal
    // numbers rule out a button without a row.
    EXPECT_EQ(panel->GetComponentsInChildren<game::SlideMenuPanelButton>(true).size(), std::size(game::kPowerUps))
        << "one button a row, and no other";
    for (const game::PowerUp& p : game::kPowerUps) {
        SCOPED_TRACE(p.name);
        fb::GameObject* button = panel->FindChild(p.button);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetComponent<game::SlideMenuPanelButton>(), nullptr);
        EXPECT_EQ(button->GetComponent<game::SlideMenuPanelButton>()->ButtonType, p.type);
        // Compares addresses, not contents: if two rows shared a type, the lookup would give the
        // same row for both, and the other one would fail here.
        EXPECT_EQ(game::FindPowerUp(p.type), &p) << "one row a type";
        // A row without a state is the checkpoint. It puts down a marker instead of changing the
        // ball, so the template for that marker is checked and the effect and sounds are skipped.
        if (!p.state) {
            EXPECT_FALSE(ball.CheckPointObject.empty()) << "the checkpoint's marker";
            continue;
        }
        EXPECT_EQ(game::PowerUpGiving(*p.state), &p) << "one row a state";
        fb::GameObject* effect = ballObject->FindChild(p.effect);
        ASSERT_NE(effect, nullptr);
        EXPECT_FALSE(effect->ActiveSelf()) << "hidden until the state begins";
        for (const char* sound : {p.loopSound, p.shootSound}) {
            // A row may leave either sound name empty; those are passed over and the rest must
            // resolve.
            if (!*sound) continue;
            const fb::FieldInfo* field = game::Ball::StaticType().FindField(sound);
            ASSERT_NE(field, nullptr) << sound;
            // The names in the table are names of fields in Ball. The codec is checked before the
            // read below, which takes the field to be a ClipRef and would be wrong for another
            // type.
            ASSERT_EQ(field->codec, &fb::CodecOf<fb::ClipRef>()) << sound;
            EXPECT_FALSE(FieldOf<fb::ClipRef>(ball, sound).empty()) << sound;
        }
    }
}

}  // namespace
}  // namespace leveltest
