// flingball-server on PostgreSQL: several real nodes on one private cluster (started here,
// as an unprivileged user when we are root, and stopped also when a test fails), each
// answering ranks from its own memory. Most tests start from a copy of a database made by
// the version before the change stream, with 10^5 players: it is upgraded once, in place;
// writes as that version made them still reach every node. Posts on one node are read on
// the other; ranks agree with a plain sort of the record; a node killed during posts loses
// nothing acknowledged and the other never pauses, nor when it comes back; a stopped PostgreSQL leaves reads
// right and refuses writes until it is back; a node started late catches up.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/ServiceEngines.h"

namespace fb::service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr int kBulkPlayers = 100000;

class ScaleOut : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        postgres = new fbtest::PostgresCluster();
        postgres->Psql("postgres", "CREATE DATABASE made_by_version_1");
        postgres->PsqlFile("made_by_version_1", FB_SOURCE_DIR "/tests/fixtures/service/made-by-version-1.sql");
    }
    static void TearDownTestSuite() {
        delete postgres;
        postgres = nullptr;
    }
    void SetUp() override {
        database = postgres->NewDatabase("made_by_version_1");
        unused = (std::filesystem::temp_directory_path() / ("fb-scale-" + std::to_string(getpid()) + ".db")).string();
    }

    std::unique_ptr<ServerProcess> Node(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--store", postgres->Url(database)};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ServerProcess>(unused, args);
    }
    std::string Sql(const std::string& query) const { return postgres->Query(database, query); }

    static inline fbtest::PostgresCluster* postgres = nullptr;
    std::string database;
    std::string unused;  // --db is not used in this mode
};

struct Caller {
    explicit Caller(int port) : http("127.0.0.1", port) { http.set_read_timeout(10, 0); }
    httplib::Result Call(const json& request) {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return http.Post("/v1/request", h, request.dump(), "application/json");
    }
    json Answer(const json& request) {
        auto res = Call(request);
        return res ? json::parse(res->body) : json{{"error", {{"code", "NO_ANSWER"}}}};
    }
    std::string Authenticate(const std::string& device) {
        const json a = Answer({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", device}, {"country", "se"}});
        token = a.value("authToken", "");
        return a.value("userId", "");
    }
    json Health() {
        auto res = http.Get("/v1/health");
        return res ? json::parse(res->body) : json();
    }
    httplib::Client http;
    std::string token;
};

json PostDist(std::int64_t value) { return {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", value}}; }
json BoardQuery(int count, int offset = 0) {
    return {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", count},
            {"offset", offset}};
}
json AroundQuery(int n) {
    return {{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", n}};
}

// Asks until the answer is no longer UNAVAILABLE, for at most 30 s.
json Ranked(Caller& c, const json& request) {
    json a;
    // Only UNAVAILABLE is worth another try; a board or a different error is returned at once.
    // After 300 tries the last UNAVAILABLE answer is returned, so a caller may still get no
    // "data".
    for (int i = 0; i < 300; ++i) {
        a = c.Answer(request);
        if (!a.contains("error") || a["error"]["code"] != "UNAVAILABLE") return a;
        std::this_thread::sleep_for(100ms);
    }
    return a;
}

// Until `done` holds, for at most `limit`.
template <class F>
bool Eventually(F&& done, std::chrono::milliseconds limit = 10s) {
    const auto end = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The distance board as the record has it, sorted plainly: userIds in rank order.
std::vector<std::string> SortedRecord(const std::string& rows) {
    struct Row {
        std::int64_t player, value, seq;
    };
    std::vector<Row> all;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) {
        Row r{};
        if (std::sscanf(line.c_str(), "%ld|%ld|%ld", &r.player, &r.value, &r.seq) == 3) all.push_back(r);
    }
    std::sort(all.begin(), all.end(), [](const Row& a, const Row& b) {
        if (a.value != b.value) return a.value > b.value;
        if (a.seq != b.seq) return a.seq < b.seq;
        return a.player < b.player;
    });
    std::vector<std::string> ids;
    for (const Row& r : all) {
        char id[17];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(r.player));
        ids.push_back(id);
    }
    return ids;
}

TEST_F(ScaleOut, TwoNodesAgreeWithASortOfTheHistory) {
    auto a = Node(), b = Node();
    struct Player {
        std::unique_ptr<Caller> caller;
        std::string userId;
        std::int64_t best = -1;
        std::uint64_t reached = 0;  // order in which the best was reached
    };
    std::vector<Player> players;
    for (int i = 0; i < 12; ++i) {
        auto c = std::make_unique<Caller>(i % 2 ? a->Port() : b->Port());
        const std::string id = c->Authenticate("scale-device-" + std::to_string(i));
        ASSERT_FALSE(id.empty());
        EXPECT_FALSE(c->Answer({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "P" + std::to_string(i)}})
                         .contains("error"));
        players.push_back(Player{std::move(c), id});
    }
    // A post on one node is read on the other within the follower's delay, and by the
    // poster on its own node at once.
    Caller onA(a->Port()), onB(b->Port());
    onA.token = players[0].caller->token;
    onB.token = players[0].caller->token;
    // Above every bulk player, so that these players make the top of the board.
    constexpr std::int64_t kAbove = 1'000'000;
    ASSERT_FALSE(onA.Answer(PostDist(kAbove + 5)).contains("error"));
    EXPECT_EQ(onA.Answer(AroundQuery(1))["data"][0]["DIST"], kAbove + 5);
    players[0].best = kAbove + 5;
    players[0].reached = 1;
    EXPECT_TRUE(Eventually([&] { return Ranked(onB, BoardQuery(1))["data"][0]["DIST"] == kAbove + 5; }, 5s));

    std::mt19937 random(3);
    std::uint64_t order = 2;
    for (int step = 0; step < 150; ++step) {
        Player& p = players[random() % players.size()];
        const std::int64_t value = kAbove + random() % 40;  // narrow: many ties
        Caller& via = step % 2 ? onA : onB;
        via.token = p.caller->token;
        ASSERT_FALSE(via.Answer(PostDist(value)).contains("error"));
        if (value > p.best) {
            p.best = value;
            p.reached = order++;
        }
    }
    std::vector<const Player*> sorted;
    for (const auto& p : players) {
        if (p.best >= 0) sorted.push_back(&p);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Player* x, const Player* y) {
        if (x->best != y->best) return x->best > y->best;
        if (x->reached != y->reached) return x->reached < y->reached;
        return x->userId < y->userId;
    });
    // Each node has read the other's last posts once its top is the sort's.
    for (Caller* c : {&onA, &onB}) {
        EXPECT_TRUE(Eventually([&] {
            const json top = c->Answer(BoardQuery(static_cast<int>(sorted.size())));
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                if (top["data"].size() <= i || top["data"][i]["DIST"] != sorted[i]->best) return false;
            }
            return true;
        }, 5s));
    }
    // And shows how long the other's raises took to arrive (the figures are bench/service's).
    for (Caller* c : {&onA, &onB}) {
        const json stream = c->Health()["storage"]["stream"];
        EXPECT_GT(stream["samples"].get<int>(), 0) << stream.dump();
        EXPECT_LE(stream["visibleP50Ms"].get<double>(), stream["visibleP99Ms"].get<double>()) << stream.dump();
        EXPECT_LE(stream["visibleP99Ms"].get<double>(), stream["visibleMaxMs"].get<double>()) << stream.dump();
        EXPECT_EQ(stream["caughtUp"], true);
    }
    for (Caller* c : {&onA, &onB}) {
        const json top = Ranked(*c, BoardQuery(static_cast<int>(sorted.size())));
        ASSERT_EQ(top["data"].size(), sorted.size()) << top.dump();
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_EQ(top["data"][i]["userId"], sorted[i]->userId) << i;
            EXPECT_EQ(top["data"][i]["DIST"], sorted[i]->best);
            EXPECT_EQ(top["data"][i]["rank"], static_cast<int>(i) + 1);
            EXPECT_EQ(top["data"][i]["country"], "SE");
        }
        // Around me, from the middle, agrees with the same order.
        c->token = sorted[sorted.size() / 2]->caller->token;
        const json around = Ranked(*c, AroundQuery(2));
        ASSERT_EQ(around["data"].size(), 5u) << around.dump();
        EXPECT_EQ(around["data"][2]["userId"], sorted[sorted.size() / 2]->userId);
        const json last = Ranked(*c, {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"},
                                      {"includeLast", 2}, {"entryCount", 1}});
        ASSERT_EQ(last["last"].size(), 2u);
        EXPECT_EQ(last["last"][1]["rank"], kBulkPlayers + static_cast<int>(sorted.size()));
    }
}

TEST_F(ScaleOut, ADatabaseOfTheLastVersionIsUpgradedOnceAndItsWritersStillReachEveryNode) {
    // Three nodes starting together: one of them upgrades, the others find it done.
    std::unique_ptr<ServerProcess> a, b, c;
    {
        std::vector<std::thread> starting;
        for (auto* node : {&a, &b, &c}) starting.emplace_back([this, node] { *node = Node(); });
        for (auto& t : starting) t.join();
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM fb_schema_steps"), "1");
    EXPECT_EQ(Sql("SELECT max(version) FROM fb_schema"), "1");  // a node of the last version still starts
    for (auto* node : {a.get(), b.get(), c.get()}) {
        EXPECT_NE(node->Log().find(std::to_string(kBulkPlayers) + " players"), std::string::npos) << node->Log();
    }

    // A node of the last version writes as it did: its own sequence call, a plain rename.
    Caller reader(b->Port());
    reader.Authenticate("scale-device-upgrade");
    postgres->Psql(database, "INSERT INTO scores(board, player_id, value, reached_seq, reached_at) VALUES('LDR_END_DIST', 777, 5000000, "
        "nextval('reached_seq'), 0) ON CONFLICT (board, player_id) DO UPDATE SET value = excluded.value, "
        "reached_seq = excluded.reached_seq, reached_at = excluded.reached_at WHERE excluded.value > scores.value");
    postgres->Psql(database, "UPDATE players SET display_name = 'Renamed elsewhere' WHERE id = 777");
    for (auto* node : {a.get(), b.get(), c.get()}) {
        Caller on(node->Port());
        on.token = reader.token;
        EXPECT_TRUE(Eventually([&] {
            const json top = on.Answer(BoardQuery(1));
            return top["data"][0]["userId"] == "0000000000000309" && top["data"][0]["userName"] == "Renamed elsewhere";
        }, 5s)) << on.Answer(BoardQuery(1)).dump();
    }
}

TEST_F(ScaleOut, LimitsAreSharedByTheNodes) {
    auto a = Node({"--token-limit", "3"}), b = Node({"--token-limit", "3"});
    Caller onA(a->Port()), onB(b->Port());
    onA.Authenticate("scale-device-limits");
    onB.token = onA.token;
    // Each node hears what the other let in within a reconciliation period (100 ms).
    auto settle = [] { std::this_thread::sleep_for(300ms); };
    EXPECT_FALSE(onA.Answer(BoardQuery(1)).contains("error"));
    settle();
    EXPECT_FALSE(onB.Answer(BoardQuery(1)).contains("error"));
    settle();
    EXPECT_FALSE(onA.Answer(BoardQuery(1)).contains("error"));
    settle();
    auto refused = onB.Call(BoardQuery(1));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
}

TEST_F(ScaleOut, ANodeKilledDuringPostsLosesNothingAcknowledgedAndTheOtherNeverPausesNorWhenItComesBack) {
    auto a = Node({"--no-limits"}), b = Node({"--no-limits"});
    std::vector<std::unique_ptr<Caller>> posters;
    for (int i = 0; i < 4; ++i) {
        posters.push_back(std::make_unique<Caller>(a->Port()));
        ASSERT_FALSE(posters.back()->Authenticate("scale-device-burst-" + std::to_string(i)).empty());
    }
    // A reader on the other node all along: every answer right, none long in coming. Its
    // player is on the board there before it starts.
    ASSERT_FALSE(posters[0]->Answer(PostDist(0)).contains("error"));
    {
        Caller first(b->Port());
        first.token = posters[0]->token;
        ASSERT_TRUE(Eventually([&] { return !first.Answer(AroundQuery(2))["data"].empty(); }, 5s));
    }
    std::atomic<bool> reading{true};
    std::atomic<long> readerErrors{0}, reads{0};
    double slowestMs = 0;
    std::thread readLoop([&] {
        Caller reader(b->Port());
        reader.token = posters[0]->token;
        while (reading) {
            const auto before = SteadyClock::now();
            auto res = reader.Call(reads % 2 ? AroundQuery(2) : BoardQuery(11));
            slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(SteadyClock::now() - before).count());
            ++reads;
            if (!res || res->status != 200 || json::parse(res->body)["data"].empty()) ++readerErrors;
        }
    });
    std::vector<std::int64_t> acknowledged(posters.size(), -1);
    std::vector<std::thread> burst;
    std::atomic<bool> go{true};
    for (std::size_t i = 0; i < posters.size(); ++i) {
        burst.emplace_back([&, i] {
            for (std::int64_t v = 1; go && v < 1000000; ++v) {
                auto res = posters[i]->Call(PostDist(v));
                if (!res) break;  // the node is gone
                if (res->status == 200) acknowledged[i] = v;
            }
        });
    }
    std::this_thread::sleep_for(500ms);
    a->Kill();
    go = false;
    for (auto& t : burst) t.join();
    // Restarted, it serves again after its scan, while the other goes on.
    a = Node({"--no-limits"});
    std::this_thread::sleep_for(200ms);
    reading = false;
    readLoop.join();
    for (std::int64_t v : acknowledged) ASSERT_GT(v, 0);
    EXPECT_EQ(readerErrors, 0) << reads << " reads";
    EXPECT_GT(reads, 50);
    EXPECT_LT(slowestMs, 1000) << "the other node paused";
    std::printf("the other node answered %ld reads through the kill and the restart, the slowest in %.1f ms\n",
                reads.load(), slowestMs);

    // Each player's best on the surviving node and on the restarted one is the last
    // acknowledged, or one more that was committed without its answer arriving.
    for (auto* node : {b.get(), a.get()}) {
        for (std::size_t i = 0; i < posters.size(); ++i) {
            Caller me(node->Port());
            me.token = posters[i]->token;
            EXPECT_TRUE(Eventually([&] {
                const auto dist = Ranked(me, AroundQuery(0))["data"][0].value("DIST", std::int64_t{-1});
                return dist == acknowledged[i] || dist == acknowledged[i] + 1;
            }, 5s)) << i << ": " << acknowledged[i] << " vs " << Ranked(me, AroundQuery(0)).dump();
        }
    }
}

TEST_F(ScaleOut, AStoppedPostgresLeavesReadsRightRefusesWritesAndComesBackByItself) {
    auto a = Node(), b = Node();
    Caller ann(a->Port());
    ann.Authenticate("scale-device-pg");
    ASSERT_FALSE(ann.Answer(PostDist(10'000'000)).contains("error"));
    const json before = Ranked(ann, BoardQuery(11));
    const json aroundBefore = Ranked(ann, AroundQuery(2));
    ASSERT_EQ(before["data"][0]["DIST"], 10'000'000);

    postgres->Stop();
    // Reads go on from memory, exactly as they were.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ann.Answer(BoardQuery(11)), before);
        EXPECT_EQ(ann.Answer(AroundQuery(2)), aroundBefore);
    }
    auto failed = ann.Call(PostDist(20'000'000));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(json::parse(failed->body)["error"]["code"], "UNAVAILABLE");
    EXPECT_GE(std::stoi(failed->get_header_value("Retry-After")), 1);
    EXPECT_TRUE(Eventually([&] { return ann.Health()["storage"]["postgresql"] == "unreachable"; }, 3s));
    EXPECT_EQ(ann.Health()["status"], "degraded");
    EXPECT_EQ(ann.Answer(BoardQuery(11)), before);

    postgres->Start();
    json again;
    EXPECT_TRUE(Eventually([&] {
        again = ann.Answer(PostDist(30'000'000));
        return !again.contains("error");
    }, 15s)) << again.dump();
    EXPECT_EQ(ann.Answer(BoardQuery(1))["data"][0]["DIST"], 30'000'000);
    EXPECT_TRUE(Eventually([&] { return ann.Health()["status"] == "ok"; }, 5s)) << ann.Health().dump();
    // The other node's follower came back too.
    Caller onB(b->Port());
    onB.token = ann.token;
    EXPECT_TRUE(Eventually([&] { return onB.Answer(BoardQuery(1))["data"][0]["DIST"] == 30'000'000; }, 5s));
    EXPECT_EQ(a->Terminate(), 0);
    EXPECT_NE(a->Log().find("PostgreSQL is back"), std::string::npos) << a->Log();
}

TEST_F(ScaleOut, ANodeStartedLateCatchesUpAndAgreesWithAPlainSortOfTheRecord) {
    auto a = Node({"--no-limits"});
    Caller ann(a->Port());
    ann.Authenticate("scale-device-late");
    // Raises through the service and, as a node of the last version would, straight in SQL.
    std::mt19937 random(11);
    for (int i = 0; i < 40; ++i) ASSERT_FALSE(ann.Answer(PostDist(49'000 + i * 37)).contains("error"));
    postgres->Psql(database, "UPDATE scores SET value = value + 20000, reached_seq = nextval('reached_seq') "
        "WHERE board = 'LDR_END_DIST' AND player_id % 53 = 0");

    auto late = Node();
    Caller onLate(late->Port());
    onLate.token = ann.token;
    const std::vector<std::string> sorted = SortedRecord(
        Sql("SELECT player_id, value, reached_seq FROM scores WHERE board = 'LDR_END_DIST'"));
    ASSERT_EQ(sorted.size(), static_cast<std::size_t>(kBulkPlayers + 1));
    const json health = onLate.Health();
    EXPECT_EQ(health["status"], "ok") << health.dump();
    EXPECT_EQ(health["storage"]["stream"]["caughtUp"], true);
    // The top, pages from the middle and the end, and around me: all as the sort has them,
    // on the late node and on the one that followed all along.
    for (Caller* c : {&onLate, &ann}) {
        // The node that followed all along has read the change made in SQL once its top is the sort's.
        EXPECT_TRUE(Eventually([&] {
            const json page = c->Answer(BoardQuery(100));
            for (int i = 0; i < 100; ++i) {
                if (page["data"].size() <= static_cast<std::size_t>(i) ||
                    page["data"][i]["userId"] != sorted[static_cast<std::size_t>(i)]) {
                    return false;
                }
            }
            return true;
        }, 5s));
        for (int offset : {0, 1000, 54321, kBulkPlayers - 99}) {
            const json page = c->Answer(BoardQuery(100, offset));
            ASSERT_EQ(page["data"].size(), 100u) << offset;
            for (int i = 0; i < 100; ++i) {
                ASSERT_EQ(page["data"][i]["userId"], sorted[static_cast<std::size_t>(offset + i)]) << offset + i;
                ASSERT_EQ(page["data"][i]["rank"], offset + i + 1);
            }
        }
        const json around = c->Answer(AroundQuery(3));
        const auto me = std::find(sorted.begin(), sorted.end(), around["data"][3]["userId"].get<std::string>());
        ASSERT_NE(me, sorted.end());
        EXPECT_EQ(around["data"][3]["rank"], me - sorted.begin() + 1);
        EXPECT_EQ(around["data"][0]["userId"], *(me - 3));
    }
    EXPECT_EQ(late->Terminate(), 0);
    EXPECT_NE(late->Log().find("boards loaded from PostgreSQL: 100001 players"), std::string::npos) << late->Log();
}

}  // namespace
}  // namespace fb::service
