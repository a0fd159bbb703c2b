// The service's answers: identity and sessions, names, posts, both queries, bad input
// and limits, in both storage modes: a real SQLite file, and a real PostgreSQL.

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/unit/service/ServiceFixture.h"

namespace fb::service {
namespace {

// The device id decides the player, while each authentication opens a session of its own. A new
// token does not end the older one.
TEST_P(ServiceModes, ADeviceKeepsItsIdentityAndGetsAFreshTokenEachTime) {
    const Device first = Authenticate("my-device-0001");
    const Device again = Authenticate("my-device-0001");
    const Device other = Authenticate("my-device-0002");
    EXPECT_EQ(first.userId, again.userId);
    EXPECT_NE(first.userId, other.userId);
    EXPECT_NE(first.token, again.token);
    EXPECT_EQ(first.token.size(), 64u);  // 256 bits as hex
    // Both sessions of the device work.
    EXPECT_EQ(Send({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "A"}}, first.token).status, 200);
    EXPECT_EQ(Send({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "B"}}, again.token).status, 200);
}

TEST_P(ServiceModes, NeitherTokensNorDeviceIdsAreStoredAsSent) {
    const Device d = Authenticate("secret-device-id-42");
    // Both objects must be gone before the storage is read, and both pointers stay empty until
    // Open() makes new ones. Nothing in between may use the store or the service.
    store.reset();  // flush to the files
    service.reset();
    const std::string bytes = StoredBytes();
    EXPECT_EQ(bytes.find(d.token), std::string::npos);
    EXPECT_EQ(bytes.find("secret-device-id-42"), std::string::npos);
    Open();
}

TEST_P(ServiceModes, DeviceIdsOutsideTheirFormAreRefused) {
    // The cases sit around the edges: 8 characters are too few and 129 too many, while 10 and 128
    // pass below. A blank and a dot are refused; the hyphen is allowed, as the ids in the other
    // tests show.
    for (const std::string& id : {std::string("short-id"), std::string(129, 'a'), std::string("has space 123"), std::string("dots.are.not.ok")}) {
        const ServiceReply reply = Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", id}});
        EXPECT_EQ(reply.status, 400) << id;
        EXPECT_EQ(reply.body["error"]["code"], "BAD_VALUE") << id;
    }
    EXPECT_EQ(Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", std::string(128, 'Z')}}).status, 200);
    EXPECT_EQ(Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "0123456789"}}).status, 200);
    // Only the two accepted ids made a player. The four refused ones left nothing behind.
    EXPECT_EQ(store->PlayerCount(), 2);
}

TEST_P(ServiceModes, EveryOtherRequestNeedsAValidSession) {
    const Device d = Authenticate("my-device-0001");
    const json post{{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 5}};
    // In order: no header, a well-formed token nobody was given, a malformed one, a valid token
    // under the wrong scheme, and a valid token with no scheme.
    for (const std::string& authorization : {std::string(), "Bearer " + std::string(64, 'a'), std::string("Bearer nonsense"),
                                            "Basic " + d.token, d.token}) {
        // Handle is called directly because the whole authorization text varies here, while Send
        // is given just a token.
        const ServiceReply reply = service->Handle({post.dump(), authorization, "10.0.0.1"});
        EXPECT_EQ(reply.status, 401) << authorization;
        EXPECT_EQ(reply.body["error"]["code"], "NOT_AUTHENTICATED");
    }
    EXPECT_EQ(store->BoardSize(0), 0);
    // The same post succeeds with a proper session, so the refusals above were due to the
    // authorization and not to the body.
    EXPECT_EQ(Send(post, d.token).status, 200);
    EXPECT_EQ(store->BoardSize(0), 1);
}

// Four sessions are kept for a player. The fifth authentication pushes out the first token, and
// tokens 1 to 4 go on working.
TEST_P(ServiceModes, OnlyTheNewestSessionsOfAPlayerStayValid) {
    std::vector<Device> sessions;
    for (int i = 0; i < 5; ++i) sessions.push_back(Authenticate("my-device-0001"));
    const json rename{{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "A"}};
    EXPECT_EQ(Send(rename, sessions[0].token).status, 401);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(Send(rename, sessions[i].token).status, 200) << i;
}

TEST_P(ServiceModes, CountryComesFromTheLatestAuthentication) {
    const Device d = Authenticate("my-device-0001", "gb");
    Post(d, "POST_END_DIST", "DIST", 10);
    EXPECT_EQ(Query(d, ".LeaderboardDataRequest", "LDR_END_DIST")["data"][0]["country"], "GB");
    // Authenticating without a country clears the earlier one. The row then has no country member
    // at all, rather than a null.
    Authenticate("my-device-0001");
    EXPECT_FALSE(Query(d, ".LeaderboardDataRequest", "LDR_END_DIST")["data"][0].contains("country"));
    for (const char* bad : {"GBR", "G", "1A", ""}) {
        const ServiceReply reply =
            Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "my-device-0001"}, {"country", bad}});
        EXPECT_EQ(reply.body["error"]["code"], "BAD_VALUE") << bad;
    }
}

// The whole table both sides share is in ServerEndToEnd.TheGameAndTheServerHoldNamesToOneTable.
TEST_P(ServiceModes, DisplayNamesAreCleanedOrRefused) {
    const Device d = Authenticate("my-device-0001");
    // The name is read back from a leaderboard row, so the player needs a value on the board.
    Post(d, "POST_END_DIST", "DIST", 10);
    struct Case {
        std::string sent;
        std::string stored;  // empty: refused, and the previous name stays
    };
    // The limit is counted in code points after cleaning: 20 times é passes although it takes 40
    // bytes, and 21 times x does not. Order matters, because a refused case is checked against the
    // name the last accepted case left. After the second case, for example, the board must go on
    // showing é through the two refusals that follow.
    const std::vector<Case> cases = {
        {"Ann", "Ann"},
        {"e\xCC\x81", "\xC3\xA9"},                 // e + combining acute becomes one é
        {"A\tB\x7F" "C\x1B", ""},                   // control characters are refused, as the game does
        {"   ", ""},                                // blanks alone are no name
        {"  Bob\xC2\xA0", "Bob"},                    // blanks around a name go
        {std::string(20, 'x'), std::string(20, 'x')},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // 20 code points, 40 bytes
        {std::string(21, 'x'), ""},
        {"", ""},
        {"\x01\x02", ""},                           // nothing left once the controls go
    };
    // Holds the last accepted name. The first case must be an accepted one, since it sets the
    // value the later refusals are compared with.
    std::string expected = "";
    for (const Case& c : cases) {
        const ServiceReply reply = Send({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", c.sent}}, d.token);
        if (c.stored.empty()) {
            EXPECT_EQ(reply.status, 400) << c.sent;
            EXPECT_EQ(reply.body["error"]["code"], "INVALID_NAME") << c.sent;
        } else {
            EXPECT_EQ(reply.status, 200) << c.sent;
            EXPECT_EQ(reply.body["displayName"], c.stored);
            expected = c.stored;
        }
        // Runs after accepted and refused names alike, so it shows both that a new name reaches
        // the board and that a refused one leaves the old name in place.
        EXPECT_EQ(Names(Query(d, ".LeaderboardDataRequest", "LDR_END_DIST")), std::vector<std::string>{expected});
    }
    // Invalid UTF-8 cannot even arrive as JSON text.
    const std::string invalid = R"({"@class":".ChangeUserDetailsRequest","displayName":")" "\xC3\x28" R"("})";
    // The byte C3 opens a two-byte character, but 28 cannot continue one. The request therefore
    // fails while it is parsed, before any rule for names applies.
    EXPECT_EQ(SendText(invalid, d.token).body["error"]["code"], "BAD_JSON");
}

TEST_P(ServiceModes, EachBoardKeepsAPlayersHighestPostAndRenamesShowAtOnce) {
    const Device ann = Player("Ann", 50, 3);
    const Device bob = Player("Bob", 70);
    // Ann starts at 50 and Bob at 70. The 40 changes nothing and the 90 lifts Ann above Bob, so
    // the final order is Ann 90, Bob 70.
    Post(ann, "POST_END_DIST", "DIST", 40);   // lower: ignored
    Post(bob, "POST_END_DIST", "DIST", 70);   // equal: keeps the earlier time
    Post(ann, "POST_END_DIST", "DIST", 90);   // higher: taken
    json top = Query(ann, ".LeaderboardDataRequest", "LDR_END_DIST");
    EXPECT_EQ(Names(top), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(top["data"][0]["DIST"], 90);
    EXPECT_EQ(top["data"][0]["rank"], 1);
    EXPECT_EQ(top["data"][1]["DIST"], 70);
    EXPECT_EQ(top["data"][0]["userId"], ann.userId);
    // A row holds the value of the board that was asked for, even when the player has one on the
    // other board too.
    EXPECT_FALSE(top["data"][0].contains("SMASH"));

    json smash = Query(bob, ".LeaderboardDataRequest", "LDR_BAT_SMASH");
    // Bob never posted a smash value, so he is missing from that board instead of standing there
    // with a zero.
    EXPECT_EQ(Names(smash), std::vector<std::string>{"Ann"});
    EXPECT_EQ(smash["data"][0]["SMASH"], 3);
    EXPECT_EQ(smash["leaderboardShortCode"], "LDR_BAT_SMASH");

    Rename(bob, "Robert");
    // Bob posts nothing after the rename, so his existing row has to pick up the new name by
    // itself.
    EXPECT_EQ(Names(Query(ann, ".LeaderboardDataRequest", "LDR_END_DIST")), (std::vector<std::string>{"Ann", "Robert"}));
}

// The userIds rise from A to C, yet the expected order is C, B, A. Sorting ties by userId alone
// would give the reverse, so the order has to come from when the value was reached.
TEST_P(ServiceModes, TiesGoToTheValueReachedFirstThenToTheLowerUserId) {
    const Device a = Player("A", std::nullopt);
    const Device b = Player("B", std::nullopt);
    const Device c = Player("C", std::nullopt);
    Post(c, "POST_END_DIST", "DIST", 10);
    Post(b, "POST_END_DIST", "DIST", 10);
    // A's first post of 5 must not count as its time: what decides is when the 10 was reached.
    // Tied players still get ranks of their own, 1, 2 and 3.
    Post(a, "POST_END_DIST", "DIST", 5);
    Post(a, "POST_END_DIST", "DIST", 10);  // reached last
    json top = Query(a, ".LeaderboardDataRequest", "LDR_END_DIST");
    EXPECT_EQ(Names(top), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(top["data"][2]["rank"], 3);
    // userIds order like the players they name
    EXPECT_LT(a.userId, b.userId);
    EXPECT_LT(b.userId, c.userId);
}

TEST_P(ServiceModes, LeaderboardDataPagesAndClamps) {
    std::vector<Device> players;
    // P0 has 1000 and P119 has 881, all different, so player Pn stands at rank n + 1.
    for (int i = 0; i < 120; ++i) players.push_back(Player("P" + std::to_string(i), 1000 - i));
    const Device& me = players[0];
    // Counts the rows an answer holds when the given members are added to the request.
    auto count = [&](json extra) { return Query(me, ".LeaderboardDataRequest", "LDR_END_DIST", extra)["data"].size(); };
    EXPECT_EQ(count({}), 10u);
    EXPECT_EQ(count({{"entryCount", 11}}), 11u);
    // A count outside 1 to 100 is moved to the nearer end and not refused.
    EXPECT_EQ(count({{"entryCount", 0}}), 1u);
    EXPECT_EQ(count({{"entryCount", -4}}), 1u);
    EXPECT_EQ(count({{"entryCount", 1000}}), 100u);
    // This is 2^64 - 1, which does not fit a signed 64-bit number. Read as -1 it would be raised
    // to 1 row, so 100 shows that it is taken as a huge count.
    EXPECT_EQ(count({{"entryCount", 18446744073709551615ull}}), 100u);
    // Only ranks 116 to 120 are left after the offset, so 5 rows come back. An offset beyond the
    // end gives an empty list and no error.
    EXPECT_EQ(count({{"offset", 115}, {"entryCount", 11}}), 5u);
    EXPECT_EQ(count({{"offset", 500}}), 0u);

    // The offset counts from 0, so offset 20 starts at rank 21. The first and last rows are taken
    // from the ends of the whole board, whatever the offset, and come in lists of their own that
    // are absent when not asked for.
    json page = Query(me, ".LeaderboardDataRequest", "LDR_END_DIST",
                      {{"offset", 20}, {"entryCount", 3}, {"includeFirst", 2}, {"includeLast", 1}});
    EXPECT_EQ(Names(page), (std::vector<std::string>{"P20", "P21", "P22"}));
    EXPECT_EQ(page["data"][0]["rank"], 21);
    EXPECT_EQ(Names(page, "first"), (std::vector<std::string>{"P0", "P1"}));
    EXPECT_EQ(Names(page, "last"), std::vector<std::string>{"P119"});
    EXPECT_EQ(page["last"][0]["rank"], 120);
    EXPECT_FALSE(Query(me, ".LeaderboardDataRequest", "LDR_END_DIST").contains("first"));
}

// Here entryCount is the number of rows on each side of the player, so a full window has 2n + 1
// rows. Near an end the window is moved, not cut: P8 with n = 2 still gets five rows, P4 to P8.
// Only a board smaller than the window gives fewer, as with n = 10, which asks for 21 rows on a
// board of 9.
TEST_P(ServiceModes, AroundMeSlidesAtTheEndsOfTheBoard) {
    std::vector<Device> players;
    for (int i = 0; i < 9; ++i) players.push_back(Player("P" + std::to_string(i), 100 - i));  // P0 is first
    const Device outsider = Player("Out", std::nullopt, 4);  // on the other board only
    struct Case {
        int player;
        int n;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {0, 2, {"P0", "P1", "P2", "P3", "P4"}},  // top: the window slides down
        {1, 2, {"P0", "P1", "P2", "P3", "P4"}},
        {4, 2, {"P2", "P3", "P4", "P5", "P6"}},  // middle
        {8, 2, {"P4", "P5", "P6", "P7", "P8"}},  // bottom: slides up
        {4, 1, {"P3", "P4", "P5"}},
        {4, 10, {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}},  // more than the board
    };
    for (const Case& c : cases) {
        json answer = Query(players[c.player], ".AroundMeLeaderboardRequest", "LDR_END_DIST", {{"entryCount", c.n}});
        EXPECT_EQ(Names(answer), c.rows) << "player " << c.player << " n " << c.n;
    }
    json mine = Query(players[4], ".AroundMeLeaderboardRequest", "LDR_END_DIST", {{"entryCount", 2}});
    // Away from the ends the player sits at index n, here 2, and P4 has rank 5.
    EXPECT_EQ(mine["data"][2]["rank"], 5);
    EXPECT_EQ(mine["data"][2]["userId"], players[4].userId);

    // A player without a value on the board gets an empty list and not an error, so a client must
    // not expect to find itself in the rows.
    json notOnBoard = Query(outsider, ".AroundMeLeaderboardRequest", "LDR_END_DIST", {{"entryCount", 2}});
    EXPECT_FALSE(notOnBoard.contains("error"));
    EXPECT_TRUE(notOnBoard["data"].is_array());
    EXPECT_TRUE(notOnBoard["data"].empty());
    EXPECT_EQ(Names(Query(outsider, ".AroundMeLeaderboardRequest", "LDR_BAT_SMASH", {{"entryCount", 2}})),
              std::vector<std::string>{"Out"});  // a board of one
}

// The boards and names as a text, to show that a refused request changed nothing.
std::string Snapshot(const ScoreStore& store) {
    std::ostringstream out;
    out << store.PlayerCount() << ";";
    for (BoardId b = 0; b < kBoards.size(); ++b) {
        for (const BoardRow& r : store.Slice(b, 0, 100)) {
            out << r.playerId << "," << r.userName << "," << r.value << "," << r.rank << "," << r.country.value_or("-")
                << ";";
        }
        out << "|";
    }
    return out.str();
}

TEST_P(ServiceModes, BadRequestsGetAnErrorAndChangeNothing) {
    // All cases use this player's valid session, so what is refused is the body. The values on
    // both boards give a wrong write something to disturb.
    const Device d = Player("Ann", 50, 7);
    struct Case {
        std::string body;
        std::string code;
        int status;
    };
    // Well-formed JSON with a valid event, refused for its length alone: the padding by itself is
    // 16 KiB and the rest comes on top.
    const std::string big = R"({"@class":".LogEventRequest","eventKey":"POST_END_DIST","DIST":1,"pad":")" +
                            std::string(16 * 1024, 'x') + "\"}";
    // The type is checked before the value or the support for a feature: "social": 1 is a
    // BAD_TYPE, while true is NOT_SUPPORTED. A score must be written as an integer, so 6e1 is
    // refused although it equals 60. The value 9007199254740992 is 2^53, one more than the largest
    // accepted. Length comes before parsing: 20000 open brackets are not valid JSON, yet the
    // answer is TOO_LARGE, whereas 16000 nested ones stay within the limit and are read.
    const std::vector<Case> cases = {
        {"", "BAD_JSON", 400},
        {"{\"@class\": \".LogEventRequest\"", "BAD_JSON", 400},
        {"[1,2]", "BAD_REQUEST", 400},
        {"\"text\"", "BAD_REQUEST", 400},
        {"{}", "MISSING_MEMBER", 400},
        {R"({"@class": 5})", "BAD_TYPE", 400},
        {R"({"@class": ".NoSuchRequest"})", "UNKNOWN_CLASS", 400},
        {R"({"@class": ".LogEventRequest", "requestId": 7})", "BAD_TYPE", 400},
        {R"({"@class": ".LogEventRequest", "DIST": 60})", "MISSING_MEMBER", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_FOO", "DIST": 60})", "UNKNOWN_EVENT", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST"})", "MISSING_MEMBER", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "SMASH": 60})", "MISSING_MEMBER", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": "60"})", "BAD_TYPE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": 60.5})", "BAD_TYPE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": 6e1})", "BAD_TYPE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": null})", "BAD_TYPE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": -1})", "BAD_VALUE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": 9007199254740992})", "BAD_VALUE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": "POST_END_DIST", "DIST": 18446744073709551615})", "BAD_VALUE", 400},
        {R"({"@class": ".LogEventRequest", "eventKey": 3, "DIST": 60})", "BAD_TYPE", 400},
        {R"({"@class": ".LogChallengeEventRequest", "eventKey": "POST_END_DIST", "challengeInstanceId": "c1", "DIST": 60})",
         "UNKNOWN_CHALLENGE", 400},
        {R"({"@class": ".ChangeUserDetailsRequest"})", "MISSING_MEMBER", 400},
        {R"({"@class": ".ChangeUserDetailsRequest", "displayName": ["Bob"]})", "BAD_TYPE", 400},
        {R"({"@class": ".LeaderboardDataRequest"})", "MISSING_MEMBER", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_NONE"})", "UNKNOWN_LEADERBOARD", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "entryCount": "11"})", "BAD_TYPE", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "offset": -1})", "BAD_VALUE", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "social": 1})", "BAD_TYPE", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "social": true})", "NOT_SUPPORTED", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "friendIds": [1]})", "BAD_TYPE", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "teamIds": ["t"]})", "NOT_SUPPORTED", 400},
        {R"({"@class": ".LeaderboardDataRequest", "leaderboardShortCode": "LDR_END_DIST", "challengeInstanceId": "c"})", "UNKNOWN_CHALLENGE", 400},
        {R"({"@class": ".AroundMeLeaderboardRequest", "leaderboardShortCode": "LDR_END_DIST", "includeFirst": true})", "BAD_TYPE", 400},
        {std::string(20000, '['), "TOO_LARGE", 413},
        {std::string(8000, '[') + std::string(8000, ']'), "BAD_REQUEST", 400},  // deep but small: no crash
        {big, "TOO_LARGE", 413},
    };
    // Taken once and compared after every case, so a request that did change something is named by
    // its own failure message.
    const std::string before = Snapshot(*store);
    for (const Case& c : cases) {
        const ServiceReply reply = SendText(c.body, d.token);
        EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 120);
        // A missing code reads as an empty string, which matches no case and so fails the
        // comparison.
        EXPECT_EQ(reply.body["error"].value("code", ""), c.code) << c.body.substr(0, 120);
        EXPECT_TRUE(reply.body["error"]["message"].is_string());
        EXPECT_EQ(Snapshot(*store), before) << c.body.substr(0, 120);
    }
}

// The answer's class is the request's with Request turned into Response, for errors as well. A
// name without that ending just gets Response added, so .Odd gives .OddResponse. A class that is
// not a plain name is not repeated, and text that cannot be parsed has none; both give
// .ErrorResponse.
TEST_P(ServiceModes, AnswersNameTheirRequestAndEchoItsId) {
    const Device d = Player("Ann", 5);
    const ServiceReply ok = Send({{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"},
                                  {"requestId", "r-17"}}, d.token);
    EXPECT_EQ(ok.body["@class"], ".LeaderboardDataResponse");
    EXPECT_EQ(ok.body["requestId"], "r-17");
    const ServiceReply bad = Send({{"@class", ".LogEventRequest"}, {"eventKey", "X"}, {"requestId", "r-18"}}, d.token);
    EXPECT_EQ(bad.body["@class"], ".LogEventResponse");
    EXPECT_EQ(bad.body["requestId"], "r-18");
    EXPECT_EQ(Send({{"@class", ".Odd"}}).body["@class"], ".OddResponse");
    EXPECT_EQ(Send({{"@class", "<b>weird</b>"}}).body["@class"], ".ErrorResponse");
    EXPECT_EQ(SendText("nope").body["@class"], ".ErrorResponse");
}

TEST_P(ServiceModes, LimitsAnswer429UntilTheBudgetRefills) {
    // The first number is the posts a minute for one token and the third the authentications a
    // minute for one address. The second is set high so that it does not come into play here.
    Open(ServiceLimits{3, 1000, 2});
    const Device d = Authenticate("my-device-0001");
    Authenticate("my-device-0002");
    const ServiceReply third = Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "my-device-0003"}});
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.body["error"]["code"], "RATE_LIMITED");
    EXPECT_GE(third.retryAfterSeconds, 1);
    // Two a minute means one every 30 seconds, so the wait is never longer than that.
    EXPECT_LE(third.retryAfterSeconds, 30);
    // Another address has its own budget.
    EXPECT_EQ(Send({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "my-device-0003"}}, "", "10.0.0.2").status, 200);

    const json post{{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 1}};
    // These three use up the token's budget, so the next post must be refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(post, d.token).status, 200) << i;
    const ServiceReply refused = Send(post, d.token);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfterSeconds, 20);  // 3 a minute: one every 20 s
    // The test moves the clock itself, so nothing really waits. Twenty seconds bring back exactly
    // one post: the first one after that passes and the second is refused again.
    now += std::chrono::seconds(20);
    EXPECT_EQ(Send(post, d.token).status, 200);
    EXPECT_EQ(Send(post, d.token).status, 429);
}

TEST_P(ServiceModes, EverythingComesBackAfterAReopen) {
    const Device ann = Player("Ann", 50, 2);
    const Device bob = Player("Bob", 60);
    // Makes a tie at 60 whose order rests only on the time the value was reached. If that time
    // were lost on reopening, Ann, who has the lower userId, could come out ahead of Bob.
    Post(ann, "POST_END_DIST", "DIST", 60);  // ties with Bob, reached later
    const std::string before = Snapshot(*store);
    Open();
    EXPECT_EQ(Snapshot(*store), before);
    // Ann's token was issued before the reopen, so this also shows that sessions are kept in the
    // store and not just in memory.
    EXPECT_EQ(Names(Query(ann, ".LeaderboardDataRequest", "LDR_END_DIST")), (std::vector<std::string>{"Bob", "Ann"}));
    // Player() used this device id for Ann, so authenticating with it again must lead to the same
    // player.
    const Device again = Authenticate("device-Ann-0123456789");
    EXPECT_EQ(again.userId, ann.userId);
    Post(bob, "POST_END_DIST", "DIST", 61);
    EXPECT_EQ(Query(ann, ".LeaderboardDataRequest", "LDR_END_DIST")["data"][0]["DIST"], 61);
}

// Runs each of the tests above once for every storage mode, so an expectation added to one of them
// has to hold for both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceModes, ::testing::Values(StoreMode::Sqlite, StoreMode::Postgres), ModeName);

}  // namespace
}  // namespace fb::service
