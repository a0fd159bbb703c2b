// The leaderboard dialog in the real main menu, reached through the start scene, over a
// scripted service: which rows show where, the player's own row, flags, hostile names,
// failures, and answers that come too late.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/globals/GameGlobals.h"
#include "game/scores/LeaderBoardEntry.h"
#include "game/scores/LeaderButton.h"
#include "game/scores/LeaderPanel.h"
#include "game/scores/SocialManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "tests/unit/scores/ScoresTestSupport.h"

namespace scorestest {
namespace {

using game::GameGlobals;
using nlohmann::json;

// Request names. Alone they set a reply or count the calls; joined with a board's code, such as
// LDR_END_DIST, they are the key to its scripted rows.
const std::string kTop = ".LeaderboardDataRequest";
const std::string kAround = ".AroundMeLeaderboardRequest";

// One row as the service sends it. DIST is in tenths, so 457 is shown as 45.7.
json Row(int rank, const std::string& id, long long dist, const std::string& country = "de") {
    return {{"userId", id}, {"userName", "Name" + id}, {"country", country}, {"rank", rank}, {"DIST", dist}};
}
// Ranks run from 1 to count with scores falling from 999. The player takes the place given by
// playerAt; as ranks start at 1, the default 0 leaves the player out.
json Rows(int count, int playerAt = 0) {
    json rows = json::array();
    for (int i = 1; i <= count; ++i) rows.push_back(Row(i, i == playerAt ? "player-1" : "u" + std::to_string(i), 1000 - i));
    return rows;
}

// A row copied out by value, so it can be checked whatever later happens to the game objects it
// came from.
struct Shown {
    float y;
    std::string position, name, flag;
    bool positionShown, outlined, yellow;
};

class Leaderboard : public ScoresTest {
protected:
    void SetUp() override {
        ScoresTest::SetUp();
        GameGlobals::PlayerData.PlayerName = "Me";
        ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    }
    // Boots into the main menu with the player signed in.
    void ToMainMenu() {
        Start();
        ASSERT_TRUE(RunUntil([&] { return engine->SceneName() == "MainMenuScene"; }, 6));
        // Signing in ends after the scene has loaded. Opening the dialog before the id is known
        // would keep the panel from asking for the rows around the player.
        ASSERT_TRUE(RunUntil([&] { return GameGlobals::ServiceUserID == "player-1"; }, 2));
        Run(0.2);
    }
    // Looked up anew on each call, so it follows a change of scene or a rebuilt engine; null where
    // no button is found.
    game::LeaderPanel* Panel() const {
        auto* button = engine->FindComponent<game::LeaderButton>(true);
        return button ? button->Dialog() : nullptr;
    }
    // Waits until the busy indicator goes, which happens on a failed answer as well. Tests that
    // hold the answer back click the button themselves, because this wait would run out.
    void Open() {
        ClickUi("LeaderButton");
        ASSERT_TRUE(RunUntil([&] { return !Panel()->ProgressImage->ActiveSelf(); }, 3));
    }
    std::vector<Shown> Table() const {
        std::vector<Shown> out;
        for (fb::GameObject* child : Panel()->Object().Children()) {
            auto* e = child->GetComponent<game::LeaderBoardEntry>();
            // Skips the dialog's other children, and rows already destroyed but still listed,
            // which would mix an old answer into the new one.
            if (!e || child->IsDestroyed()) continue;
            Shown s{child->GetComponent<fb::RectTransform>()->anchoredPosition.y, e->PositionText->text,
                    e->PlayerNameText->text, e->FlagImage->image.name, e->PositionText->Object().ActiveSelf(),
                    e->PlayerNameText->Object().GetComponent<fb::Outline>()->Enabled(),
                    e->PlayerNameText->color.b < 0.1f};
            out.push_back(s);
        }
        // Sorted by height on the screen, highest first, so the index is the visible row whatever
        // the order of the children.
        std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) { return a.y > b.y; });
        return out;
    }
};

TEST_F(Leaderboard, WhichRowsShowWhere) {
    struct Case {
        const char* what;
        json top;
        json around;  // null: not asked
        std::vector<std::string> names;  // top to bottom
        int own;                         // row index of the player's row, -1 none
    };
    // Builds expected names: 1 becomes Nameu1, 0 the player's NameMe, a negative number the dotted
    // gap row.
    auto names = [](std::initializer_list<int> ids) {
        std::vector<std::string> v;
        for (int i : ids) v.push_back(i == 0 ? "NameMe" : i < 0 ? "......." : "Nameu" + std::to_string(i));
        return v;
    };
    // Empty names leave the names unchecked. In the second case the player is at index 7: five top
    // rows, the gap at 5, then u9 at 6.
    const Case cases[] = {
        {"player third of 11", Rows(11, 3), nullptr, {}, 2},
        {"player tenth", Rows(11, 10), json::array({Row(9, "u9", 5), Row(10, "player-1", 4), Row(11, "u11", 3)}), {}, 7},
        {"4 without the player, none around", Rows(4), json::array(), names({1, 2, 3, 4}), -1},
        {"3 without, 5 around", Rows(3),
         json::array({Row(40, "v1", 9), Row(41, "v2", 8), Row(42, "v3", 7), Row(43, "v4", 6), Row(44, "v5", 5)}), {}, -1},
        {"board of one", Rows(1, 1), nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new game and a service without the rows and request counts of the last
        // one. The test framework has already run SetUp once, so the first pass undoes that, and
        // its closing TearDown belongs to the last case.
        TearDown();
        service = std::make_shared<ScriptedService>();
        SetUp();
        service->rows[kTop + "LDR_END_DIST"] = c.top;
        if (!c.around.is_null()) service->rows[kAround + "LDR_END_DIST"] = c.around;
        ToMainMenu();
        Open();
        const auto table = Table();
        const bool asked = service->Count(kAround) > 0;
        EXPECT_EQ(asked, !c.around.is_null());
        // Rows around the player cut the top part to five. A null and an empty array both count as
        // empty here, so up to 11 rows stay.
        const int topShown = std::min<int>(static_cast<int>(c.top.size()), c.around.empty() ? 11 : 5);
        const int aroundShown = c.around.is_null() ? 0 : static_cast<int>(c.around.size());
        // The extra one is the gap row, present only when rows follow it: 5 + 1 + 3 gives 9 for
        // the player in tenth place, 3 + 1 + 5 gives 9 for the short board.
        ASSERT_EQ(table.size(), static_cast<std::size_t>(topShown + (aroundShown ? 1 + aroundShown : 0)));
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Rows are 32 apart starting at -75, gap row included, so the third one is at -139.
            EXPECT_FLOAT_EQ(table[i].y, -75.0f - 32.0f * static_cast<float>(i));
            EXPECT_EQ(table[i].outlined, static_cast<int>(i) == c.own) << i;
            EXPECT_EQ(table[i].yellow, static_cast<int>(i) == c.own) << i;
        }
        if (aroundShown) {
            EXPECT_EQ(table[topShown].name, ".......");
            EXPECT_FALSE(table[topShown].positionShown);
        }
        if (c.own >= 0) {
            EXPECT_EQ(table[c.own].position.substr(0, 2), "* ");
        }
        if (!c.names.empty()) {
            // Only the start is compared, because the shown text goes on with the score.
            for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(table[i].name.substr(0, c.names[i].size()), c.names[i]);
        }
    }
}

TEST_F(Leaderboard, RowsAreReadDefensivelyAndShownAsPlainText) {
    // Seven entries of which three survive. A missing rank or country is accepted, a value of the
    // wrong type drops its row, and of two rows with one id the first stays.
    service->rows[kTop + "LDR_END_DIST"] = json::array({
        {{"userId", "a"}, {"userName", "<color=red>E</color>\n\x01"}, {"country", "de"}, {"rank", 1}, {"DIST", 457}},
        {{"userId", "b"}, {"userName", "Ольга"}, {"country", "zz"}, {"rank", 2}, {"DIST", 0}},
        {{"userId", "c"}, {"userName", "東京"}, {"DIST", 5}},  // no rank, no country
        {{"userId", "d"}, {"userName", 7}, {"rank", 4}},        // wrong type: skipped
        {{"userId", "e"}, {"userName", "محمد"}, {"rank", "5"}},  // wrong type: skipped
        {{"userId", "a"}, {"userName", "again"}, {"rank", 6}},  // the same player twice: once
        "not a row",
    });
    ToMainMenu();
    Open();
    const auto t = Table();
    ASSERT_EQ(t.size(), 3u);
    // Without its line break and control character the name is exactly 20 long, the most that
    // ShownName leaves uncut.
    EXPECT_EQ(t[0].name, "<color=red>E</color> >>> 45.7");  // markup shown, not applied
    EXPECT_EQ(t[0].position, "1.");
    EXPECT_EQ(t[0].flag, "Flags/de");
    EXPECT_EQ(t[1].name, "Ольга >>> 00.0");
    EXPECT_EQ(t[1].flag, "Flags/UNKNOWN");
    EXPECT_EQ(t[2].name, "東京 >>> 00.5");
    EXPECT_EQ(t[2].position, "");  // no rank, no number
    EXPECT_EQ(t[2].flag, "Flags/UNKNOWN");
    // No around-me question: the player is unknown to these rows but the board fits.
}

TEST(ShownName, ControlsAndBreaksGoAndLongNamesAreCut) {
    struct Case {
        std::string name, shown;
    };
    // Besides control characters, the direction override, the line separator and bytes that are
    // not valid UTF-8 go. The limit is 20: a name of that length stays whole, one of 25 keeps its
    // first 20 and gains an ellipsis.
    for (const Case& c : {Case{"Zo\u00eb", "Zo\u00eb"}, Case{"a\r\nb\tc\x7f", "abc"}, Case{"x\u202Ey\u2028", "xy"},
                          Case{std::string(20, 'n'), std::string(20, 'n')},
                          Case{std::string(25, 'n'), std::string(20, 'n') + "\u2026"}, Case{"ok\xff\xc3", "ok"}}) {
        EXPECT_EQ(game::ShownName(c.name), c.shown) << c.name;
    }
}

TEST(ScoreFormat, TenthsWithAtLeastTwoWholeDigits) {
    struct Case {
        bool distance;
        std::int64_t score;
        const char* shown;
    };
    // Distances are padded to two whole digits, so 5 becomes 00.5, while 1234 simply grows to
    // 123.4. Other scores are printed as they are.
    for (const Case& c : {Case{true, 457, "45.7"}, Case{true, 5, "00.5"}, Case{true, 1234, "123.4"}, Case{true, 0, "00.0"},
                          Case{false, 38, "38"}}) {
        game::LeaderBoardItemData item(c.distance);
        item.Score = c.score;
        EXPECT_EQ(item.ScoreFormat(), c.shown);
    }
}

TEST_F(Leaderboard, AFailedAnswerShowsTheMessageAndHidesTheBusyIndicator) {
    service->Set(kTop, Reply::Failure);
    ToMainMenu();
    // Open returning without a failure is already half the check, since it waits for the busy
    // indicator to go. The message then takes the place of the rows, as a single one without a
    // number.
    Open();
    const auto t = Table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].name, game::SocialManager::UNAVAILABLE_TEXT);
    EXPECT_FALSE(t[0].positionShown);
}

TEST_F(Leaderboard, AnAnswerToAnOlderQueryOrAClosedDialogIsDropped) {
    service->rows[kTop + "LDR_END_DIST"] = Rows(2);
    service->rows[kTop + "LDR_BAT_SMASH"] = json::array({{{"userId", "s"}, {"userName", "Smasher"}, {"rank", 1}, {"SMASH", 38}}});
    // Set before the dialog opens, so that the distance query is still waiting when the toggle
    // sends the second one.
    service->Set(kTop, Reply::Hold);
    ToMainMenu();
    ClickUi("LeaderButton");
    Run(0.2);
    Panel()->BatSmashToggle->SetIsOn(true);  // a second query while the first is held
    Run(0.2);
    service->Set(kTop, Reply::Success);
    ASSERT_TRUE(RunUntil([&] { return !Panel()->ProgressImage->ActiveSelf(); }, 3));
    // Leaves time for the older answer to arrive as well; its two rows would show up in the count
    // below.
    Run(0.5);
    auto t = Table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].name, "Smasher >>> 38");
    // Closed before the answer: nothing is laid out.
    service->Set(kTop, Reply::Hold);
    // Asks again with the answer held, so that OKPressed closes the dialog first. The empty table
    // at the end also shows that the Smasher row from before is gone.
    Panel()->Show();
    Run(0.2);
    Panel()->OKPressed();
    service->Set(kTop, Reply::Success);
    Run(1);
    EXPECT_TRUE(Table().empty());
}

TEST_F(Leaderboard, NoAroundMeQuestionWhileTheServiceDoesNotKnowThePlayer) {
    // Sign-in fails, so ToMainMenu cannot be used here: it would wait for a player id that does
    // not come.
    service->Set(".DeviceAuthenticationRequest", Reply::Failure);
    service->rows[kTop + "LDR_END_DIST"] = Rows(11, 5);  // the player's id, but no session to say so
    Start();
    ASSERT_TRUE(RunUntil([&] { return engine->SceneName() == "MainMenuScene"; }, 6));
    Open();
    EXPECT_EQ(service->Count(kAround), 0);
    const auto t = Table();
    // All 11 rows stay because nothing around the player cuts them to five, and the row with the
    // player's id is not marked.
    ASSERT_EQ(t.size(), 11u);
    for (const Shown& row : t) EXPECT_FALSE(row.outlined);
}

TEST_F(Leaderboard, TheButtonDoesNothingWhileTheGameIsPaused) {
    ToMainMenu();
    // A time scale of 0 is how the game counts as paused, and the first click must leave the
    // dialog closed.
    engine->SetTimeScale(0);
    ClickUi("LeaderButton");
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
    engine->SetTimeScale(1);
    ClickUi("LeaderButton");
    EXPECT_TRUE(Panel()->Object().ActiveSelf());
    // The open dialog pauses the game itself, and closing it sets the time going again.
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    Panel()->OKPressed();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

}  // namespace
}  // namespace scorestest
