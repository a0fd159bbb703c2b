// The game's score messages: the exact members of every request as built, and how the
// answers and rows read what the service sends.

#include <gtest/gtest.h>

#include <type_traits>

#include "game/scores/EventRequests.h"
#include "game/scores/LeaderboardRequests.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"

namespace fb {
namespace {

using nlohmann::json;

// Parses the literal into a shared, read-only document, the form in which the answer classes take
// their data. Malformed text throws here, so a typing slip in a test fails it and cannot pass for
// an empty answer.
backend::RawAnswer Raw(const char* text) { return std::make_shared<const json>(json::parse(text)); }

// Compares the complete member object of each request with a literal, so a surplus member fails as
// surely as a missing or wrong one. The order of the members plays no part, because JSON objects
// compare by key.
TEST(ScoreMessages, EachRequestHoldsExactlyItsMembers) {
    const std::vector<std::string> ids = {"a", "b"};
    struct Case {
        const char* what;
        json built;
        json expected;
    };
    // The rows without setters show that an unset member is absent, not null or zero. A setter
    // called with an empty list or false still writes its member, as the last around-me row shows
    // with [] and false. json::array() is spelled out there because an empty brace list would not
    // mean an empty array. Distances are whole tenths, so 45.7 units stand as 457.
    const std::vector<Case> cases = {
        {"distance event", LogEventRequest_POST_END_DIST().Members(),
         {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}}},
        {"distance event, 45.7 units", LogEventRequest_POST_END_DIST().Set_DIST(457).Members(),
         {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 457}}},
        {"smash event", LogEventRequest_POST_BAT_SMASH().Set_SMASH(38).Members(),
         {{"@class", ".LogEventRequest"}, {"eventKey", "POST_BAT_SMASH"}, {"SMASH", 38}}},
        {"distance challenge event", LogChallengeEventRequest_POST_END_DIST().Members(),
         {{"@class", ".LogChallengeEventRequest"}, {"eventKey", "POST_END_DIST"}}},
        {"distance challenge event, set",
         LogChallengeEventRequest_POST_END_DIST().SetChallengeInstanceId("c1").Set_DIST(-3).Members(),
         {{"@class", ".LogChallengeEventRequest"}, {"eventKey", "POST_END_DIST"}, {"challengeInstanceId", "c1"}, {"DIST", -3}}},
        {"smash challenge event, set",
         LogChallengeEventRequest_POST_BAT_SMASH().SetChallengeInstanceId("c2").Set_SMASH(9).Members(),
         {{"@class", ".LogChallengeEventRequest"}, {"eventKey", "POST_BAT_SMASH"}, {"challengeInstanceId", "c2"}, {"SMASH", 9}}},
        {"smash board", LeaderboardDataRequest_LDR_BAT_SMASH().Members(),
         {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_BAT_SMASH"}}},
        {"smash board, 11 rows", LeaderboardDataRequest_LDR_BAT_SMASH().SetEntryCount(11).Members(),
         {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_BAT_SMASH"}, {"entryCount", 11}}},
        {"distance board, every setter",
         LeaderboardDataRequest_LDR_END_DIST()
             .SetChallengeInstanceId("c")
             .SetEntryCount(5)
             .SetFriendIds(ids)
             .SetIncludeFirst(1)
             .SetIncludeLast(2)
             .SetOffset(30)
             .SetSocial(true)
             .SetTeamIds(ids)
             .SetTeamTypes({"t"})
             .Members(),
         {{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"challengeInstanceId", "c"},
          {"entryCount", 5}, {"friendIds", {"a", "b"}}, {"includeFirst", 1}, {"includeLast", 2}, {"offset", 30},
          {"social", true}, {"teamIds", {"a", "b"}}, {"teamTypes", {"t"}}}},
        {"distance around me", AroundMeLeaderboardRequest_LDR_END_DIST().SetEntryCount(2).Members(),
         {{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 2}}},
        {"smash around me, every setter",
         AroundMeLeaderboardRequest_LDR_BAT_SMASH()
             .SetEntryCount(3)
             .SetFriendIds({})
             .SetIncludeFirst(4)
             .SetIncludeLast(5)
             .SetSocial(false)
             .SetTeamIds({"x"})
             .SetTeamTypes({})
             .Members(),
         {{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_BAT_SMASH"}, {"entryCount", 3},
          {"friendIds", json::array()}, {"includeFirst", 4}, {"includeLast", 5}, {"social", false}, {"teamIds", {"x"}},
          {"teamTypes", json::array()}}},
        {"device authentication", backend::DeviceAuthenticationRequest({"dev-0123456789", "Linux", "Desktop", "Linux 6"}).Members(),
         {{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "dev-0123456789"}, {"deviceOS", "Linux"},
          {"deviceType", "Desktop"}, {"operatingSystem", "Linux 6"}}},
        {"change of user details", backend::ChangeUserDetailsRequest().Members(), {{"@class", ".ChangeUserDetailsRequest"}}},
        {"change of user details, named", backend::ChangeUserDetailsRequest().SetDisplayName("  Ann ").Members(),
         {{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "  Ann "}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.what << ": " << c.built.dump();
}

// Comparing addresses proves that a setter returns the request itself. A setter that returned a
// copy would pass the one-line chains in the table above, yet lose values set in separate
// statements, as entryCount is here: first 1, then 11, and only 11 remains.
TEST(ScoreMessages, SettersChainOnTheSameRequestAndTheLastValueStands) {
    LeaderboardDataRequest_LDR_END_DIST request;
    EXPECT_EQ(&request.SetEntryCount(1), &request);
    EXPECT_EQ(&request.SetEntryCount(11).SetOffset(0), &request);
    EXPECT_EQ(request.Members()["entryCount"], 11);
    EXPECT_EQ(request.ClassName(), ".LeaderboardDataRequest");
}

// The static_asserts are checked while compiling, so a wrong answer type breaks the build and not
// just the run. Inside decltype nothing is executed, which is why an empty argument can be passed
// to BuildResponse.
TEST(ScoreMessages, EachRequestBuildsItsOwnAnswerClass) {
    static_assert(std::is_same_v<decltype(LogEventRequest_POST_END_DIST().BuildResponse({})), backend::EventAnswer>);
    static_assert(std::is_same_v<decltype(LogChallengeEventRequest_POST_BAT_SMASH().BuildResponse({})),
                                 backend::ChallengeEventAnswer>);
    static_assert(std::is_same_v<decltype(LeaderboardDataRequest_LDR_END_DIST().BuildResponse({})),
                                 LeaderboardDataResponse_LDR_END_DIST>);
    static_assert(std::is_same_v<decltype(AroundMeLeaderboardRequest_LDR_BAT_SMASH().BuildResponse({})),
                                 AroundMeLeaderboardResponse_LDR_BAT_SMASH>);
    // The board-specific classes must derive from the general backend ones, so code written for
    // any board can take them.
    static_assert(std::is_base_of_v<backend::LeaderboardDataAnswer, LeaderboardDataResponse_LDR_BAT_SMASH>);
    static_assert(std::is_base_of_v<backend::AroundMeAnswer, AroundMeLeaderboardResponse_LDR_END_DIST>);
    static_assert(std::is_base_of_v<backend::LeaderboardRow, LeaderboardEntry_LDR_BAT_SMASH>);

    // The pointer stays in a local variable so that its address can be compared with the one the
    // answer exposes. Equal addresses mean the answer shares the parsed document.
    const auto raw = Raw(R"({"data": [{"userId": "u1", "rank": 4, "SMASH": 38}]})");
    const auto answer = LeaderboardDataRequest_LDR_BAT_SMASH().BuildResponse(raw);
    EXPECT_EQ(&answer.Raw(), raw.get());  // wraps, does not copy
    EXPECT_EQ((*answer.Data_LDR_BAT_SMASH().begin()).SMASH(), 38);
}

// Each element has a different defect, and the reads must report a missing value for it without
// throwing or converting. Number reads give nullopt when the member is absent or of the wrong
// kind, and a missing user id or name gives an empty string.
TEST(ScoreMessages, RowsReadWhatIsThereAndNothingElse) {
    const auto answer = AroundMeLeaderboardResponse_LDR_END_DIST(Raw(R"({"data": [
        {"userId": "u1", "userName": "Ann", "country": "GB", "rank": 1, "DIST": 457},
        {"userId": "u2", "userName": "Bob", "rank": 3},
        {"userId": "u3", "DIST": 12.5, "rank": "4"},
        {"DIST": 18446744073709551615},
        7
    ]})"));
    // The range takes its begin from one call and its end from another, so iterators of two
    // separate sequences over the same answer must work together. Both temporary sequences live
    // until the vector is built.
    std::vector<LeaderboardEntry_LDR_END_DIST> rows(answer.Data_LDR_END_DIST().begin(), answer.Data_LDR_END_DIST().end());
    // Five rows for five elements: a damaged element, even the bare 7, keeps its place and is not
    // skipped. The check is an ASSERT because the indexing below relies on the size.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].UserId(), "u1");
    EXPECT_EQ(rows[0].UserName(), "Ann");
    EXPECT_EQ(rows[0].Country(), "GB");
    EXPECT_EQ(rows[0].Rank(), 1);
    EXPECT_EQ(rows[0].DIST(), 457);
    EXPECT_EQ(rows[1].Rank(), 3);  // rank 3 and no distance
    EXPECT_EQ(rows[1].DIST(), std::nullopt);
    EXPECT_EQ(rows[1].Country(), std::nullopt);
    // 12.5 is not cut to 12, and the rank "4" is not parsed out of its string.
    EXPECT_EQ(rows[2].DIST(), std::nullopt);  // not whole numbers
    EXPECT_EQ(rows[2].Rank(), std::nullopt);
    // A missing name reads as an empty string, while the missing country above reads as nullopt,
    // so only the country tells absent from empty.
    EXPECT_EQ(rows[2].UserName(), "");
    // The number is 2^64 - 1, too large for a signed 64-bit integer. A plain cast would turn it
    // into -1, so the read must give no value.
    EXPECT_EQ(rows[3].DIST(), std::nullopt);  // beyond 64 bits
    EXPECT_EQ(rows[4].UserId(), "");          // not even an object
}

// The sequence declared outside the block is filled from an answer that dies at the end of it. It
// can be read afterwards only if it keeps the parsed document alive itself.
TEST(ScoreMessages, EachReadOfAListWalksItAnewAndMayOutliveTheAnswer) {
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> kept;
    {
        const LeaderboardDataResponse_LDR_BAT_SMASH answer(
            Raw(R"({"data": [{"userId": "a", "SMASH": 1}, {"userId": "b", "SMASH": 2}],
                    "first": [{"userId": "f"}], "last": [{"userId": "l1"}, {"userId": "l2"}]})"));
        // Joins the user ids in the order of the walk, so one string comparison checks the number
        // of rows and their order together.
        auto names = [](const auto& sequence) {
            std::string s;
            for (const auto& row : sequence) s += row.UserId();
            return s;
        };
        const auto data = answer.Data_LDR_BAT_SMASH();
        EXPECT_EQ(names(data), "ab");
        EXPECT_EQ(names(data), "ab");  // a second walk over the same sequence
        EXPECT_EQ(names(answer.Data_LDR_BAT_SMASH()), "ab");
        EXPECT_EQ(names(answer.First_LDR_BAT_SMASH()), "f");
        EXPECT_EQ(names(answer.Last_LDR_BAT_SMASH()), "l1l2");
        // Every walk makes row objects of its own.
        auto first = *data.begin();
        auto second = *data.begin();
        EXPECT_NE(&first.Raw(), &second.Raw());
        kept = answer.Data_LDR_BAT_SMASH();
    }
    // The answer is gone by now and held the test's only other reference to the document.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ((*kept.begin()).SMASH(), 1);
}

// An answer with an error gives no rows even when it carries data, as the first case does, and the
// error may be of any JSON type, such as a plain string. Without an error, data that is absent, an
// object or null also reads as an empty list and does not count as a failure.
TEST(ScoreMessages, AFailedOrEmptyAnswerGivesNoRows) {
    struct Case {
        const char* raw;
        bool failed;
    };
    for (const Case c : {Case{R"({"error": {"code": "X"}, "data": [{"userId": "u1"}]})", true},
                         Case{R"({"error": "anything"})", true},
                         Case{R"({})", false},
                         Case{R"({"data": {"userId": "u1"}})", false},
                         Case{R"({"data": null})", false}}) {
        const LeaderboardDataResponse_LDR_END_DIST answer(Raw(c.raw));
        EXPECT_EQ(answer.HasError(), c.failed) << c.raw;
        EXPECT_TRUE(answer.Data_LDR_END_DIST().empty()) << c.raw;
        // Loops rely on begin equalling end, so this is checked apart from empty(), and again
        // across two separately built sequences.
        EXPECT_EQ(answer.Data_LDR_END_DIST().begin(), answer.Data_LDR_END_DIST().end()) << c.raw;
        EXPECT_TRUE(answer.First_LDR_END_DIST().empty()) << c.raw;
    }
}

}  // namespace
}  // namespace fb
