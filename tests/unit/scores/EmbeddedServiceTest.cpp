// The game's messages through the client and the embedded service on the data folder:
// the path the game takes when it runs with no network.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/main/ScoreServiceClient.h"
#include "game/scores/EventRequests.h"
#include "game/scores/LeaderboardRequests.h"
#include "platform/backend/ChangeUserDetailsRequest.h"
#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/ServiceClient.h"

namespace fb {
namespace {

using namespace std::chrono_literals;

// Gives each test a data folder of its own, named after the test and the process id, so that runs
// side by side do not share a player or boards. It is emptied before and after, since a process id
// can come round again.
class EmbeddedService : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("fb-embedded-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Each call builds a new client on the same folder, so a second call stands for the next start
    // of the game. The country set here is the one the leaderboard row shows later.
    std::unique_ptr<backend::ServiceClient> Client() {
        backend::ClientOptions options;
        options.dataFolder = folder;
        options.country = "NL";
        return ::game::MakeScoreServiceClient(options);
    }
    // Sends and runs the client until the answer's callback has run.
    template <class Request>
    typename Request::Answer Ask(backend::ServiceClient& client, const Request& request) {
        // The callback writes to this local variable, so Ask must not return before it has run.
        // Poll is called after each wait, and the loop repeats while this request's own answer is
        // still missing.
        std::optional<typename Request::Answer> got;
        client.Send(request, [&](const typename Request::Answer& a) { got = a; });
        while (!got) {
            EXPECT_TRUE(client.WaitForAnswer(10s));
            client.Poll();
        }
        return *got;
    }

    std::filesystem::path folder;
};

TEST_F(EmbeddedService, AuthenticatesPostsAndReadsTheLocalBoards) {
    auto client = Client();
    ASSERT_TRUE(client->WaitUntilAvailable(10s));
    EXPECT_FALSE(client->IsAuthenticated());
    // The service is up but nobody has signed in yet, so the post has to be refused with this
    // code.
    EXPECT_EQ(Ask(*client, LogEventRequest_POST_END_DIST().Set_DIST(1)).ErrorCode(), "NOT_AUTHENTICATED");

    const auto auth = Ask(*client, backend::DeviceAuthenticationRequest(client->Device()));
    ASSERT_FALSE(auth.HasError()) << auth.Raw().dump();
    EXPECT_TRUE(client->IsAuthenticated());
    ASSERT_FALSE(client->UserId().empty());
    EXPECT_EQ(auth.UserId(), client->UserId());

    EXPECT_FALSE(Ask(*client, backend::ChangeUserDetailsRequest().SetDisplayName("Ann")).HasError());
    EXPECT_FALSE(Ask(*client, LogEventRequest_POST_END_DIST().Set_DIST(457)).HasError());
    EXPECT_FALSE(Ask(*client, LogEventRequest_POST_BAT_SMASH().Set_SMASH(38)).HasError());
    // A negative value is refused, and so is the challenge event on the next line. Neither may
    // disturb the boards: the rows read below still show 38 and 457.
    EXPECT_TRUE(Ask(*client, LogEventRequest_POST_BAT_SMASH().Set_SMASH(-1)).HasError());
    EXPECT_TRUE(Ask(*client, LogChallengeEventRequest_POST_END_DIST().SetChallengeInstanceId("c").Set_DIST(1)).HasError());

    const auto top = Ask(*client, LeaderboardDataRequest_LDR_END_DIST().SetEntryCount(11));
    ASSERT_FALSE(top.HasError()) << top.Raw().dump();
    // There is one player, so one row comes back although eleven were asked for.
    ASSERT_EQ(top.Data_LDR_END_DIST().size(), 1u);
    const auto row = *top.Data_LDR_END_DIST().begin();
    EXPECT_EQ(row.UserId(), client->UserId());
    EXPECT_EQ(row.UserName(), "Ann");
    EXPECT_EQ(row.Country(), "NL");
    EXPECT_EQ(row.Rank(), 1);
    EXPECT_EQ(row.DIST(), 457);

    const auto around = Ask(*client, AroundMeLeaderboardRequest_LDR_BAT_SMASH().SetEntryCount(2));
    ASSERT_EQ(around.Data_LDR_BAT_SMASH().size(), 1u);
    EXPECT_EQ((*around.Data_LDR_BAT_SMASH().begin()).SMASH(), 38);

    // The next start with the same data folder is the same player with the same board.
    const std::string userId = client->UserId();
    // The first client has to be gone before the second opens the folder. Assigning Client()
    // directly would build the new one while the old one still existed.
    client.reset();
    client = Client();
    // Signing in again is needed, as the new client starts unauthenticated. The same user id and
    // the stored 457 show that both came from the data folder.
    Ask(*client, backend::DeviceAuthenticationRequest(client->Device()));
    EXPECT_EQ(client->UserId(), userId);
    const auto again = Ask(*client, LeaderboardDataRequest_LDR_END_DIST().SetEntryCount(11));
    ASSERT_EQ(again.Data_LDR_END_DIST().size(), 1u);
    EXPECT_EQ((*again.Data_LDR_END_DIST().begin()).DIST(), 457);
}

TEST_F(EmbeddedService, AnUnusableDataFolderAnswersUnavailable) {
    std::filesystem::create_directories(folder);
    // A folder in the file's place blocks it for any user, whereas missing write permission would
    // not stop root.
    std::filesystem::create_directories(folder / "service.db");  // a folder where the file should be
    auto client = Client();
    // The request still gets an answer, so the game's callback runs with an error code and is not
    // left waiting. The test does not wait for the service to become available first, as it never
    // will.
    const auto answer = Ask(*client, backend::DeviceAuthenticationRequest(client->Device()));
    EXPECT_EQ(answer.ErrorCode(), "UNAVAILABLE");
    EXPECT_FALSE(client->IsAvailable());
    EXPECT_FALSE(client->IsAuthenticated());
}

}  // namespace
}  // namespace fb
