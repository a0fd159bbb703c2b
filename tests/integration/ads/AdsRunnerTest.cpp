// The rewarded advert through the real game binary: the main menu's earn button with
// our house adverts (the picture compared with the checked-in one, as the render tests
// do) and with the test backend that scripts use to skip the wait.

#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/data/Base64.h"
#include "tests/support/Process.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts the headless game as a child process, once per test, and judges it afterwards by what it
// left behind: exit code, output, JSON dumps and the saved player file. Run has to come first,
// because Dump and SavedCurrency read files that exist only after the game has written them. The
// temporary directory is the state these methods share, and gtest builds a new fixture for each
// test, so a balance saved by one test does not reach the next. A payment is checked twice, in the
// dumped globals and on disk.
const std::string kExpected = std::string(FB_SOURCE_DIR) + "/docs/screenshots/ads/house-advert.png";

class AdsRunnerTest : public ::testing::Test {
protected:
    // The shell changes into the temporary directory first, since that is where Dump looks for the
    // script's files. Paths are quoted for the shell, but backend and scene go in bare, so they
    // must stay plain words. Seed and window size are fixed to keep runs comparable.
    fbtest::ProcessResult Run(const std::string& script, const std::string& backend,
                              const std::string& scene = "AdsLab") {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --headless --scene " +
                                  scene + " --seed 1 --size 1280x720 --ads " + backend + " --data-dir " +
                                  fbtest::ShellQuote(dir / "data") + " --script " +
                                  fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/integration/ads/" + script));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    // The dump is const, so nlohmann's operator[] needs these keys to exist; it cannot add a
    // missing one.
    static int Currency(const json& dump) { return dump["globals"]["PlayerData"]["MainCurrency"]; }
    // The currency the player file holds.
    int SavedCurrency() {
        std::string line = fbtest::TempDir::Read(dir / "data/Pi.dat");
        // Only the first line is decoded. Without a newline, find gives npos and substr keeps the
        // whole text.
        line = line.substr(0, line.find('\n'));
        std::string xml, error;
        EXPECT_TRUE(fb::Base64::Decode(line, xml, error)) << error;
        const auto at = xml.find("<MainCurrency>");
        // A missing tag gives -1, which cannot be mistaken for a balance of 0.
        if (at == std::string::npos) return -1;
        // atoi stops at the closing tag's '<', so "<MainCurrency>100</MainCurrency>" gives 100.
        return std::atoi(xml.c_str() + at + std::string("<MainCurrency>").size());
    }
    static int Notices(const json& dump) {
        int n = 0;
        // Adds the comparison as 0 or 1, so a notice shown twice counts as 2.
        for (const auto& o : dump["objects"]) n += o["path"] == "Canvas/EarnButtonMessage";
        return n;
    }

    fbtest::TempDir dir;
};

// The main menu's button with our own adverts.
TEST_F(AdsRunnerTest, TheHouseAdvertShowsIsSkippedAfterTwoSecondsAndPays) {
    auto r = Run("house-advert.txt", "house", "MainMenuScene");
    // Stops here on a failed run, before Dump tries to parse files that may not have been written.
    ASSERT_EQ(r.exitCode, 0) << r.output;

    json advert = Dump("advert.json");
    EXPECT_EQ(advert["ads"]["backend"], "house");
    EXPECT_EQ(advert["ads"]["identifier"], "flingball-desktop-house") << "the project's setting";
    EXPECT_EQ(advert["ads"]["covering"], true);
    EXPECT_EQ(advert["ads"]["state"]["skipVisible"], true);
    EXPECT_EQ(advert["timeScale"], 0) << "the game is paused under the advert";
    // Also fixes the starting balance at 0, so the 100 below is exactly one payment.
    EXPECT_EQ(Currency(advert), 0) << "nothing paid while it shows";

    json after = Dump("after.json");
    EXPECT_THAT(after["ads"]["results"], ::testing::ElementsAre("skipped"));
    EXPECT_EQ(after["ads"]["covering"], false);
    EXPECT_EQ(after["timeScale"], 1);
    EXPECT_EQ(Currency(after), 100);
    EXPECT_EQ(SavedCurrency(), 100);

    EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / "advert.png", kExpected, fs::path(FB_BINARY_DIR) / "ads-screenshots"));
}

TEST_F(AdsRunnerTest, TheTestBackendPaysAtOnceAndASecondPressGetsTheNotice) {
    auto r = Run("test-backend.txt", "test");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    json paid = Dump("paid.json");
    EXPECT_EQ(paid["ads"]["backend"], "test");
    EXPECT_THAT(paid["ads"]["results"], ::testing::ElementsAre("finished"));
    EXPECT_EQ(Currency(paid), 100);
    EXPECT_EQ(Notices(paid), 0);

    json notice = Dump("notice.json");
    // The second press neither starts another advert nor pays again: shows stays at 1 and the
    // balance at 100.
    EXPECT_EQ(notice["ads"]["shows"], 1);
    EXPECT_EQ(Notices(notice), 1);
    EXPECT_EQ(Currency(notice), 100);
    EXPECT_EQ(SavedCurrency(), 100);
}

TEST_F(AdsRunnerTest, AnUnknownBackendIsRefused) {
    auto r = Run("test-backend.txt", "network");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, ::testing::HasSubstr("--ads needs house or test"));
}

// Where a player who cannot afford the extra life looks for currency: the button
// shows with the failure panel, works although the panel pauses the game, and the
// advert gives the pause back to the panel.
TEST_F(AdsRunnerTest, TheFailurePanelOffersAnAdvert) {
    auto r = Run("failed-run.txt", "house", "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string button = "MainCanvas/EndGamePanel/Card/EarnButton";
    auto active = [](const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] == path) return o["active"].get<bool>();
        }
        return false;
    };
    json failed = Dump("failed.json");
    ASSERT_TRUE(active(failed, button)) << "the failure panel shows the button";
    EXPECT_TRUE(active(failed, button + "/ReadyImage"));
    EXPECT_EQ(failed["timeScale"], 0);

    json advert = Dump("advert.json");
    EXPECT_EQ(advert["ads"]["covering"], true);

    json paid = Dump("paid.json");
    EXPECT_THAT(paid["ads"]["results"], ::testing::ElementsAre("skipped"));
    EXPECT_EQ(Currency(paid), Currency(failed) + 100);
    EXPECT_EQ(SavedCurrency(), Currency(failed) + 100);
    EXPECT_EQ(paid["timeScale"], 0) << "the panel keeps the game paused";
    EXPECT_TRUE(active(paid, "MainCanvas/EndGamePanel"));
    EXPECT_TRUE(active(paid, button + "/NotReadyImage"));
    // The panel's coins follow the reward at once, and a toast says what came in.
    const auto text = [](const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"]) {
            if (o["path"] != path) continue;
            for (const auto& c : o["components"]) {
                if (c["type"] == "UiText") return c["fields"]["text"].get<std::string>();
            }
        }
        return std::string("(no " + path + ")");
    };
    std::string coins;  // the last tile's value (the tiles share a name)
    for (const auto& o : paid["objects"]) {
        if (o["path"] != "MainCanvas/EndGamePanel/Card/Figures/EndGameFigure/Value") continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == "UiText") coins = c["fields"]["text"];
        }
    }
    EXPECT_EQ(coins, std::to_string(Currency(paid))) << "the last figure is the coins";
    EXPECT_EQ(text(paid, "MainCanvas/Toast"), "+100 coins");
}

}  // namespace
