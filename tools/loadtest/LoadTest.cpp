// fb-loadtest: fills a database with many players, starts flingball-server on it, and
// measures top-11 and around-me requests over loopback HTTP from several client threads.
// Bounded: it runs for the given seconds, talks only to the server it started on
// 127.0.0.1, and stops that server before it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/SqliteScoreStore.h"
#include "server/Tokens.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Options {
    long players = 1000000;
    int threads = 8;
    double seconds = 10;
    std::string db;
    std::string server = FB_SERVER_BINARY;
};

constexpr const char* kUsage =
    "usage: fb-loadtest [--players N] [--threads T] [--seconds S] [--db FILE] [--server PATH]\n"
    "Fills FILE (default: a temporary file) up to N players (default 1000000), starts the server on\n"
    "127.0.0.1 with it, and runs T client threads (default 8) for S seconds (default 10), half top-11\n"
    "and half around-me requests. Prints requests per second and latency percentiles.\n";

void Fill(const std::string& path, long players) {
    fb::service::SqliteScoreStore::Options storeOptions;
    storeOptions.syncEveryCommit = false;  // a bulk fill, not acknowledged posts
    fb::service::SqliteScoreStore store(path, storeOptions);
    long have = store.PlayerCount();
    if (have >= players) return;
    std::mt19937_64 random(42);
    const auto start = Clock::now();
    std::vector<fb::service::SqliteScoreStore::ImportedPlayer> batch;
    while (have < players) {
        batch.clear();
        for (long i = 0; i < 50000 && have < players; ++i, ++have) {
            fb::service::SqliteScoreStore::ImportedPlayer p;
            p.deviceHash = fb::service::Sha256("load-device-" + std::to_string(have));
            p.displayName = "Player " + std::to_string(have);
            p.country = (have % 3 == 0) ? std::optional<std::string>("GB") : std::nullopt;
            // Values from a narrow range, so ties are common.
            p.values = {static_cast<std::int64_t>(random() % 200000),
                        have % 2 ? std::optional<std::int64_t>(random() % 5000) : std::nullopt};
            batch.push_back(std::move(p));
        }
        store.Import(batch);
    }
    std::printf("filled %ld players in %.1f s\n", players, std::chrono::duration<double>(Clock::now() - start).count());
}

struct Server {
    pid_t pid = -1;
    int port = 0;
    double startSeconds = 0;
};

Server Start(const Options& o, const std::string& db) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const auto start = Clock::now();
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        const std::string threads = std::to_string(o.threads + 8);
        execl(o.server.c_str(), o.server.c_str(), "--listen", "127.0.0.1:0", "--db", db.c_str(), "--no-limits",
              "--threads", threads.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string log;
    while (s.port == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char buffer[1024];
        if (poll(&p, 1, 120000) <= 0) throw std::runtime_error("the server did not start: " + log);
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the server did not start: " + log);
        log.append(buffer, static_cast<std::size_t>(n));
        const auto at = log.find("started on 127.0.0.1:");
        if (at != std::string::npos && log.find(" with ", at) != std::string::npos) {
            s.port = std::stoi(log.substr(at + 21));
        }
    }
    s.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fds[0]);
    return s;
}

json Call(httplib::Client& http, const json& request, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto res = http.Post("/v1/request", headers, request.dump(), "application/json");
    if (!res) throw std::runtime_error("request failed: " + httplib::to_string(res.error()));
    return json::parse(res->body);
}

// A cheap check of an answer, so the clients' own work stays small next to the server's:
// status 200, no error, and the expected number of rows.
bool Looks(const httplib::Result& res, std::size_t rows) {
    if (!res || res->status != 200 || res->body.find("\"error\"") != std::string::npos) return false;
    std::size_t found = 0;
    for (auto at = res->body.find("\"rank\""); at != std::string::npos; at = res->body.find("\"rank\"", at + 6)) ++found;
    return found == rows;
}

struct Tally {
    std::vector<double> top, around;  // microseconds
    long errors = 0;
};

double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::cerr << kUsage;
                std::exit(2);
            }
            return args[++i];
        };
        if (args[i] == "--players") o.players = std::stol(next());
        else if (args[i] == "--threads") o.threads = std::stoi(next());
        else if (args[i] == "--seconds") o.seconds = std::stod(next());
        else if (args[i] == "--db") o.db = next();
        else if (args[i] == "--server") o.server = next();
        else {
            std::cout << kUsage;
            return args[i] == "--help" ? 0 : 2;
        }
    }
    o.seconds = std::clamp(o.seconds, 0.5, 600.0);
    o.threads = std::clamp(o.threads, 1, 256);
    const bool temporary = o.db.empty();
    if (temporary) o.db = (std::filesystem::temp_directory_path() / ("fb-loadtest-" + std::to_string(getpid()) + ".db")).string();

    Fill(o.db, o.players);
    Server server = Start(o, o.db);
    std::printf("server up on port %d after %.2f s (index rebuilt from the database)\n", server.port, server.startSeconds);

    // One authenticated device per client thread, each with a value on the board.
    std::vector<std::string> tokens;
    {
        httplib::Client http("127.0.0.1", server.port);
        for (int t = 0; t < o.threads; ++t) {
            json a = Call(http, {{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "loadtest-client-" + std::to_string(t)}}, "");
            tokens.push_back(a.at("authToken"));
            Call(http, {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 1000 + 5000 * t}}, tokens.back());
        }
    }

    const std::string top =
        json{{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 11}}.dump();
    const std::string around =
        json{{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 2}}.dump();
    std::vector<Tally> tallies(static_cast<std::size_t>(o.threads));
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds + 0.1));
    for (int t = 0; t < o.threads; ++t) {
        workers.emplace_back([&, t] {
            httplib::Client http("127.0.0.1", server.port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            Tally& tally = tallies[static_cast<std::size_t>(t)];
            const httplib::Headers headers{{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(t)]}};
            while (!go) std::this_thread::yield();
            for (long n = 0; Clock::now() < end; ++n) {
                const bool isTop = n % 2 == 0;
                const auto before = Clock::now();
                auto res = http.Post("/v1/request", headers, isTop ? top : around, "application/json");
                if (!Looks(res, isTop ? 11 : 5)) ++tally.errors;
                const double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
                (isTop ? tally.top : tally.around).push_back(us);
            }
        });
    }
    const auto started = Clock::now();
    go = true;
    for (auto& w : workers) w.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    Tally all;
    for (auto& t : tallies) {
        all.top.insert(all.top.end(), t.top.begin(), t.top.end());
        all.around.insert(all.around.end(), t.around.begin(), t.around.end());
        all.errors += t.errors;
    }
    std::vector<double> both = all.top;
    both.insert(both.end(), all.around.begin(), all.around.end());
    const double total = static_cast<double>(both.size());
    std::printf("%ld players, %d client threads, %.1f s: %.0f requests/s, %ld errors\n", o.players, o.threads, elapsed,
                total / elapsed, all.errors);
    std::printf("  top-11:    %zu requests, p50 %.0f us, p99 %.0f us, p99.9 %.0f us\n", all.top.size(),
                Percentile(all.top, 0.5), Percentile(all.top, 0.99), Percentile(all.top, 0.999));
    std::printf("  around-me: %zu requests, p50 %.0f us, p99 %.0f us, p99.9 %.0f us\n", all.around.size(),
                Percentile(all.around, 0.5), Percentile(all.around, 0.99), Percentile(all.around, 0.999));
    std::printf("  all:       p50 %.0f us, p99 %.0f us\n", Percentile(both, 0.5), Percentile(both, 0.99));

    kill(server.pid, SIGTERM);
    int status = 0;
    waitpid(server.pid, &status, 0);
    if (temporary) {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(o.db + suffix);
    }
    return all.errors == 0 ? 0 : 1;
}
