// flingball-server end to end: the real binary on a loopback port with a temporary
// database, driven by the game's client over HTTP and by plain HTTP requests.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <map>

#include "game/globals/PlayerNameRule.h"
#include "game/scores/EventRequests.h"
#include "game/scores/LeaderboardRequests.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"
#include "tests/integration/service/ServerProcess.h"
#include "tests/support/NameCases.h"

namespace fb::service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Checks that what the server acknowledged outlives a kill, that a client regains its session
// after an outage, and that refusals, limits and name rules hold at the HTTP surface. Each test
// starts its own server on the fixture's database file and builds clients whose identity lives in
// a subfolder beside it. Requests go through Ask, which turns the callback client into a blocking
// call, and a device must authenticate before it posts. The tests that restart a server pass the
// same database path again, so the second process sees what the first one stored.
class ServerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id together keep tests that run at the same time in separate
        // processes out of each other's database.
        folder = std::filesystem::temp_directory_path() /
                 ("fb-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        // A run that died before TearDown may have left a folder of this name; its stored players
        // would upset counts such as "(2 players)".
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Database() const { return (folder / "service.db").string(); }

    // The device name picks the data folder, and with it the player: asking again for "ann" in one
    // test gives the same user. The short reconnect interval keeps the outage test quick.
    std::unique_ptr<backend::ServiceClient> Client(const std::string& url, const std::string& device) {
        backend::ClientOptions options;
        options.dataFolder = folder / device;
        options.serviceUrl = url;
        options.country = "FR";
        options.reconnectInterval = 20ms;
        return std::make_unique<backend::ServiceClient>(options);
    }
    // Sends, then alternates waiting and polling until the callback has filled the answer. There
    // is no overall time limit, so this relies on the client answering each request, with an error
    // if the server is gone. The callback writes to a local without a lock, so it has to run on
    // this thread and before the return.
    template <class Request>
    static typename Request::Answer Ask(backend::ServiceClient& client, const Request& request) {
        std::optional<typename Request::Answer> got;
        client.Send(request, [&](const typename Request::Answer& a) { got = a; });
        while (!got) {
            client.WaitForAnswer(1s);
            client.Poll();
        }
        return *got;
    }
    static std::string Authenticate(backend::ServiceClient& client) {
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. A refusal is recorded as a failure and the caller carries on with
        // whatever id the client holds.
        const auto answer = Ask(client, backend::DeviceAuthenticationRequest(client.Device()));
        EXPECT_FALSE(answer.HasError()) << answer.Raw().dump();
        return client.UserId();
    }
    // userId -> (name, value) of the distance board's top rows.
    static std::map<std::string, std::pair<std::string, std::int64_t>> DistanceBoard(backend::ServiceClient& client) {
        std::map<std::string, std::pair<std::string, std::int64_t>> board;
        const auto top = Ask(client, LeaderboardDataRequest_LDR_END_DIST().SetEntryCount(11));
        EXPECT_FALSE(top.HasError()) << top.Raw().dump();
        // A row without a distance is shown as -1, which no test posts, so a comparison fails
        // instead of throwing. Keying by user drops the rank order; tests that care about rank ask
        // for it separately.
        for (const auto& row : top.Data_LDR_END_DIST()) board[row.UserId()] = {row.UserName(), row.DIST().value_or(-1)};
        return board;
    }

    std::filesystem::path folder;
};

TEST_F(ServerEndToEnd, EveryAcknowledgedPostSurvivesAKilledServer) {
    // The board as the answers promise it: entries change only after a post came back without an
    // error, so it can be compared whole with what the server shows.
    std::map<std::string, std::pair<std::string, std::int64_t>> acknowledged;
    std::int64_t annSmash = -1;
    std::string annId, bobId;
    {
        ServerProcess server(Database());
        auto ann = Client(server.Url(), "ann");
        auto bob = Client(server.Url(), "bob");
        annId = Authenticate(*ann);
        bobId = Authenticate(*bob);
        ASSERT_NE(annId, bobId);
        EXPECT_TRUE(ann->IsAvailable());
        EXPECT_FALSE(Ask(*ann, backend::ChangeUserDetailsRequest().SetDisplayName("Ann")).HasError());
        EXPECT_FALSE(Ask(*bob, backend::ChangeUserDetailsRequest().SetDisplayName("Bob")).HasError());

        // Thirty rounds: Ann posts 10 to 300, Bob 15 to 305, and Ann's smash goes from 1 to 30.
        // The values only rise, so the last acknowledged post is also the player's best.
        for (std::int64_t total = 10; total <= 300; total += 10) {
            if (!Ask(*ann, LogEventRequest_POST_END_DIST().Set_DIST(total)).HasError()) acknowledged[annId] = {"Ann", total};
            if (!Ask(*bob, LogEventRequest_POST_END_DIST().Set_DIST(total + 5)).HasError()) acknowledged[bobId] = {"Bob", total + 5};
            if (!Ask(*ann, LogEventRequest_POST_BAT_SMASH().Set_SMASH(total / 10)).HasError()) annSmash = total / 10;
        }
        EXPECT_EQ(acknowledged[annId].second, 300);
        EXPECT_EQ(DistanceBoard(*ann), acknowledged);
        // Only two players exist, so the window around Ann holds just two rows, and Bob leads with
        // 305 against her 300.
        const auto around = Ask(*ann, AroundMeLeaderboardRequest_LDR_END_DIST().SetEntryCount(2));
        ASSERT_EQ(around.Data_LDR_END_DIST().size(), 2u);
        EXPECT_EQ((*around.Data_LDR_END_DIST().begin()).UserId(), bobId);
        EXPECT_EQ((*around.Data_LDR_END_DIST().begin()).Rank(), 1);
        server.Kill();  // kill -9, straight after the last answer
    }

    ServerProcess restarted(Database());
    // The count is in the log before either client has authenticated again, so both players came
    // from the database file.
    EXPECT_NE(restarted.Log().find("(2 players)"), std::string::npos) << restarted.Log();
    auto ann = Client(restarted.Url(), "ann");
    auto bob = Client(restarted.Url(), "bob");
    EXPECT_EQ(Authenticate(*ann), annId);  // the same data folders are the same players
    EXPECT_EQ(Authenticate(*bob), bobId);
    // Read through Bob, so Ann's name and distance must have survived as well as his own.
    EXPECT_EQ(DistanceBoard(*bob), acknowledged);
    const auto smash = Ask(*bob, LeaderboardDataRequest_LDR_BAT_SMASH().SetEntryCount(11));
    // Only Ann posted a smash, hence one row, with 300 / 10 = 30 as its value.
    ASSERT_EQ(smash.Data_LDR_BAT_SMASH().size(), 1u);
    EXPECT_EQ((*smash.Data_LDR_BAT_SMASH().begin()).SMASH(), annSmash);
    EXPECT_EQ((*smash.Data_LDR_BAT_SMASH().begin()).Country(), "FR");
}

TEST_F(ServerEndToEnd, TheClientLosesAndRegainsTheServerWithItsSession) {
    auto server = std::make_unique<ServerProcess>(Database());
    // Kept because the client's URL is fixed when it is built: the restarted server must listen on
    // this same port to be found.
    const int port = server->Port();
    auto ann = Client(server->Url(), "ann");
    Authenticate(*ann);
    EXPECT_FALSE(Ask(*ann, LogEventRequest_POST_END_DIST().Set_DIST(5)).HasError());

    server->Kill();
    // The outage arrives as an ordinary error answer, which is what lets Ask return here.
    EXPECT_EQ(Ask(*ann, LogEventRequest_POST_END_DIST().Set_DIST(6)).ErrorCode(), "UNAVAILABLE");
    EXPECT_FALSE(ann->IsAvailable());
    // Losing the server and losing the session are separate states; only the first has happened.
    EXPECT_TRUE(ann->IsAuthenticated());

    // The new process is started before the assignment destroys the old ServerProcess, so it is
    // the Kill above that has to free the port.
    server = std::make_unique<ServerProcess>(Database(), std::vector<std::string>{},
                                             "127.0.0.1:" + std::to_string(port));
    EXPECT_TRUE(ann->WaitUntilAvailable(20s));
    // The session was kept by the service, so the client carries on without a new one.
    EXPECT_FALSE(Ask(*ann, LogEventRequest_POST_END_DIST().Set_DIST(7)).HasError());
    // Ann is the only player, so the first entry is hers, and 7 beats the 5 posted before the
    // kill.
    EXPECT_EQ(DistanceBoard(*ann).begin()->second.second, 7);
}

TEST_F(ServerEndToEnd, RefusesOverHttpWithAnswersAndStopsCleanlyOnSigterm) {
    // Limits this small are reached within a few requests: the third authentication and the fourth
    // request on one token are refused.
    ServerProcess server(Database(), {"--token-limit", "3", "--auth-limit", "2"});
    httplib::Client http("127.0.0.1", server.Port());
    auto post = [&](const std::string& body, const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto res = http.Post("/v1/request", headers, body, "application/json");
        EXPECT_TRUE(res);
        return res;
    };
    // For refusals only: an answer without an error object would make value() run on a null and
    // throw.
    auto code = [](const httplib::Result& res) { return json::parse(res->body)["error"].value("code", ""); };

    auto health = http.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body)["status"], "ok");

    // The body is not valid JSON either, so TOO_LARGE instead of BAD_JSON shows that size is
    // judged before parsing.
    auto big = post(std::string(20 * 1024, ' '));
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(code(big), "TOO_LARGE");
    auto lost = http.Get("/v2/other");
    EXPECT_EQ(lost->status, 404);
    EXPECT_EQ(code(lost), "NOT_FOUND");
    auto broken = post("{\"@class\":");
    EXPECT_EQ(broken->status, 400);
    EXPECT_EQ(code(broken), "BAD_JSON");

    const json auth{{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "http-device-001"}, {"requestId", "a1"}};
    auto first = post(auth.dump());
    EXPECT_EQ(first->status, 200);
    const json answer = json::parse(first->body);
    EXPECT_EQ(answer["@class"], ".DeviceAuthenticationResponse");
    EXPECT_EQ(answer["requestId"], "a1");
    const std::string token = answer["authToken"];
    // This uses up the authentication limit of 2; the malformed requests above did not count
    // towards it. The token from the first answer is the one used below, so authenticating the
    // device again must leave that session alive.
    EXPECT_EQ(post(auth.dump())->status, 200);
    auto third = post(auth.dump());
    EXPECT_EQ(third->status, 429);
    EXPECT_EQ(code(third), "RATE_LIMITED");
    EXPECT_GE(std::stoi(third->get_header_value("Retry-After")), 1);

    const json event{{"@class", ".LogEventRequest"}, {"eventKey", "POST_BAT_SMASH"}, {"SMASH", 4}};
    // Exactly the token limit of 3, so the next post is the first one over it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post(event.dump(), token)->status, 200);
    auto limited = post(event.dump(), token);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "20");
    // The spent limit belongs to one token: a different bearer value gets 401, not 429.
    EXPECT_EQ(post(event.dump(), std::string(64, '0'))->status, 401);

    // The log is read after the process has ended, so its closing lines are already there.
    EXPECT_EQ(server.Terminate(), 0);
    const std::string& log = server.Log();
    EXPECT_NE(log.find("started on 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a request: TOO_LARGE"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a request: RATE_LIMITED"), std::string::npos) << log;
    EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos);  // no secret in the log
}

// One table of names for both sides: the game's rule decides as the server does, and the
// server keeps what the game would keep. Sent by the game's own client, read back from the
// board; a name that is not UTF-8 cannot be sent as JSON, so it goes as raw bytes.
TEST_F(ServerEndToEnd, TheGameAndTheServerHoldNamesToOneTable) {
    // Nearly every name costs Ann two requests on one session, the change and the board read, so
    // the limit is raised out of the way.
    ServerProcess server(Database(), {"--token-limit", "1000"});
    auto ann = Client(server.Url(), "ann");
    const std::string annId = Authenticate(*ann);
    // Without a score Ann would have no row on the board, and the board is where her name is read
    // back.
    ASSERT_FALSE(Ask(*ann, LogEventRequest_POST_END_DIST().Set_DIST(10)).HasError());
    httplib::Client http("127.0.0.1", server.Port());
    const auto raw = http.Post("/v1/request", json{{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "raw-device-01"}}.dump(),
                               "application/json");
    ASSERT_TRUE(raw);
    const httplib::Headers session{{"Authorization", "Bearer " + json::parse(raw->body).value("authToken", "")}};
    std::string shown;
    for (const fbtest::NameCase& c : fbtest::NameCases()) {
        SCOPED_TRACE(c.typed + " (" + c.why + ")");
        EXPECT_EQ(game::PlayerNameRule::Check(c.typed), c.verdict);
        if (c.verdict == fb::NameRule::Verdict::NotUtf8) {
            // The bytes are pasted in unescaped, so a case of this kind must hold no quote or
            // backslash, or the 400 would come from broken JSON. This session is another player's,
            // so Ann's name is untouched.
            const auto res = http.Post("/v1/request", session,
                                       R"({"@class":".ChangeUserDetailsRequest","displayName":")" + c.typed + R"("})",
                                       "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400);
            continue;
        }
        const auto answer = Ask(*ann, backend::ChangeUserDetailsRequest().SetDisplayName(c.typed));
        if (c.verdict == fb::NameRule::Verdict::Accepted) {
            EXPECT_FALSE(answer.HasError()) << answer.Raw().dump();
            EXPECT_EQ(answer.Raw().value("displayName", ""), c.kept);
            // The kept form may differ from the typed one, and the board must show the kept one.
            shown = c.kept;
        } else {
            EXPECT_EQ(answer.ErrorCode(), "INVALID_NAME") << answer.Raw().dump();
        }
        EXPECT_EQ(DistanceBoard(*ann)[annId].first, shown);  // a refusal leaves the last name
    }
}

TEST_F(ServerEndToEnd, TheClientRefusesAnAddressItCannotUse) {
    backend::ClientOptions options;
    options.dataFolder = folder / "x";
    // In turn: no scheme, a scheme other than http, no host, and a user name before the host. No
    // server runs here, so the constructor must refuse from the text alone.
    for (const char* url : {"127.0.0.1:8080", "ftp://host", "http://", "http://user@host:1"}) {
        options.serviceUrl = url;
        EXPECT_THROW(backend::ServiceClient{options}, std::invalid_argument) << url;
    }
}

}  // namespace
}  // namespace fb::service
