// The SQLite store's writer and sessions: changes waiting together are committed
// together, each reported only once it is in memory and in the file; one failing change
// leaves the rest of its group in; idle sessions go, used ones stay, also over a reopen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>

#include "server/SqliteScoreStore.h"

namespace fb::service {
namespace {

// Runs the store on a real file with a clock the test moves. Calling Open() again drops what was
// in memory, so what is read afterwards came from the file.
class SqliteStore : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("fb-store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        store.reset();
        std::filesystem::remove_all(folder);
    }
    void Open() {
        // Closes the old store before the new one opens the same file. Assigning alone would build
        // the new store while the old one was still open.
        store.reset();
        SqliteScoreStore::Options options;
        options.sessionIdle = std::chrono::hours(1);
        options.clockMs = [this] { return nowMs.load(); };
        store = std::make_unique<SqliteScoreStore>((folder / "service.db").string(), options);
    }
    std::int64_t NewPlayer(const std::string& device, std::optional<Digest> session = std::nullopt) {
        // Without a given session, one is derived from the device name, so players made from
        // different names do not share a session.
        return store->AuthenticateDevice(Sha256(device), std::nullopt, session.value_or(Sha256(device + "-session"))).playerId;
    }
    // Leaves the board at the change's default. The tests look for the result on board 0.
    static StoreChange Post(std::int64_t player, std::int64_t value) {
        StoreChange c;
        c.kind = StoreChange::Kind::Post;
        c.playerId = player;
        c.value = value;
        return c;
    }

    std::filesystem::path folder;
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    std::unique_ptr<SqliteScoreStore> store;
};

TEST_F(SqliteStore, ChangesWaitingTogetherGoInOneCommitAndEachIsReportedOnceApplied) {
    Open();
    std::vector<std::int64_t> players;
    for (int i = 0; i < 50; ++i) players.push_back(NewPlayer("group-device-" + std::to_string(i)));
    // Taken after the players are made, so their own commits do not count below.
    const std::int64_t before = store->Commits();

    // The first change's report holds the writer, so the others queue up behind it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reported{0}, seenInMemory{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    // The callback keeps copies of player and value, since it runs after check() has returned. The
    // rest are references to the test's locals, so the test must not end before each report is in.
    auto check = [&](std::int64_t player, std::int64_t value) {
        return [&, player, value](const StoreResult& r) {
            // A failed change is still counted as reported, so the wait further down ends and the
            // failure shows up in the checks.
            if (r.error) {
                std::lock_guard lock(failuresMutex);
                failures.push_back("post failed");
            }
            // Asks for no neighbours, so the one row expected is the player's own, already with
            // the new value.
            const auto rows = store->Around(0, player, 0);
            if (rows.size() == 1 && rows[0].value == value) ++seenInMemory;
            // Counted last: once the test sees 50 reports, the other counters are final.
            ++reported;
        };
    };
    std::promise<void> holding;
    store->Submit(Post(players[0], 1000), [&, first = check(players[0], 1000)](const StoreResult& r) {
        first(r);
        holding.set_value();
        released.wait();
    });
    // From here on the first change is in a commit of its own and its report blocks the writer, so
    // the 49 changes below cannot join it.
    holding.get_future().wait();
    for (std::size_t i = 1; i < players.size(); ++i) {
        // Players 1 to 49 get the values 101 to 149, all below the first player's 1000.
        store->Submit(Post(players[i], 100 + static_cast<std::int64_t>(i)), check(players[i], 100 + static_cast<std::int64_t>(i)));
    }
    release.set_value();
    while (reported < static_cast<int>(players.size())) std::this_thread::yield();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(seenInMemory, static_cast<int>(players.size()));
    // One commit for the first change and one for the 49 that waited together.
    EXPECT_EQ(store->Commits() - before, 2);

    Open();  // and all of it is in the file
    EXPECT_EQ(store->BoardSize(0), static_cast<std::int64_t>(players.size()));
    EXPECT_EQ(store->Slice(0, 0, 1)[0].value, 1000);
    // Rows come highest first, so the one after 1000 is the last player's 100 + 49.
    EXPECT_EQ(store->Slice(0, 1, 1)[0].value, 149);
}

TEST_F(SqliteStore, AFailingChangeLeavesTheRestOfItsGroupIn) {
    Open();
    const std::int64_t ann = NewPlayer("group-device-ann"), bob = NewPlayer("group-device-bob");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Sized in advance, so each report fills its own slot, and does so before it raises the
    // counter the test waits on.
    std::vector<StoreResult> results(4);
    std::atomic<int> reported{0};
    std::promise<void> holding;
    store->Submit(Post(ann, 1), [&](const StoreResult& r) {
        results[0] = r;
        ++reported;
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();
    // The failing change is queued between two good ones, to show that neither those before it nor
    // those after it are lost.
    store->Submit(Post(ann, 5), [&](const StoreResult& r) { results[1] = r; ++reported; });
    store->Submit(Post(999999, 7), [&](const StoreResult& r) { results[2] = r; ++reported; });  // no such player
    store->Submit(Post(bob, 6), [&](const StoreResult& r) { results[3] = r; ++reported; });
    release.set_value();
    while (reported < 4) std::this_thread::yield();
    EXPECT_FALSE(results[1].error);
    EXPECT_TRUE(results[2].error);
    EXPECT_FALSE(results[3].error);
    EXPECT_FALSE(store->Health().writesOk);  // the last commit had a failure in it

    Open();
    const auto rows = store->Slice(0, 0, 10);
    // Two rows only: the unknown player left nothing behind. Bob's 6 stands above Ann's 5, which
    // replaced her 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].playerId, bob);
    EXPECT_EQ(rows[1].playerId, ann);
    EXPECT_EQ(rows[1].value, 5);
    // The failure is not carried over into a newly opened store.
    EXPECT_TRUE(store->Health().writesOk);
}

TEST_F(SqliteStore, IdleSessionsGoAndUsedOnesStayAlsoOverAReopen) {
    Open();
    const Digest used = Sha256("session-used"), idle = Sha256("session-idle");
    const std::int64_t ann = NewPlayer("session-device-ann", used);
    const std::int64_t bob = NewPlayer("session-device-bob", idle);
    // Seven steps of 10 minutes. Each look-up counts as a use, so this session is never idle for
    // more than 10 minutes, though 70 pass in all.
    for (int minute = 10; minute <= 70; minute += 10) {
        nowMs += 10 * 60 * 1000;
        EXPECT_EQ(store->FindSession(used), ann) << minute;
    }
    EXPECT_FALSE(store->FindSession(idle));  // 70 minutes without use
    // The use is stored now and then; what the file has is enough to keep the session.
    store->PostValue(0, ann, 1);
    Open();
    // This look-up is a use as well, so the 61 minutes added below are counted from here and just
    // pass the one-hour limit.
    EXPECT_EQ(store->FindSession(used), ann);
    EXPECT_FALSE(store->FindSession(idle));
    nowMs += 61 * 60 * 1000;
    EXPECT_FALSE(store->FindSession(used));
    // Only the session is gone: the same device gets its old player back, under a new session.
    EXPECT_EQ(store->AuthenticateDevice(Sha256("session-device-bob"), std::nullopt, Sha256("bob-again")).playerId, bob);
    EXPECT_EQ(store->FindSession(Sha256("bob-again")), bob);
}

}  // namespace
}  // namespace fb::service
