// The board pages of two nodes on one PostgreSQL (a private cluster, as the scale-out tests
// start it): each node's pages show the rows its game queries answer, posts made through
// one node show on the other's pages once it has read them, and each node's metrics say
// how far behind the record it is.

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <thread>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/ServiceEngines.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct Row {
    std::string rank, name, score;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.rank << " " << r.name << " " << r.score; }

// The rows of a page, as its HTML has them (the names here need no unescaping).
std::vector<Row> PageRows(const std::string& html) {
    static const std::regex row(R"(<tr[^>]*><td class="rank">(\d+)</td>.*?<bdi>(.*?)</bdi>.*?<td class="score">([^<]*)</td></tr>)");
    std::vector<Row> rows;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
        rows.push_back({(*it)[1], (*it)[2], (*it)[3]});
    }
    return rows;
}

// The game's query rows, written as the game writes a distance.
std::vector<Row> QueryRows(const json& answer) {
    std::vector<Row> rows;
    for (const json& r : answer.value("data", json::array())) {
        const std::int64_t v = r["DIST"];
        char score[32];
        std::snprintf(score, sizeof score, "%02lld.%lld", static_cast<long long>(v / 10), static_cast<long long>(v % 10));
        rows.push_back({std::to_string(r["rank"].get<std::int64_t>()), r["userName"], score});
    }
    return rows;
}

struct Node {
    explicit Node(const std::string& url, const std::string& unusedDb)
        : process(unusedDb, {"--store", url, "--no-limits", "--metrics-listen", "127.0.0.1:0"}),
          http("127.0.0.1", process.Port()) {
        const auto at = process.Log().find("metrics on 127.0.0.1:");
        metricsPort = at == std::string::npos ? 0 : std::stoi(process.Log().substr(at + 21));
    }
    json Call(const json& request, const std::string& token) {
        auto res = http.Post("/v1/request", {{"Authorization", "Bearer " + token}}, request.dump(), "application/json");
        return res ? json::parse(res->body) : json();
    }
    std::string Page(const std::string& path) {
        auto res = http.Get(path);
        return res && res->status == 200 ? res->body : std::string();
    }
    fb::service::ServerProcess process;
    httplib::Client http;
    int metricsPort = 0;
};

TEST(PagesOnManyNodes, EachNodesPagesShowWhatItsQueriesAnswer) {
    PostgresCluster postgres;
    const std::string database = postgres.NewDatabase();
    TempDir folder;
    Node a(postgres.Url(database), folder / "unused.db");
    Node b(postgres.Url(database), folder / "unused.db");

    // 70 players through node A: two pages; ties broken by who got there first.
    std::vector<std::string> tokens;
    for (int i = 0; i < 70; ++i) {
        const json auth = a.Call({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "many-nodes-" + std::to_string(i)}}, "");
        tokens.push_back(auth.value("authToken", ""));
        a.Call({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", (i % 2 ? "Игрок " : "Player ") + std::to_string(i)}},
               tokens.back());
        a.Call({{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 1000 + (i * 37) % 50 * 10}},
               tokens.back());
    }
    // Node B has read them all once its page counts them.
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = b.Page("/boards/distance").find("70 players") != std::string::npos;
        if (!seen) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(seen);

    auto top = [](int offset) {
        return json{{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 50},
                    {"offset", offset}};
    };
    for (Node* node : {&a, &b}) {
        SCOPED_TRACE(node == &a ? "node A" : "node B");
        const auto first = PageRows(node->Page("/boards/distance"));
        EXPECT_EQ(first.size(), 50u);
        EXPECT_EQ(first, QueryRows(node->Call(top(0), tokens[0])));
        EXPECT_EQ(PageRows(node->Page("/boards/distance?page=2")), QueryRows(node->Call(top(50), tokens[0])));
        // A player looked for by name: the rows around them, as their own around-me query has them.
        const auto around = QueryRows(node->Call(
            {{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 10}},
            tokens[33]));
        EXPECT_EQ(PageRows(node->Page("/boards/distance?name=%D0%B8%D0%B3%D1%80%D0%BE%D0%BA%2033")), around);
    }
    EXPECT_EQ(PageRows(a.Page("/boards/distance?page=2")), PageRows(b.Page("/boards/distance?page=2")));

    // How far behind the record each node is, in its metrics.
    for (Node* node : {&a, &b}) {
        httplib::Client metrics("127.0.0.1", node->metricsPort);
        auto res = metrics.Get("/metrics");
        ASSERT_TRUE(res);
        EXPECT_NE(res->body.find("\nflingball_stream_caught_up 1\n"), std::string::npos);
        EXPECT_NE(res->body.find("\nflingball_stream_behind_seconds "), std::string::npos);
        EXPECT_NE(res->body.find("\nflingball_store_engine_up{engine=\"postgresql\"} 1\n"), std::string::npos);
        EXPECT_NE(res->body.find("\nflingball_rank_index_entries{board=\"LDR_END_DIST\"} 70\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace fbtest
