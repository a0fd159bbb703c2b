// The advert service's promises whatever its backend does, and the house adverts:
// a countdown, Skip after 2 s, a paused game that gets no input, broken cards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <thread>

#include "platform/ads/AdService.h"
#include "platform/ads/HouseAdBackend.h"
#include "platform/ads/HouseAdCard.h"
#include "platform/ads/TestAdBackend.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

using nlohmann::json;
using Answering = fb::TestAdBackend::Answering;

// Puts the advert service through its paces with two backends, one scripted so that a test chooses
// when and how it answers, and one that plays house cards from a folder. The fixtures move a
// backend into the engine, keep a plain pointer to it for steering, and gather what the callback
// reports in `results`. Answers arrive at a later frame, so a test asks, steps frames and then
// looks. The last tests leave the engine out and feed card files straight to the loader, mostly by
// breaking one field of the valid card built here.
json Card(const std::string& title, float duration = 5) {
    return {{"title", title},
            {"text", "A line."},
            {"duration", duration},
            {"background", {0.2, 0.4, 0.8}},
            {"picture",
             {{{"shape", "circle"}, {"at", {0.5, 0.5}}, {"radius", 0.2}, {"color", {1, 0.8, 0.2}}},
              {{"shape", "rect"}, {"at", {0, 0}}, {"size", {1, 0.2}}, {"radius", 0.05}},
              {{"shape", "polygon"}, {"points", {{0, 0}, {1, 0}, {0.5, 1}}}},
              {{"shape", "image"}, {"image", "Missing"}, {"at", {0, 0}}, {"size", {0.1, 0.1}}}}}};
}

// The backend belongs to the service once installed; `test` and `house` are borrowed pointers and
// hold good only until the next backend is set up. A test that loops over cases calls the With...
// method again in each round, which replaces the pointer.
class AdServiceTest : public UiTest {
protected:
    // Leaves the service uninitialised, so that a test can look at it before Initialise or choose
    // the identifier itself. The pointer is taken before the move, because the unique_ptr is empty
    // afterwards.
    fb::AdService& WithTestBackend() {
        Start();
        auto backend = std::make_unique<fb::TestAdBackend>();
        test = backend.get();
        return fb::InstallAds(*engine, std::move(backend));
    }
    // Unlike WithTestBackend, this also initialises the service. Cards must be under content/ads
    // in the temporary folder by the time a test shows one; `spacing` is the wait between adverts
    // in seconds.
    fb::AdService& WithHouseBackend(float spacing = 30) {
        Start();
        auto backend = std::make_unique<fb::HouseAdBackend>(dir / "content", spacing);
        house = backend.get();
        fb::AdService& ads = fb::InstallAds(*engine, std::move(backend));
        ads.Initialise("house-test", false);
        return ads;
    }
    // Shows one advert and collects its results.
    void Show(fb::AdService& ads) {
        ads.Show([this](fb::AdResult r) {
            results.push_back(r);
            // Once false this stays false, so one callback on a wrong thread is still seen at the
            // end, whatever the later ones do.
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
    }
    // The frame's run for `seconds` of the runner's clock.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f)); }

    fb::TestAdBackend* test = nullptr;
    fb::HouseAdBackend* house = nullptr;
    std::vector<fb::AdResult> results;
    // Taken as the fixture is constructed, which happens on the same thread that runs the test
    // body and steps the frames.
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
};

// However the backend answers, the game's callback runs exactly once, on the main
// thread, never inside Show; the answer that never comes counts as failed.
TEST_F(AdServiceTest, EveryShowGetsExactlyOneResultOnTheMainThread) {
    // The backend is preset to Skipped, while the late cases are answered with Finished. The
    // expected column therefore tells the two sources apart, and Failed in the last row can have
    // come from neither.
    struct Case {
        const char* name;
        Answering answering;
        bool answerFromThread;
        fb::AdResult expected;
    };
    const Case cases[] = {
        {"at once", Answering::AtOnce, false, fb::AdResult::Skipped},
        {"twice", Answering::Twice, false, fb::AdResult::Skipped},
        {"late", Answering::Late, false, fb::AdResult::Finished},
        {"late, from another thread", Answering::Late, true, fb::AdResult::Finished},
        {"never", Answering::Never, false, fb::AdResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rounds share one fixture, so the results of the round before have to go.
        // `onMainThread` is left as it is, since a single failure should count for the whole test.
        results.clear();
        fb::AdService& ads = WithTestBackend();
        ads.Initialise("id-1", false);
        test->answering = c.answering;
        test->result = fb::AdResult::Skipped;
        ASSERT_TRUE(ads.IsReady());
        Show(ads);
        // This holds for the backend that answers at once too: its answer has to be kept until a
        // frame runs.
        EXPECT_TRUE(results.empty()) << "never inside Show";
        EXPECT_FALSE(ads.IsReady()) << "not ready while a show is open";
        Frames(2);
        if (c.answering == Answering::Late) {
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(test->Held(), 1);
            if (c.answerFromThread) {
                // With the answer given off the main thread, the `onMainThread` check below covers
                // the hand-over between threads and not just the delay.
                test->AnswerHeldFromAnotherThread(fb::AdResult::Finished);
            } else {
                test->AnswerHeld(fb::AdResult::Finished);
            }
            EXPECT_TRUE(results.empty()) << "only at the next frame";
            Frames(1);
        }
        if (c.answering == Answering::Never) {
            EXPECT_TRUE(results.empty());
            // One second more than the service's own limit, turned into whole frames at 60 a
            // second, so that rounding cannot leave the wait just short.
            Seconds(static_cast<float>(fb::AdService::kAnswerTimeout) + 1);
        }
        // Spare frames give a surplus answer time to show up. ElementsAre wants exactly one
        // element, so the "twice" case would fail here if both answers got through.
        Frames(3);
        EXPECT_THAT(results, ::testing::ElementsAre(c.expected));
        EXPECT_TRUE(onMainThread);
        EXPECT_FALSE(ads.Showing());
        EXPECT_EQ(test->Count("Show"), 1);
    }
}

TEST_F(AdServiceTest, BeforeInitialiseNothingIsReadyAndAShowFails) {
    fb::AdService& ads = WithTestBackend();
    EXPECT_FALSE(ads.IsReady());
    // Even a show that is refused outright gets its callback, and at a frame like the others.
    Show(ads);
    Frames(1);
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Failed));
    EXPECT_THAT(test->calls, ::testing::IsEmpty()) << "the backend is not asked before it is initialised";

    // The second argument turns up as the word "test" in the recorded call, so this checks that
    // both arguments reach the backend.
    ads.Initialise("the-game", true);
    EXPECT_THAT(test->calls, ::testing::ElementsAre("Initialise the-game test"));
    // From here on readiness follows the backend's flag, in both directions and without a frame in
    // between.
    test->ready = false;
    EXPECT_FALSE(ads.IsReady());
    test->ready = true;
    EXPECT_TRUE(ads.IsReady());
}

// A second show while one is open fails on its own; the first keeps its answer.
TEST_F(AdServiceTest, ASecondShowWhileOneIsOpenFailsAlone) {
    fb::AdService& ads = WithTestBackend();
    ads.Initialise("id", false);
    // A held answer keeps the first show open while the second is made.
    test->answering = Answering::Late;
    Show(ads);
    Show(ads);
    Frames(1);
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Failed));
    EXPECT_EQ(test->Count("Show"), 1);
    test->AnswerHeld(fb::AdResult::Finished);
    Frames(1);
    // Results stand in order of arrival, not of the calls: the refused second show reports first.
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Failed, fb::AdResult::Finished));
}

TEST_F(AdServiceTest, TheIdentifierIsTheProjectSetting) {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    // This engine reads the game's own content folder and needs no scene, as the identifier comes
    // from the project settings. The fixture's engine below has a project without one.
    fb::Engine game(config);
    EXPECT_FALSE(fb::AdService::IdentifierSetting(game.Project()).empty());

    Start();
    EXPECT_EQ(fb::AdService::IdentifierSetting(engine->Project()), "") << "none in this project";
}

class HouseAdTest : public AdServiceTest {
protected:
    // The two cards last 5 s and 3 s, so the length of a show tells which one was played.
    void SetUp() override {
        AdServiceTest::SetUp();
        dir.Write("content/ads/A.json", Card("First").dump());
        dir.Write("content/ads/B.json", Card("Second", 3).dump());
    }
    fb::Vec2 SkipCenter() const { return fb::HouseAdLayout(1280, 720).skip.Center(); }
};

// An advert plays out: the game is paused and deaf meanwhile, and its time does
// not move; a UI button under the finger is not pressed.
TEST_F(HouseAdTest, AnAdvertPlaysToItsEndOverAPausedGameThatGetsNoInput) {
    fb::AdService& ads = WithHouseBackend();
    fb::GameObject* canvas = MakeCanvas();
    // The box fills the whole 1280 by 720 area, so a tap at its middle would press the button if
    // input got through. The same tap after the advert counts one click, which shows that the
    // earlier zero was no missed target.
    fb::GameObject* under = MakeBox("Under", canvas, {0, 0}, {1280, 720});
    under->AddComponent<fb::UiImage>();
    int clicks = 0;
    under->AddComponent<fb::Button>()->Clicked.Add([&clicks](fb::Button&, const fb::EventArgs&) { ++clicks; });
    Frames(1);
    ASSERT_TRUE(ads.IsReady());
    Show(ads);
    EXPECT_TRUE(ads.Covering());
    Frames(1);
    EXPECT_EQ(engine->TimeScale(), 0);
    // Read after the frame that paused the game, so that it is the value that has to stand still.
    const double gameTime = engine->Time().time;

    Tap({640, 360});
    engine->Input().Queue({fb::InputEventKind::Key, 0, {}, 0, "return"});
    Frames(1);
    EXPECT_TRUE(engine->Input().Events().empty());
    EXPECT_FALSE(engine->Input().KeyDown("return"));
    EXPECT_EQ(clicks, 0);

    // Card A lasts 5 s, or 300 frames. These 270 and the few already run stay below that, and the
    // 30 that follow go past it.
    Seconds(4.5f);
    EXPECT_THAT(results, ::testing::IsEmpty());
    EXPECT_EQ(engine->Time().time, gameTime) << "game time stands still";
    Seconds(0.5f);
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Finished));
    EXPECT_FALSE(ads.Covering());
    EXPECT_EQ(engine->TimeScale(), 1) << "the time scale comes back";
    Tap({640, 360});
    EXPECT_EQ(clicks, 1) << "input reaches the game again";
}

// Skip only shows after 2 s; then a tap on it or Escape skips. The time scale the
// game had (a paused panel's 0 too) comes back.
TEST_F(HouseAdTest, SkipAfterTwoSecondsByTapOrEscape) {
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "escape" : "tap");
        results.clear();
        fb::AdService& ads = WithHouseBackend();
        // A value other than 1 shows that the old scale is restored and not merely set to the
        // default.
        engine->SetTimeScale(0.5f);
        Show(ads);
        // At 90 frames the advert is short of the 120 that make 2 s, so both ways out are tried
        // too early on purpose. The 30 frames further down, with those the tries took, bring it
        // past.
        Seconds(1.5f);
        EXPECT_FALSE(house->SkipVisible());
        EXPECT_FALSE(ads.ElementCenter(fb::HouseAdBackend::kSkipElement));
        Tap(SkipCenter());
        engine->Input().Queue({fb::InputEventKind::Key, 0, {}, 0, "escape"});
        Frames(1);
        EXPECT_TRUE(ads.Covering()) << "no way out before 2 s";
        Seconds(0.5f);
        ASSERT_TRUE(house->SkipVisible());
        // Has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(ads.ElementCenter(fb::HouseAdBackend::kSkipElement));
        EXPECT_EQ(*ads.ElementCenter(fb::HouseAdBackend::kSkipElement), SkipCenter());
        if (byEscape) {
            engine->Input().Queue({fb::InputEventKind::Key, 0, {}, 0, "escape"});
            Frames(1);
        } else {
            Tap({10, 10});
            EXPECT_TRUE(ads.Covering()) << "a tap beside Skip does nothing";
            Tap(SkipCenter());
        }
        Frames(1);
        EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Skipped));
        EXPECT_FALSE(ads.Covering());
        EXPECT_EQ(engine->TimeScale(), 0.5f);
    }
}

TEST_F(HouseAdTest, CardsTakeTurnsAndKeepTheirSpacing) {
    fb::AdService& ads = WithHouseBackend(10);
    Show(ads);
    // 312 frames end card A's 5 s and reach only about 0.2 s into the 10 s spacing.
    Seconds(5.2f);
    json dump = ads.DumpJson();
    EXPECT_EQ(dump["state"]["lastCard"], "A");
    EXPECT_FALSE(ads.IsReady()) << "inside the spacing";
    Seconds(10);
    ASSERT_TRUE(ads.IsReady());
    Show(ads);
    // 192 frames are enough for B's 180 but not for A's 300, so a second result by now also proves
    // that the other card had its turn.
    Seconds(3.2f);
    EXPECT_EQ(ads.DumpJson()["state"]["lastCard"], "B");
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Finished, fb::AdResult::Finished))
        << "B lasts 3 s";
    EXPECT_EQ(ads.DumpJson()["shows"], 2);
}

// A card that cannot be loaded fails its show; a folder of broken cards is never ready.
TEST_F(HouseAdTest, ABrokenCardFails) {
    // Cut off in the middle of a string, this replaces the good card A before the backend is made.
    // A is first in turn, so the show below meets it although B is sound.
    dir.Write("content/ads/A.json", "{\"title\": \"half");
    // With no spacing, the "not ready" at the end can come only from the cards and not from a wait
    // after the failed show.
    fb::AdService& ads = WithHouseBackend(0);
    ASSERT_TRUE(ads.IsReady()) << "B still loads";
    Show(ads);
    Frames(1);
    EXPECT_THAT(results, ::testing::ElementsAre(fb::AdResult::Failed));
    EXPECT_FALSE(ads.Covering());

    // Well-formed JSON that lacks a required field. With A still broken no playable card is left,
    // and the change has to be noticed without a new backend.
    dir.Write("content/ads/B.json", json{{"title", "no text"}}.dump());
    EXPECT_FALSE(ads.IsReady());
}

TEST(HouseAdCard, LoadNamesTheFileAndWhatIsWrong) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Each broken card starts as a copy of the valid one with a single field spoilt, so the
    // message has to be about that field. Shapes are named by index from zero: the second one
    // gives picture[1].
    json badShape = Card("x");
    badShape["picture"][1]["shape"] = "star";
    json badColor = Card("x");
    badColor["background"] = {1, 2};
    const Case cases[] = {
        {"not JSON", "{", "parse"},
        {"no title", json{{"text", "t"}}.dump(), "\"title\""},
        {"too long", Card("x", 90).dump(), "duration"},
        {"unknown shape", badShape.dump(), "picture[1].shape"},
        {"bad colour", badColor.dump(), "background"},
        {"a coordinate past the box", [] {
             json c = Card("x");
             c["picture"][0]["at"] = {1e30, 0};
             return c.dump();
         }(), "picture[0].at must be between -10 and 10"},
        {"too many shapes", [] {
             json c = Card("x");
             // One more than the limit of 256. The polygon case below does the same with its
             // points.
             c["picture"] = json(std::vector<json>(257, c["picture"][0]));
             return c.dump();
         }(), "more than 256 shapes"},
        {"a polygon of too many points", [] {
             json c = Card("x");
             c["picture"] = json::array({{{"shape", "polygon"}, {"points", std::vector<json>(257, {0.5, 0.5})}}});
             return c.dump();
         }(), "picture[0].points must hold 3 to 256 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("card.json", c.text);
        fb::HouseAdCard card;
        std::string error;
        EXPECT_FALSE(fb::HouseAdCard::Load(path, card, error));
        // The message must name the file as well as the fault, since whoever reads it has a folder
        // of cards to search.
        EXPECT_THAT(error, ::testing::HasSubstr(path));
        EXPECT_THAT(error, ::testing::HasSubstr(c.says));
    }
    fb::HouseAdCard card;
    std::string error;
    EXPECT_FALSE(fb::HouseAdCard::Load(dir / "none.json", card, error));
    // Whatever is at the path, the card is read without waiting on it.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
    // does here. A loader that simply opened the path would hang the test instead of failing it.
    EXPECT_FALSE(fb::HouseAdCard::Load(dir / "fifo.json", card, error));
    EXPECT_THAT(error, ::testing::HasSubstr("fifo.json: /: not a regular file"));
    // The same `card` went through the failed loads above, so this also shows that they leave
    // nothing behind that spoils the fields checked below.
    EXPECT_TRUE(fb::HouseAdCard::Load(dir.Write("good.json", Card("Good", 4).dump()), card, error)) << error;
    EXPECT_EQ(card.title, "Good");
    EXPECT_EQ(card.duration, 4);
    EXPECT_EQ(card.picture.size(), 4u);
}

// Every card the game ships loads.
TEST(HouseAdCard, TheGamesCardsLoad) {
    // Counted because a loop over an empty folder would pass without checking anything. Each entry
    // of the folder is loaded, so a file there that is no card fails this test.
    int cards = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(FB_CONTENT_DIR) + "/ads")) {
        fb::HouseAdCard card;
        std::string error;
        EXPECT_TRUE(fb::HouseAdCard::Load(entry.path().string(), card, error)) << error;
        ++cards;
    }
    EXPECT_GE(cards, 1);
}

}  // namespace
}  // namespace fbtest
