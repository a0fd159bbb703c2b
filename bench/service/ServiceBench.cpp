// The service core without HTTP: the rank index and whole requests through GameService,
// on boards of 10^6 players (filled once per process).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <random>

#include "server/BoardPages.h"
#include "server/GameService.h"
#include "server/RankIndex.h"
#include "server/SqliteScoreStore.h"

namespace fb::service {
namespace {

constexpr std::int64_t kPlayers = 1000000;

// Built at the first call and shared by the benchmarks after it. BM_IndexOffer writes to this same
// index, so those that run later in the process read what it left.
RankIndex& FilledIndex() {
    static RankIndex index = [] {
        RankIndex i;
        std::mt19937_64 random(1);
        // Ids run from 1 to 1000000 and values from 0 to 199999, so about five players share each
        // value and ties are common.
        for (std::int64_t p = 1; p <= kPlayers; ++p) i.Offer(p, static_cast<std::int64_t>(random() % 200000), p);
        return i;
    }();
    return index;
}

void BM_IndexOffer(benchmark::State& state) {
    RankIndex& index = FilledIndex();
    std::mt19937_64 random(2);
    std::uint64_t seq = kPlayers + 1;
    std::int64_t value = 200000;
    for (auto _ : state) {
        // The remainder is 0 to 999999; adding 1 makes it one of the ids the index was filled
        // with.
        benchmark::DoNotOptimize(index.Offer(static_cast<std::int64_t>(random() % kPlayers) + 1, value++, seq++));
    }
}
BENCHMARK(BM_IndexOffer);

// Each id asked for is in the index, so this times lookups that find their player. The random draw
// is timed with them.
void BM_IndexRankOf(benchmark::State& state) {
    RankIndex& index = FilledIndex();
    std::mt19937_64 random(3);
    for (auto _ : state) benchmark::DoNotOptimize(index.Find(static_cast<std::int64_t>(random() % kPlayers) + 1));
}
BENCHMARK(BM_IndexRankOf);

void BM_IndexTop11(benchmark::State& state) {
    RankIndex& index = FilledIndex();
    // The same slice every time, so no random draw is in this figure, unlike those of the lookups
    // by player.
    for (auto _ : state) benchmark::DoNotOptimize(index.Slice(0, 11));
}
BENCHMARK(BM_IndexTop11);

void BM_IndexAroundMe(benchmark::State& state) {
    RankIndex& index = FilledIndex();
    std::mt19937_64 random(4);
    for (auto _ : state) benchmark::DoNotOptimize(index.Around(static_cast<std::int64_t>(random() % kPlayers) + 1, 2));
}
BENCHMARK(BM_IndexAroundMe);

// A board of 10^6 built at once from a scan in no particular order, as at start-up.
void BM_IndexLoad(benchmark::State& state) {
    std::vector<RankIndex::Entry> scanned;
    std::mt19937_64 random(6);
    for (std::int64_t p = 1; p <= kPlayers; ++p) {
        scanned.push_back(RankIndex::Entry{p, static_cast<std::int64_t>(random() % 200000), static_cast<std::uint64_t>(p), 0});
    }
    // Puts the ids out of order, so that Load cannot gain from entries that arrive sorted by id.
    std::shuffle(scanned.begin(), scanned.end(), random);
    for (auto _ : state) {
        // A new index each time, so that Load starts from an empty one. Its destruction at the end
        // of the loop body is timed as well.
        RankIndex index;
        index.Load(scanned);
        benchmark::DoNotOptimize(index.Size());
    }
    // Counts players and not loads, so the rate reads as players loaded per second.
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_IndexLoad)->Unit(benchmark::kMillisecond);

// Acknowledged posts (synchronous commits, as the server runs) with 256 in flight, as
// from that many connections: grouped commits against one transaction per post.
void BM_Posts(benchmark::State& state) {
    const bool grouped = state.range(0) == 1;
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fb-bench-posts-" + std::to_string(getpid()) + ".db")).string();
    std::int64_t commits = 0;
    {
        SqliteScoreStore::Options options;
        options.groupCommit = grouped;
        SqliteScoreStore store(path, options);
        std::vector<std::int64_t> players;
        // The 256 players sign in before the timed loop, and the commit count is read after that,
        // so their sign-ins are in neither figure.
        for (int p = 0; p < 256; ++p) {
            players.push_back(store.AuthenticateDevice(Sha256("poster-" + std::to_string(p)), std::nullopt,
                                                       Sha256("poster-session-" + std::to_string(p))).playerId);
        }
        std::int64_t value = 0;
        const std::int64_t before = store.Commits();
        for (auto _ : state) {
            // The callbacks hold a reference to this counter and may run on another thread, so it
            // is atomic, and the iteration must not end before it reaches 0.
            std::atomic<int> left{static_cast<int>(players.size())};
            // Rises each round, so that every post is higher than the player's last one.
            ++value;
            for (std::int64_t player : players) {
                StoreChange c;
                c.kind = StoreChange::Kind::Post;
                c.playerId = player;
                c.value = value;
                store.Submit(std::move(c), [&left](const StoreResult&) { --left; });
            }
            while (left > 0) std::this_thread::yield();
        }
        commits = store.Commits() - before;
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(players.size()));
        // Ten rounds are 2560 posts: in 10 commits that gives 256, in 2560 commits it gives 1. The
        // lower bound of 1 avoids a division by zero.
        state.counters["posts_per_commit"] =
            static_cast<double>(state.iterations() * static_cast<std::int64_t>(players.size())) /
            static_cast<double>(std::max<std::int64_t>(1, commits));
    }
    // The block above has closed the store by now. SQLite keeps its write-ahead log and shared
    // memory in the two suffixed files; removing one that does not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}
// Real time, because most of a post is waiting for its commit, which this thread's processor time
// would not show fully.
BENCHMARK(BM_Posts)->ArgName("grouped")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// A store of 10^6 players on a temporary file, and one session among them.
struct Filled {
    // The service works on the store by reference, so the store must outlive it.
    std::string path;
    std::unique_ptr<SqliteScoreStore> store;
    std::unique_ptr<GameService> service;
    std::string authorization;

    Filled() {
        path = (std::filesystem::temp_directory_path() / ("fb-bench-" + std::to_string(getpid()) + ".db")).string();
        SqliteScoreStore::Options options;
        options.syncEveryCommit = false;
        store = std::make_unique<SqliteScoreStore>(path, options);
        std::mt19937_64 random(5);
        std::vector<SqliteScoreStore::ImportedPlayer> batch;
        for (std::int64_t p = 0; p < kPlayers; ++p) {
            SqliteScoreStore::ImportedPlayer player;
            player.deviceHash = Sha256("bench-" + std::to_string(p));
            player.displayName = "Player " + std::to_string(p);
            player.values = {static_cast<std::int64_t>(random() % 200000), std::nullopt};
            batch.push_back(std::move(player));
            // Ten full batches make up the 1000000 players. Nothing is imported after the loop, so
            // kPlayers must stay a multiple of the batch size.
            if (batch.size() == 100000) {
                store->Import(batch);
                batch.clear();
            }
        }
        ServiceOptions serviceOptions;
        serviceOptions.limits = ServiceLimits::None();
        service = std::make_unique<GameService>(*store, serviceOptions);
        const ServiceReply auth = service->Handle(
            {R"({"@class":".DeviceAuthenticationRequest","deviceId":"bench-device-1"})", "", "bench"});
        authorization = "Bearer " + auth.body["authToken"].get<std::string>();
        // Needs the token from the reply above. The value lies in the middle of the imported range
        // of 0 to 199999, so the player has neighbours both above and below.
        service->Handle({R"({"@class":".LogEventRequest","eventKey":"POST_END_DIST","DIST":100000})", authorization, "bench"});
    }
    ~Filled() {
        // The service goes before the store it uses, and both before the files are removed.
        service.reset();
        store.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
};

// Filled once, at the first call. When several threads arrive together, one builds it and the
// others wait until it is complete.
Filled& Service() {
    static Filled filled;
    return filled;
}

// Fetches the service before the loop, so that filling it is not timed. An iteration covers the
// whole request, from the JSON text of the body to the text of the reply.
void Request(benchmark::State& state, const char* body) {
    Filled& f = Service();
    for (auto _ : state) {
        ServiceReply reply = f.service->Handle({body, f.authorization, "bench"});
        // The answer as it would go on the wire.
        benchmark::DoNotOptimize(reply.body.dump());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ServiceTop11(benchmark::State& state) {
    Request(state, R"({"@class":".LeaderboardDataRequest","leaderboardShortCode":"LDR_END_DIST","entryCount":11,"requestId":"7"})");
}
// The four threads share one service and one session, so this run also shows what they cost each
// other.
BENCHMARK(BM_ServiceTop11)->Threads(1)->Threads(4)->UseRealTime();

void BM_ServiceAroundMe(benchmark::State& state) {
    Request(state, R"({"@class":".AroundMeLeaderboardRequest","leaderboardShortCode":"LDR_END_DIST","entryCount":2,"requestId":"8"})");
}
BENCHMARK(BM_ServiceAroundMe)->Threads(1)->Threads(4)->UseRealTime();

// A board page as the front end gets it, without HTTP: 50 rows of HTML at a random page.
void BM_BoardPage(benchmark::State& state) {
    Filled& f = Service();
    static const StaticFiles files;
    // Each thread has its own pages object over the shared store.
    const BoardPages pages(*f.store, files);
    std::mt19937_64 random(11);
    for (auto _ : state) {
        // With 50 rows a page this asks for pages 1 to 20000. Every thread starts from the same
        // seed and so asks for the same pages in the same order.
        const std::string query = "page=" + std::to_string(1 + random() % (kPlayers / BoardPages::kPageRows));
        auto page = pages.Answer("/boards/distance", query);
        benchmark::DoNotOptimize(page->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoardPage)->Threads(1)->Threads(4)->UseRealTime();

// A search by name: every player's key looked at, then the 21 rows around the one found.
void BM_BoardSearch(benchmark::State& state) {
    Filled& f = Service();
    static const StaticFiles files;
    const BoardPages pages(*f.store, files);
    for (auto _ : state) {
        // The plus sign stands for a space in a query; the player was imported as "Player 500000".
        auto page = pages.Answer("/boards/distance", "name=player+500000");
        benchmark::DoNotOptimize(page->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoardSearch)->Threads(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fb::service

// Defines main, so it must stand outside the namespaces.
BENCHMARK_MAIN();
