// Scores end to end: one real flingball-server on loopback, three players seeded over the
// client with names in Cyrillic, Arabic and CJK, and two game processes with their own data
// folders. The first plays tests/replays/Scores-first-start.txt (the name dialog, a name,
// the leaderboard); each game's board shows both players in order, its own row outlined.
// The name dialog and the board are compared with docs/screenshots/scores (rewritten with
// FB_UPDATE_SCREENSHOTS=1).

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/scores/EventRequests.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"
#include "tests/integration/service/ServerProcess.h"
#include "tests/support/Process.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;

template <class Request>
typename Request::Answer Ask(fb::backend::ServiceClient& client, const Request& request) {
    std::optional<typename Request::Answer> got;
    client.Send(request, [&](const typename Request::Answer& a) { got = a; });
    while (!got) {
        client.WaitForAnswer(1s);
        client.Poll();
    }
    return *got;
}

void Seed(const std::string& url, const fs::path& folder, const std::string& name, std::int64_t dist, const char* country) {
    fb::backend::ClientOptions options;
    options.dataFolder = folder;
    options.serviceUrl = url;
    options.country = country;
    fb::backend::ServiceClient client(options);
    ASSERT_FALSE(Ask(client, fb::backend::DeviceAuthenticationRequest(client.Device())).HasError());
    ASSERT_FALSE(Ask(client, fb::backend::ChangeUserDetailsRequest().SetDisplayName(name)).HasError());
    ASSERT_FALSE(Ask(client, fb::LogEventRequest_POST_END_DIST().Set_DIST(dist)).HasError());
}

// A data folder whose player file holds a name (or none) and a distance total.
void Records(const fs::path& folder, const std::string& name, float distance) {
    fs::create_directories(folder);
    game::GameGlobals::Initialise(folder.string());
    game::GameGlobals::PlayerData = {};
    game::GameGlobals::PlayerData.PlayerName = name;
    game::GameGlobals::PlayerData.Distance = distance;
    ASSERT_TRUE(game::GameGlobals::SavePlayerInfo());
}

struct Row {
    float y;
    std::string position, name;
    bool outlined;
};

// The board's rows from a state dump, top to bottom. Rows share one path; a row's children
// follow it in the dump (depth first).
std::vector<Row> Board(const json& dump) {
    std::vector<Row> rows;
    std::string rowPath;
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        bool entry = false;
        Row r{0, {}, {}, false};
        for (const auto& c : o["components"]) {
            if (c["type"] == "LeaderBoardEntry") {
                entry = true;
                r.position = c["fields"]["Position"];
                r.name = c["fields"]["PlayerName"];
            }
            if (c["type"] == "RectTransform") r.y = c["fields"]["anchoredPosition"][1];
        }
        if (entry) {
            rows.push_back(r);
            rowPath = path + "/";
            continue;
        }
        if (rows.empty() || path.rfind(rowPath, 0) != 0) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == "Outline" && c.value("enabled", false)) rows.back().outlined = true;
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y > b.y; });
    return rows;
}

// A row's text as read: without the isolate around a right-to-left name (U+2068 ... U+2069),
// which keeps the score on its right and is never drawn.
std::string Read(std::string text) {
    for (const char* mark : {"\xE2\x81\xA8", "\xE2\x81\xA9"}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
    }
    return text;
}

int IndexOf(const std::vector<Row>& rows, const std::string& namePrefix) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Read(rows[i].name).rfind(namePrefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

class ScoresEndToEnd : public ::testing::Test {
protected:
    fbtest::ProcessResult Game(const std::string& data, const std::string& script, const std::string& url) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --seed 1 --size 1280x720 --service " + url + " --data-dir " +
                                  fbtest::ShellQuote(dir / data) + " --log " + data + ".log --script " +
                                  fbtest::ShellQuote(script));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    fbtest::TempDir dir;
};

TEST_F(ScoresEndToEnd, TwoGamesSeeEachOtherOnOneServer) {
    fb::service::ServerProcess server(dir / "server.db");
    Seed(server.Url(), dir / "s1", "Ольга", 300, "ru");
    Seed(server.Url(), dir / "s2", "محمد", 200, "eg");
    Seed(server.Url(), dir / "s3", "東京", 100, "jp");
    Records(dir / "bob", "Bob", 45.7f);
    Records(dir / "zoe", "", 12.3f);  // no name yet: the dialog asks
    const std::string board = dir.Write("board.txt", "wait 5\nclick LeaderButton\nwait 1.5\ndump bob.json\n");

    auto r = Game("bob", board, server.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = Game("zoe", kSource + "/tests/replays/Scores-first-start.txt", server.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output << fbtest::TempDir::Read(dir / "zoe.log");
    r = Game("bob", board, server.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // Zoë's board: Bob's 45.7, the seeds, her own 12.3 (outlined and starred) above the last seed.
    const auto zoe = Board(Dump("board.json"));
    const int zoeBob = IndexOf(zoe, "Bob >>> 45.7"), zoeOwn = IndexOf(zoe, "Zoë >>> 12.3");
    ASSERT_GE(zoeBob, 0) << Dump("board.json").dump();
    ASSERT_GT(zoeOwn, zoeBob);
    EXPECT_TRUE(zoe[zoeOwn].outlined);
    EXPECT_EQ(zoe[zoeOwn].position.substr(0, 2), "* ");
    EXPECT_FALSE(zoe[zoeBob].outlined);
    EXPECT_EQ(zoeBob, 0);
    EXPECT_EQ(IndexOf(zoe, "Ольга >>> 30.0"), 1);
    EXPECT_EQ(IndexOf(zoe, "محمد >>> 20.0"), 2);
    EXPECT_EQ(zoeOwn, 3);
    EXPECT_EQ(IndexOf(zoe, "東京 >>> 10.0"), 4);
    EXPECT_EQ(zoe.size(), 5u);
    // Bob's second look: Zoë is there too, his own row outlined.
    const auto bob = Board(Dump("bob.json"));
    const int bobOwn = IndexOf(bob, "Bob >>> 45.7"), bobZoe = IndexOf(bob, "Zoë >>> 12.3");
    ASSERT_GE(bobOwn, 0);
    ASSERT_GT(bobZoe, bobOwn);
    EXPECT_TRUE(bob[bobOwn].outlined);
    EXPECT_FALSE(bob[bobZoe].outlined);

    for (const char* picture : {"name-dialog.png", "board.png"}) {
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / picture, kSource + "/docs/screenshots/scores/" + picture,
                                             fs::path(FB_BINARY_DIR) / "scores-screenshots"));
    }
}

// A field of the first object at `path` in a dump, or null.
json FieldOf(const json& dump, const std::string& path, const std::string& type, const std::string& field) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] != path) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == type) return c["fields"].value(field, json());
        }
    }
    return json();
}
bool ActiveIn(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] == path) return o.value("activeInHierarchy", o.value("active", false));
    }
    return false;
}

// A server with board pages says where they are; the dialog shows the chosen board's
// address under its rows. Without pages the line stays hidden.
TEST_F(ScoresEndToEnd, TheBoardSaysWhereItIsOnTheWeb) {
    Records(dir / "bob", "Bob", 45.7f);
    const std::string script = dir.Write("web.txt",
                                         "wait 5\nclick LeaderButton\nwait 1.5\ndump web.json\nscreenshot board-web.png\n"
                                         "click BatSmashToggle\nwait 1.5\ndump web-smash.json\n");
    {
        fb::service::ServerProcess server(dir / "pages.db", {"--public-url", "https://boards.example.org/"});
        auto r = Game("bob", script, server.Url());
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    const std::string line = "LeaderPanel/WebAddress";
    json dump = Dump("web.json");
    const json panel = [&] {
        for (const auto& o : dump["objects"]) {
            const std::string path = o["path"];
            if (path.size() >= line.size() && path.compare(path.size() - line.size(), line.size(), line) == 0) return o;
        }
        return json();
    }();
    ASSERT_FALSE(panel.is_null()) << "no web address line in the dialog";
    const std::string path = panel["path"];
    EXPECT_TRUE(ActiveIn(dump, path));
    EXPECT_EQ(FieldOf(dump, path, "UiText", "text"), "On the web: https://boards.example.org/boards/distance");
    EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / "board-web.png", kSource + "/docs/screenshots/scores/board-web.png",
                                         fs::path(FB_BINARY_DIR) / "scores-screenshots"));
    dump = Dump("web-smash.json");
    EXPECT_EQ(FieldOf(dump, path, "UiText", "text"), "On the web: https://boards.example.org/boards/smash");

    fb::service::ServerProcess plain(dir / "plain.db");
    auto r = Game("bob", script, plain.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(ActiveIn(Dump("web.json"), path));
}

// Names in five scripts on one board, each shaped and in its own direction, the scores
// after them in place: compared with docs/screenshots/scores/board-scripts.png.
TEST_F(ScoresEndToEnd, TheBoardDrawsNamesInEveryScript) {
    fb::service::ServerProcess server(dir / "server.db");
    const struct {
        const char* name;
        std::int64_t dist;
        const char* country;
    } seeds[] = {
        {"\xD8\xB9\xD8\xA8\xD8\xAF \xD8\xA7\xD9\x84\xD9\x84\xD9\x87", 600, "eg"},  // Arabic, two words
        {"\xD7\xA9\xD7\xA8\xD7\x94 \xD7\x9B\xD7\x94\xD7\x9F", 500, "il"},           // Hebrew, two words
        {"\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE", 400, "in"},  // Devanagari
        {"\xE5\xB1\xB1\xE7\x94\xB0\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", 300, "jp"},  // Han and kana
        {"\xD8\xB9\xD9\x84\xD9\x8A 7", 200, "ma"},                                     // Arabic with a digit
    };
    int seeded = 0;
    for (const auto& seed : seeds) Seed(server.Url(), dir / ("s" + std::to_string(++seeded)), seed.name, seed.dist, seed.country);
    Records(dir / "bob", "Bob", 10.0f);
    const std::string board =
        dir.Write("board.txt", "wait 5\nclick LeaderButton\nwait 1.5\ndump bob.json\nscreenshot board-scripts.png\n");
    auto r = Game("bob", board, server.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const auto rows = Board(Dump("bob.json"));
    ASSERT_EQ(rows.size(), 6u) << Dump("bob.json").dump();
    int place = 0;
    for (const auto& seed : seeds) {
        const std::string score = " >>> " + std::to_string(seed.dist / 10) + ".0";
        EXPECT_EQ(IndexOf(rows, seed.name + score), place) << seed.name;
        // Only a name with right-to-left letters is isolated.
        EXPECT_EQ(rows[static_cast<size_t>(place)].name != Read(rows[static_cast<size_t>(place)].name),
                  seed.country == std::string("eg") || seed.country == std::string("il") || seed.country == std::string("ma"));
        ++place;
    }
    EXPECT_EQ(IndexOf(rows, "Bob >>> 10.0"), 5);
    EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / "board-scripts.png", kSource + "/docs/screenshots/scores/board-scripts.png",
                                         fs::path(FB_BINARY_DIR) / "scores-screenshots"));
}

}  // namespace
