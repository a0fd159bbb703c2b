// Two nodes' stores on one PostgreSQL in one process: what one commits, the other reads
// from the change stream, here in batches of three rows so that every read ends inside
// a batch of one table or the other; a store started later loads, catches up and agrees;
// a posting node sees its own post at once.

#include <random>

#include "tests/unit/service/ServiceFixture.h"

namespace fb::service {
namespace {

class PostgresNodes : public ::testing::Test {
protected:
    void SetUp() override { database = SharedEngines::Get()->postgres.NewDatabase(); }

    std::unique_ptr<PostgresScoreStore> Node() {
        PostgresScoreStore::Options options;
        options.conninfo = SharedEngines::Get()->postgres.Conninfo(database);
        options.followBatch = 3;
        auto node = std::make_unique<PostgresScoreStore>(options);
        EXPECT_TRUE(node->WaitUntilReady(std::chrono::seconds(30)));
        return node;
    }
    // Every row of both boards, as one comparable text.
    static std::string Boards(const ScoreStore& s) {
        std::string text;
        for (BoardId b = 0; b < kBoards.size(); ++b) {
            for (const BoardRow& r : s.Slice(b, 0, 1000)) {
                text += std::to_string(b) + ":" + std::to_string(r.rank) + ":" + std::to_string(r.playerId) + ":" +
                        std::to_string(r.value) + ":" + r.userName + ":" + r.country.value_or("--") + "\n";
            }
        }
        return text;
    }
    // Until `b` holds what `a` holds, for at most five seconds.
    static bool Agree(const ScoreStore& a, const ScoreStore& b) {
        for (int i = 0; i < 250; ++i) {
            if (Boards(a) == Boards(b)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string database;
};

TEST_F(PostgresNodes, TheOtherNodeFollowsInSmallBatchesAndALateOneCatchesUp) {
    auto a = Node(), b = Node();
    std::vector<std::int64_t> players;
    for (int i = 0; i < 30; ++i) {
        const Digest device = Sha256("node-device-" + std::to_string(i));
        players.push_back(a->AuthenticateDevice(device, i % 2 ? std::optional<std::string>("SE") : std::nullopt,
                                                Sha256("node-session-" + std::to_string(i)))
                              .playerId);
    }
    std::mt19937 random(5);
    for (int step = 0; step < 400; ++step) {
        const std::int64_t player = players[random() % players.size()];
        ScoreStore& via = step % 3 ? *a : *b;
        if (step % 7 == 0) {
            via.SetDisplayName(player, "Name " + std::to_string(step));
        } else {
            const BoardId board = random() % 5 == 0 ? 1 : 0;
            const std::int64_t value = random() % 60;  // narrow: ties to the value reached first
            const bool raised = via.PostValue(board, player, value);
            // The posting node has it at once.
            const auto mine = via.Around(board, player, 0);
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_GE(mine[0].value, value);
            if (raised) {
                EXPECT_EQ(mine[0].value, value);
            }
        }
    }
    ASSERT_TRUE(Agree(*a, *b)) << Boards(*a) << "\nagainst\n" << Boards(*b);
    EXPECT_FALSE(Boards(*a).empty());
    // Many changes of both tables in one commit, numbered in turns (as a writer of the
    // last version, or a bulk fix, makes them): both nodes read them in many batches.
    SharedEngines::Get()->postgres.Psql(
        database,
        "BEGIN; UPDATE scores SET value = value + 100 WHERE player_id % 2 = 0;"
        " UPDATE players SET display_name = display_name || ' (fixed)' WHERE id % 3 = 0;"
        " UPDATE scores SET value = value + 100 WHERE player_id % 2 = 1;"
        " UPDATE players SET country = 'NO' WHERE id % 4 = 0; COMMIT;");
    for (const ScoreStore* node : {a.get(), b.get()}) {
        bool arrived = false;
        for (int i = 0; i < 250 && !arrived; ++i) {
            const std::string rows = Boards(*node);
            arrived = rows.find(" (fixed):") != std::string::npos && rows.find(":NO\n") != std::string::npos;
            if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(arrived) << Boards(*node);
    }
    ASSERT_TRUE(Agree(*a, *b)) << Boards(*a) << "\nagainst\n" << Boards(*b);
    auto late = Node();
    EXPECT_EQ(Boards(*late), Boards(*a));
    EXPECT_EQ(late->PlayerCount(), 30);
    const StoreHealth h = late->Health();
    ASSERT_TRUE(h.freshness);
    EXPECT_TRUE(h.freshness->caughtUp);
    EXPECT_FALSE(h.starting);
    EXPECT_GT(b->Health().freshness->samples, 0) << "b saw a's raises";
}

}  // namespace
}  // namespace fb::service
