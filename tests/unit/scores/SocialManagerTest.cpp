// The score service's start-up, the name dialog and the flag cycle, on the game's real start
// scene with the real client over a scripted service.

#include <gtest/gtest.h>

#include <fstream>

#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerNameRule.h"
#include "game/scores/EnterNamePanel.h"
#include "game/scores/SocialManager.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/core/GameObject.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiText.h"
#include "tests/unit/scores/ScoresTestSupport.h"

namespace scorestest {
namespace {

using game::GameGlobals;
using game::SocialManager;
using game::SocialManagerFlags;

const char* const kAuth = ".DeviceAuthenticationRequest";
const char* const kName = ".ChangeUserDetailsRequest";
const char* const kPost = ".LogEventRequest";

// Reads the member from the first post with this event key. The result is -1 both when there is no
// such post and when the post lacks the member.
std::int64_t Posted(ScriptedService& s, const char* key, const char* member) {
    for (const auto& r : s.Sent(kPost)) {
        if (r.value("eventKey", "") == key) return r.value(member, std::int64_t{-1});
    }
    return -1;
}

// Distance and smash totals share one request class, so counting by class alone would mix them.
// The event key tells them apart.
int Posts(ScriptedService& s, const char* key) {
    int n = 0;
    for (const auto& r : s.Sent(kPost)) n += r.value("eventKey", "") == key;
    return n;
}

// Clears the data in memory after saving, so a name seen later in the test can only have been
// loaded from the file.
void SaveName(const std::string& name) {
    GameGlobals::PlayerData.PlayerName = name;
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    GameGlobals::PlayerData = {};
}

// A product that ends in exactly one half goes to the even neighbour: 0.25 gives 2.5 and then 2,
// 0.75 gives 7.5 and then 8. In single precision 1.05 times ten is exactly 10.5, which becomes 10
// where rounding half up would give 11. A distance too large for the integer, such as 1e30, stops
// at the maximum and does not overflow.
TEST(DistanceForPost, TimesTenInSinglePrecisionHalvesToEven) {
    struct Case {
        float distance;
        std::int64_t posted;
    };
    for (const Case& c : {Case{0.25f, 2}, Case{0.75f, 8}, Case{45.7f, 457}, Case{0.0f, 0}, Case{1.05f, 10},
                          Case{1e30f, INT64_MAX}}) {
        EXPECT_EQ(SocialManager::DistanceForPost(c.distance), c.posted) << c.distance;
    }
}

// Helpers around the name dialog. DialogShown copes with a scene that has no dialog, but Type and
// Status dereference it, so they may be used only while the start scene is loaded.
class StartUp : public ScoresTest {
protected:
    game::EnterNamePanel* Dialog() const { return engine->FindComponent<game::EnterNamePanel>(true); }
    bool DialogShown() const { return Dialog() && Dialog()->Object().ActiveInHierarchy(); }
    void Type(const std::string& text) { Dialog()->NameInputField->SetText(text); }
    std::string Status() const { return Dialog()->StatusText->text; }
};

TEST_F(StartUp, AFreshDataFolderAsksForANameAndWaits) {
    Start();
    EXPECT_TRUE(DialogShown());
    Run(5);
    EXPECT_EQ(engine->SceneName(), "StartScene");
    EXPECT_TRUE(DialogShown());
}

TEST_F(StartUp, ASavedNameGoesToTheMainMenuThroughTheLoadingScene) {
    SaveName("Ann");
    Start();
    EXPECT_FALSE(DialogShown());
    // Five frames are enough to leave the start scene, yet few enough to catch the loading scene
    // before it moves on.
    Run(0.1);
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
    EXPECT_TRUE(RunUntil([&] { return engine->SceneName() == "MainMenuScene"; }, 3));
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Ann");
    // The manager went along; the start scene's dialog did not.
    ASSERT_NE(SocialManager::Instance(), nullptr);
    EXPECT_EQ(engine->FindComponent<game::EnterNamePanel>(true), nullptr);
}

// The files are spoiled before Start, so the start-up has to read them. They must count as no
// saved name, which opens the dialog, and the OK press must still work afterwards.
TEST_F(StartUp, DamagedRecordsDoNotStopTheStartUp) {
    for (const char* file : {"/Li.dat", "/Si.dat", "/Pi.dat"}) {
        std::ofstream(dir.Path() + "/data" + file) << "not a record \x01\x02";
    }
    Start();
    EXPECT_TRUE(DialogShown());
    Type("Ann");
    ClickUi("OKButton");
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Ann");
}

TEST_F(StartUp, ASecondManagerArrivingWithTheSceneRemovesItself) {
    SaveName("Ann");
    Start();
    SocialManager* first = SocialManager::Instance();
    // Loading the start scene again brings a second manager while the first is still alive. The
    // pointer comparison shows that it is the newcomer that goes, and the count shows that it is
    // really removed.
    engine->LoadSceneNow("StartScene");
    Run(0.1);
    EXPECT_EQ(SocialManager::Instance(), first);
    EXPECT_EQ(engine->FindComponents<SocialManager>(true).size(), 1u);
}

// Each case is a complete start with a dialog of its own. A case that leaves must store the name,
// raise the name flag and change the scene; a case that stays must do none of these.
TEST_F(StartUp, TheNameDialog) {
    struct Case {
        std::string typed;
        const char* button;
        bool leaves;
        std::string stored;   // when it leaves
        bool saysWhy;         // when it stays
    };
    const Case cases[] = {
        {"", "OKButton", false, "", false},                  // empty OK is ignored
        {"   ", "OKButton", false, "", true},                // blanks only: refused, with the reason
        {"a\u202Eb", "OKButton", false, "", true},           // a format character (bidi override)
        {std::string(21, 'x'), "OKButton", true, std::string(20, 'x'), false},  // the field holds 20
        {"Zoë", "OKButton", true, "Zoë", false},
        {" Ann ", "OKButton", true, " Ann ", false},  // kept exactly as typed
        {"", "CancelButton", true, "NoName", false},
        {"Bob", "CancelButton", true, "NoName", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " " + c.button);
        // The framework has already set up the fixture once, so each round first takes that down.
        // The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        std::filesystem::remove(dir.Path() + "/data/Pi.dat");
        Start();
        ASSERT_TRUE(DialogShown());
        Type(c.typed);
        ClickUi(c.button);
        if (!c.leaves) {
            ASSERT_TRUE(DialogShown());
            // A refused name comes with an explanation, but an empty field leaves the status
            // blank.
            EXPECT_EQ(!Status().empty(), c.saysWhy);
            EXPECT_TRUE(GameGlobals::PlayerData.PlayerName.empty());
            EXPECT_FALSE(SocialManagerFlags::Synchronise_UserName);
            continue;
        }
        EXPECT_FALSE(DialogShown());
        EXPECT_EQ(GameGlobals::PlayerData.PlayerName, c.stored);
        EXPECT_TRUE(SocialManagerFlags::Synchronise_UserName);
        EXPECT_TRUE(RunUntil([&] { return engine->SceneName() == "LoadingScene"; }, 1));
        // Saved: the next start asks no more.
        engine.reset();
        // Emptying the memory leaves the file as the only source of the name for the second start.
        GameGlobals::PlayerData = {};
        Start();
        EXPECT_FALSE(DialogShown());
        EXPECT_EQ(GameGlobals::PlayerData.PlayerName, c.stored);
    }
}

// A name an earlier run kept that the rule refuses (seven U+FB2C are 21 code points in NFC,
// the service's count) is never sent: the dialog asks again, with the old name and the reason.
TEST_F(StartUp, ASavedNameTheRuleRefusesIsAskedForAgainAndNeverSent) {
    using Verdict = game::PlayerNameRule::Verdict;
    const struct {
        std::string saved;
        Verdict verdict;
        std::string inField;
    } cases[] = {
        {"\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC", Verdict::TooLong,
         "\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC\xEF\xAC\xAC"},
        {"Ann\xE2\x80\xAE", Verdict::HiddenCharacter, "Ann\xE2\x80\xAE"},
        {"\xE3\x80\x80", Verdict::NothingVisible, "\xE3\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        TearDown();
        SetUp();
        SaveName(c.saved);
        Start();
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(Dialog()->NameInputField->text, c.inField);
        EXPECT_EQ(Status(), std::string(SocialManager::SAVED_NAME_REFUSED) + " " + game::PlayerNameRule::Explain(c.verdict));
        // Waiting for authentication first gives the check below its meaning: without it, the name
        // might be missing only because there was no session yet.
        ASSERT_TRUE(RunUntil([&] { return service->Count(kAuth) == 1; }, 3));
        Run(1);
        EXPECT_EQ(service->Count(kName), 0);
        EXPECT_EQ(engine->SceneName(), "StartScene");
    }
    // Continues with the last case's engine, still at the open dialog. The first name that ever
    // reaches the service must be the corrected one.
    Type("Ann");
    ClickUi("OKButton");
    ASSERT_TRUE(RunUntil([&] { return service->Count(kName) == 1; }, 2));
    EXPECT_EQ(service->Sent(kName)[0]["displayName"], "Ann");
}

// Both handlers run without a frame between them, as two quick presses might. If the second press
// counted, cancelling would replace "Ann" with "NoName".
TEST_F(StartUp, ASecondPressOnTheDialogIsIgnored) {
    Start();
    Type("Ann");
    SocialManager::Instance()->OKButtonClicked();
    SocialManager::Instance()->ExitButtonClicked();
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Ann");
}

// Starts with a saved name, so unless a test clears it the dialog stays closed and the name can be
// sent without any input.
class FlagCycle : public ScoresTest {
protected:
    void SetUp() override {
        ScoresTest::SetUp();
        SaveName("Ann");
    }
    bool AllRaised() const {
        return SocialManagerFlags::Synchronise_DeviceAuthentiction && SocialManagerFlags::Synchronise_UserName &&
               SocialManagerFlags::Synchronise_DistanceScore && SocialManagerFlags::Synchronise_BatSmashScore;
    }
    bool Authenticated() const { return Client()->IsAuthenticated(); }
};

TEST_F(FlagCycle, NothingForTwoSecondsThenAuthenticationThenNameAndTotals) {
    // In the file: the main menu loads the records again.
    ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
    // The name was saved and then cleared from memory, so the record is loaded before the totals
    // are added. Saving without that would overwrite "Ann" with an empty name.
    GameGlobals::PlayerData.Distance = 45.7f;
    GameGlobals::PlayerData.Smash = 38;
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    Start();
    // Start has already run one frame, so this reaches about 1.92 s, just short of the first
    // attempt. The 0.3 s window after it covers the two-second mark.
    Run(1.9);
    EXPECT_EQ(service->Count(kAuth), 0);
    ASSERT_TRUE(RunUntil([&] { return service->Count(kAuth) == 1; }, 0.3));
    EXPECT_EQ(service->Count(kName), 0);  // the other flags start lowered
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_BAT_SMASH") == 1; }, 1));
    // The extra half second gives a repeated request time to show up, so the counts of one below
    // also rule out duplicates.
    Run(0.5);
    EXPECT_EQ(GameGlobals::ServiceUserID, "player-1");
    ASSERT_EQ(service->Count(kName), 1);
    EXPECT_EQ(service->Sent(kName)[0]["displayName"], "Ann");
    ASSERT_EQ(Posts(*service, "POST_END_DIST"), 1);
    EXPECT_EQ(Posted(*service, "POST_END_DIST", "DIST"), 457);
    EXPECT_EQ(Posted(*service, "POST_BAT_SMASH", "SMASH"), 38);
    EXPECT_EQ(service->Count(kAuth), 1);
    EXPECT_FALSE(SocialManagerFlags::Synchronise_UserName || SocialManagerFlags::Synchronise_DistanceScore);
}

// The missing name holds back only its own request: the totals are posted, while the name flag
// stays raised. Filling in the name is then enough to send it, without raising the flag again.
TEST_F(FlagCycle, NoNameGoesOutUntilThePlayerHasChosenOne) {
    SaveName("");  // a first start: the dialog is open
    Start();
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_BAT_SMASH") == 1; }, 3));
    Run(2);
    EXPECT_EQ(service->Count(kName), 0);
    EXPECT_TRUE(SocialManagerFlags::Synchronise_UserName);
    GameGlobals::PlayerData.PlayerName = "Ann";
    ASSERT_TRUE(RunUntil([&] { return service->Count(kName) == 1; }, 1));
    EXPECT_EQ(service->Sent(kName)[0]["displayName"], "Ann");
}

TEST_F(FlagCycle, WithoutASessionTheTotalWaitsRaisedAndGoesOnceAuthenticated) {
    // A held request is already recorded, so the test can see it in flight while no session
    // exists. The distance flag raised meanwhile must survive until the reply is released, and
    // then lead to a single post.
    service->Set(kAuth, Reply::Hold);
    Start();
    ASSERT_TRUE(RunUntil([&] { return service->Count(kAuth) == 1; }, 3));
    SocialManagerFlags::Synchronise_DistanceScore = true;
    Run(1);
    EXPECT_EQ(Posts(*service, "POST_END_DIST"), 0);
    EXPECT_TRUE(SocialManagerFlags::Synchronise_DistanceScore);
    EXPECT_EQ(service->Count(kAuth), 1);  // one in flight at a time
    service->Set(kAuth, Reply::Success);
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_END_DIST") == 1; }, 2));
    Run(0.5);
    EXPECT_EQ(Posts(*service, "POST_END_DIST"), 1);
}

// The gaps between tries double: 1, 2, 4 and 8 s. By 10.5 s the tries at 2, 3, 5 and 9 s have gone
// out, and by 18.5 s the one at 17 s as well. Another doubling puts the sixth at about 33 s,
// inside the last run, which ends at 38.5 s; it succeeds and ends the series.
TEST_F(FlagCycle, FailedRequestsAreRetriedWithBackOff) {
    struct Case {
        const char* failing;
        const char* eventKey;  // for posts
    };
    for (const Case& c : {Case{kAuth, ""}, Case{kName, ""}, Case{kPost, "POST_END_DIST"}}) {
        SCOPED_TRACE(c.failing);
        TearDown();
        SetUp();
        // A new service starts with empty records and replies, so counts from the round before do
        // not add up. It must be in place before Start hands it to the transport.
        service = std::make_shared<ScriptedService>();
        service->Set(c.failing, Reply::Failure);
        Start();
        // Tries at about 2, 3, 5, 9 and 17 s (the first once the service is tried), not every step.
        Run(2.5);
        auto count = [&] {
            return std::string(c.eventKey).empty() ? service->Count(c.failing) : Posts(*service, c.eventKey);
        };
        const int first = count();
        EXPECT_EQ(first, 1);
        Run(8.0);  // up to 10.5 s
        EXPECT_EQ(count(), 4);
        Run(8.0);  // up to 18.5 s
        EXPECT_EQ(count(), 5);
        service->Set(c.failing, Reply::Success);
        Run(20);
        EXPECT_EQ(count(), 6);  // one more, and then no more
    }
}

// Raising a flag that is already raised adds nothing, and the total is read only when the post is
// built. So 10 and 2.5 go out as one post of 12.5, which is 125 in tenths.
TEST_F(FlagCycle, WhileTheServiceIsAwayNothingGoesAndTwoRunsGiveOnePostOfTheSum) {
    service->SetUp(false);
    Start();
    Run(3);
    EXPECT_TRUE(AllRaised());
    GameGlobals::PlayerData.Distance += 10.0f;  // two ends of run
    SocialManagerFlags::Synchronise_DistanceScore = true;
    Run(1);
    GameGlobals::PlayerData.Distance += 2.5f;
    SocialManagerFlags::Synchronise_DistanceScore = true;
    Run(1);
    // Even a refused exchange would be recorded, so empty records mean that the client did not
    // attempt one.
    EXPECT_TRUE(service->Sent(kAuth).empty() && service->Sent(kPost).empty());
    service->SetUp(true);
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_BAT_SMASH") == 1; }, 3));
    Run(1);
    EXPECT_EQ(service->Count(kAuth), 1);
    EXPECT_EQ(service->Count(kName), 1);
    ASSERT_EQ(Posts(*service, "POST_END_DIST"), 1);
    EXPECT_EQ(Posted(*service, "POST_END_DIST", "DIST"), 125);
}

// After a loss the client must authenticate again and send name and totals once more, even those
// that had already been accepted.
TEST_F(FlagCycle, LossAndReturnSendsTheWholeSetAgain) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_BAT_SMASH") == 1; }, 4));
    Run(0.5);
    service->SetUp(false);
    SocialManagerFlags::Synchronise_DistanceScore = true;  // its post finds the service gone
    ASSERT_TRUE(RunUntil([&] { return !Client()->IsAvailable(); }, 3));
    Run(0.5);
    EXPECT_TRUE(AllRaised());
    service->SetUp(true);
    ASSERT_TRUE(RunUntil([&] { return service->Count(kAuth) == 2 && service->Count(kName) == 2; }, 5));
    ASSERT_TRUE(RunUntil([&] { return Posts(*service, "POST_BAT_SMASH") == 2; }, 5));
    // The post that met the missing service was recorded as well, so the exact number is open and
    // only a lower bound is checked.
    EXPECT_GE(Posts(*service, "POST_END_DIST"), 2);
}

TEST_F(FlagCycle, OnlyANonEmptyUserIdIsKept) {
    GameGlobals::ServiceUserID = "earlier";
    service->userId = "";
    Start();
    ASSERT_TRUE(RunUntil([&] { return service->Count(kAuth) == 1; }, 3));
    // The count rises when the request arrives, before its answer is handled. The extra frames let
    // the empty id reach the game, where it must not replace the earlier one.
    Run(0.5);
    EXPECT_EQ(GameGlobals::ServiceUserID, "earlier");
}

}  // namespace
}  // namespace scorestest
