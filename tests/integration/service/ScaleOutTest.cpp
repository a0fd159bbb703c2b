// flingball-server on PostgreSQL and Redis: several real nodes on one private cluster and
// one private redis-server (started here, as an unprivileged user when we are root, and
// stopped also when a test fails). Posts on one node are read on the other; ranks agree
// with a plain sort of the history; a killed node loses no acknowledged post; a flushed
// Redis is rebuilt; a stopped PostgreSQL fails requests until it is back.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/ServiceEngines.h"

namespace fb::service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class ScaleOut : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fbtest::PostgresInstalled() || !fbtest::RedisInstalled()) return;
        postgres = new fbtest::PostgresCluster();
        redis = new fbtest::RedisServer();
    }
    static void TearDownTestSuite() {
        delete postgres;
        delete redis;
        postgres = nullptr;
        redis = nullptr;
    }
    void SetUp() override {
        if (!postgres || !redis) GTEST_SKIP() << "PostgreSQL 15 or redis-server is not installed (scripts/setup --test installs them)";
        database = postgres->NewDatabase();
        redis->Cli("FLUSHALL");
        unused = (std::filesystem::temp_directory_path() / ("fb-scale-" + std::to_string(getpid()) + ".db")).string();
    }

    std::unique_ptr<ServerProcess> Node(std::vector<std::string> extra = {}, const std::string& listen = "127.0.0.1:0") {
        std::vector<std::string> args = {"--store", postgres->Url(database), "--ranks", redis->Url()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ServerProcess>(unused, args, listen);
    }

    static inline fbtest::PostgresCluster* postgres = nullptr;
    static inline fbtest::RedisServer* redis = nullptr;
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
    httplib::Client http;
    std::string token;
};

json PostDist(std::int64_t value) { return {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", value}}; }
json BoardQuery(int count, int offset = 0) {
    return {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", count},
            {"offset", offset}};
}

// Asks until the ranks answer (a rebuild may be under way), for at most 30 s.
json Ranked(Caller& c, const json& request) {
    json a;
    for (int i = 0; i < 300; ++i) {
        a = c.Answer(request);
        if (!a.contains("error") || a["error"]["code"] != "UNAVAILABLE") return a;
        std::this_thread::sleep_for(100ms);
    }
    return a;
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
    // A post on one node is read on the other at once.
    Caller onA(a->Port()), onB(b->Port());
    onA.token = players[0].caller->token;
    onB.token = players[0].caller->token;
    ASSERT_FALSE(onA.Answer(PostDist(5)).contains("error"));
    players[0].best = 5;
    players[0].reached = 1;
    EXPECT_EQ(Ranked(onB, BoardQuery(1))["data"][0]["DIST"], 5);

    std::mt19937 random(3);
    std::uint64_t order = 2;
    for (int step = 0; step < 150; ++step) {
        Player& p = players[random() % players.size()];
        const std::int64_t value = random() % 40;  // narrow: many ties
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
    for (Caller* c : {&onA, &onB}) {
        const json top = Ranked(*c, BoardQuery(100));
        ASSERT_EQ(top["data"].size(), sorted.size()) << top.dump();
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_EQ(top["data"][i]["userId"], sorted[i]->userId) << i;
            EXPECT_EQ(top["data"][i]["DIST"], sorted[i]->best);
            EXPECT_EQ(top["data"][i]["rank"], static_cast<int>(i) + 1);
            EXPECT_EQ(top["data"][i]["country"], "SE");
        }
        // Around me, from the middle, agrees with the same order.
        c->token = sorted[sorted.size() / 2]->caller->token;
        const json around = Ranked(*c, {{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"},
                                        {"entryCount", 2}});
        ASSERT_EQ(around["data"].size(), 5u) << around.dump();
        EXPECT_EQ(around["data"][2]["userId"], sorted[sorted.size() / 2]->userId);
        const json last = Ranked(*c, {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"},
                                      {"includeLast", 2}, {"entryCount", 1}});
        ASSERT_EQ(last["last"].size(), 2u);
        EXPECT_EQ(last["last"][1]["userId"], sorted.back()->userId);
    }
}

TEST_F(ScaleOut, LimitsAreSharedByTheNodes) {
    auto a = Node({"--token-limit", "3"}), b = Node({"--token-limit", "3"});
    Caller onA(a->Port()), onB(b->Port());
    onA.Authenticate("scale-device-limits");
    onB.token = onA.token;
    EXPECT_FALSE(onA.Answer(BoardQuery(1)).contains("error"));
    EXPECT_FALSE(onB.Answer(BoardQuery(1)).contains("error"));
    EXPECT_FALSE(onA.Answer(BoardQuery(1)).contains("error"));
    auto refused = onB.Call(BoardQuery(1));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
}

TEST_F(ScaleOut, AKilledNodeLosesNoAcknowledgedPost) {
    auto a = Node({"--no-limits"}), b = Node({"--no-limits"});
    std::vector<std::unique_ptr<Caller>> posters;
    for (int i = 0; i < 4; ++i) {
        posters.push_back(std::make_unique<Caller>(a->Port()));
        ASSERT_FALSE(posters.back()->Authenticate("scale-device-burst-" + std::to_string(i)).empty());
    }
    std::vector<std::int64_t> acknowledged(posters.size(), -1);
    std::vector<std::thread> burst;
    std::atomic<bool> go{true};
    for (std::size_t i = 0; i < posters.size(); ++i) {
        burst.emplace_back([&, i] {
            for (std::int64_t v = 1; go && v < 100000; ++v) {
                auto res = posters[i]->Call(PostDist(v));
                if (!res) break;  // the node is gone
                if (res->status == 200) acknowledged[i] = v;
            }
        });
    }
    std::this_thread::sleep_for(300ms);
    a->Kill();
    go = false;
    for (auto& t : burst) t.join();
    for (std::int64_t v : acknowledged) ASSERT_GT(v, 0);

    a = Node({"--no-limits"});
    Caller reader(a->Port());
    reader.token = posters[0]->token;
    const json top = Ranked(reader, BoardQuery(10));
    std::map<std::int64_t, int> seen;
    for (const auto& row : top["data"]) seen[row["DIST"].get<std::int64_t>()]++;
    for (std::int64_t v : acknowledged) {
        // Each player's best is at least the last acknowledged (one more may have been
        // committed without its answer arriving).
        const bool found = seen.count(v) || seen.count(v + 1);
        EXPECT_TRUE(found) << v << " in " << top.dump();
    }
}

TEST_F(ScaleOut, TheMarkOfANodeThatDiedBetweenCommitAndRanksUpdateBringsARebuild) {
    auto a = Node();
    Caller ann(a->Port());
    ann.Authenticate("scale-device-mark");
    ASSERT_FALSE(ann.Answer(PostDist(7)).contains("error"));
    // As a node leaves it when killed after its commit and before updating Redis.
    redis->Cli("SADD fb:inflight 0123456789abcdef");
    bool cleared = false;
    for (int i = 0; i < 100 && !cleared; ++i) {
        std::this_thread::sleep_for(100ms);
        cleared = redis->Cli("SISMEMBER fb:inflight 0123456789abcdef").find('0') != std::string::npos;
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Ranked(ann, BoardQuery(5))["data"][0]["DIST"], 7);
    EXPECT_EQ(a->Terminate(), 0);
    EXPECT_NE(a->Log().find("a node stopped between a commit and its ranks update"), std::string::npos) << a->Log();
    EXPECT_NE(a->Log().find("ranks rebuilt from PostgreSQL"), std::string::npos);
}

TEST_F(ScaleOut, AFlushedRedisIsRebuiltAndNeverAnswersWrongRanks) {
    auto a = Node({"--no-limits"});
    std::vector<std::unique_ptr<Caller>> players;
    for (int i = 0; i < 30; ++i) {
        players.push_back(std::make_unique<Caller>(a->Port()));
        players.back()->Authenticate("scale-device-flush-" + std::to_string(i));
        ASSERT_FALSE(players.back()->Answer(PostDist(100 + i)).contains("error"));
    }
    Caller& reader = *players[0];
    const json before = Ranked(reader, BoardQuery(50));
    ASSERT_EQ(before["data"].size(), 30u);

    // One player keeps posting through the flush and the rebuild; the others stand still.
    Caller poster(a->Port());
    poster.token = players[29]->token;
    std::atomic<bool> posting{true};
    std::atomic<std::int64_t> acknowledged{129};
    std::thread postLoop([&] {
        for (std::int64_t v = 1000; posting; ++v) {
            auto res = poster.Call(PostDist(v));
            if (res && res->status == 200) acknowledged = v;
        }
    });
    std::this_thread::sleep_for(50ms);
    redis->Cli("FLUSHALL");
    for (int i = 0; i < 100; ++i) {
        const json now = reader.Answer(BoardQuery(50));
        if (now.contains("error")) {
            EXPECT_EQ(now["error"]["code"], "UNAVAILABLE");
        } else {
            // Right, or not at all: the still players in their order after the poster.
            ASSERT_EQ(now["data"].size(), 30u) << now.dump();
            for (std::size_t r = 1; r < 30; ++r) EXPECT_EQ(now["data"][r], before["data"][r]);
        }
        std::this_thread::sleep_for(10ms);
    }
    posting = false;
    postLoop.join();
    const json after = Ranked(reader, BoardQuery(50));
    ASSERT_EQ(after["data"].size(), 30u);
    EXPECT_EQ(after["data"][0]["userId"], before["data"][0]["userId"]);
    EXPECT_GE(after["data"][0]["DIST"].get<std::int64_t>(), acknowledged.load());
    EXPECT_LE(after["data"][0]["DIST"].get<std::int64_t>(), acknowledged.load() + 1);
    for (std::size_t r = 1; r < 30; ++r) EXPECT_EQ(after["data"][r], before["data"][r]);
    auto health = reader.http.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body)["storage"]["redis"], "ok") << health->body;
    EXPECT_EQ(a->Terminate(), 0);
    EXPECT_NE(a->Log().find("ranks rebuilt from PostgreSQL"), std::string::npos) << a->Log();
}

TEST_F(ScaleOut, AStoppedPostgresFailsRequestsUntilItIsBack) {
    auto a = Node();
    Caller ann(a->Port());
    ann.Authenticate("scale-device-pg");
    ASSERT_FALSE(ann.Answer(PostDist(10)).contains("error"));

    postgres->Stop();
    auto failed = ann.Call(PostDist(20));
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->status, 200);
    EXPECT_TRUE(json::parse(failed->body).contains("error"));
    auto health = ann.http.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body)["status"], "degraded");
    EXPECT_EQ(json::parse(health->body)["storage"]["postgresql"], "unreachable");

    postgres->Start();
    json again;
    for (int i = 0; i < 100; ++i) {
        again = ann.Answer(PostDist(30));
        if (!again.contains("error")) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(again.contains("error")) << again.dump();
    const json top = Ranked(ann, BoardQuery(5));
    EXPECT_EQ(top["data"][0]["DIST"], 30);
    health = ann.http.Get("/v1/health");
    EXPECT_EQ(json::parse(health->body)["status"], "ok") << health->body;
}

}  // namespace
}  // namespace fb::service
