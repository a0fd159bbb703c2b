// flingball-server: the game-services service over HTTP.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/GameService.h"
#include "server/HttpFrontEnd.h"
#include "server/PostgresScoreStore.h"
#include "server/SqliteScoreStore.h"

namespace {

constexpr const char* kUsage =
    "usage: flingball-server [options]\n"
    "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8080; port 0 picks a free one,\n"
    "                       IPv6 as [::1]:8080)\n"
    "  --db FILE            SQLite database file (default flingball-service.db; made if missing)\n"
    "  --store URL          PostgreSQL instead, for many nodes (postgresql://USER@HOST:PORT/DB or\n"
    "                       libpq keywords); the password from PGPASSWORD or --store-password-file\n"
    "  --store-password-file FILE   the password, read at start\n"
    "  --ranks URL, --ranks-password-file FILE   accepted and ignored (ranks are in memory now)\n"
    "  --threads N          I/O threads (default: one per core); any number of connections\n"
    "  --token-limit N      requests a minute per session token (default 100)\n"
    "  --address-limit N    requests a minute per client address, for requests without a\n"
    "                       session (default 600)\n"
    "  --auth-limit N       device authentications a minute per client address (default 20)\n"
    "  --no-limits          no request limits at all (load tests)\n"
    "  --max-connections N  connections open at once (default 10000)\n"
    "  --connections-per-address N   connections open at once from one address (default 512)\n"
    "  --idle-timeout T     closes a kept-alive connection with no request for T (default 30s)\n"
    "  --header-timeout T   a request's header must arrive within T of its first byte (default 5s)\n"
    "  --body-timeout T     and its body within T (default 5s)\n"
    "  --trusted-proxy A    a proxy (address, or network as ADDRESS/BITS) whose X-Forwarded-For\n"
    "                       gives the client's address; may be given several times\n"
    "  --session-idle T     a session unused for T is gone (default 30d)\n"
    "  --no-group-commit    one transaction per change (for comparisons)\n"
    "Times: a number with ms, s, m, h or d (seconds when bare), e.g. 500ms, 30s, 30d.\n"
    "  --help               this text\n"
    "Requests: POST /v1/request with one JSON request object; health: GET /v1/health.\n"
    "Stops cleanly on SIGTERM or SIGINT.\n";

void Log(std::string_view line) {
    std::string text = "flingball-server: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<int> ParseCount(const std::string& text, int least) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least) return std::nullopt;
    return value;
}

// "500ms", "30s", "1.5", "30d".
std::optional<std::chrono::milliseconds> ParseDuration(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(number > 0) || number > 1e12) return std::nullopt;
    const std::string unit(end);
    double ms = 0;
    if (unit == "ms") ms = number;
    else if (unit.empty() || unit == "s") ms = number * 1e3;
    else if (unit == "m") ms = number * 60e3;
    else if (unit == "h") ms = number * 3600e3;
    else if (unit == "d") ms = number * 86400e3;
    else return std::nullopt;
    if (ms < 1) return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

bool SplitListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    auto p = ParseCount(text.substr(colon + 1), 0);
    if (host.empty() || !p || *p > 65535) return false;
    port = *p;
    return true;
}

// "scheme://user:secret@host": a password where `ps` and the log would show it.
bool UrlHasPassword(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url.find("password=") != std::string::npos;
    const auto at = url.find('@', scheme);
    const auto slash = url.find('/', scheme + 3);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return false;
    return url.substr(scheme + 3, at - scheme - 3).find(':') != std::string::npos;
}

std::optional<std::string> ReadSecret(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

int Fail(const std::string& message) {
    std::cerr << "flingball-server: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string dbPath = "flingball-service.db";
    fb::service::HttpOptions http;
    fb::service::ServiceOptions options;
    fb::service::SqliteScoreStore::Options storeOptions;
    std::string storeUrl, ranksUrl, storePasswordFile, ranksPasswordFile;

    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto count = [&](int least) -> std::optional<int> {
            auto v = value();
            return v ? ParseCount(*v, least) : std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--listen") {
            auto v = value();
            if (!v || !SplitListen(*v, host, port)) return Fail("--listen needs HOST:PORT");
        } else if (a == "--db") {
            auto v = value();
            if (!v || v->empty()) return Fail("--db needs a file name");
            dbPath = *v;
        } else if (a == "--threads") {
            auto v = count(1);
            if (!v) return Fail("--threads needs a number of at least 1");
            http.threads = *v;
        } else if (a == "--token-limit" || a == "--address-limit" || a == "--auth-limit") {
            auto v = count(1);
            if (!v) return Fail(a + " needs a number of at least 1");
            auto& l = options.limits;
            (a == "--token-limit" ? l.requestsPerMinutePerToken
             : a == "--address-limit" ? l.requestsPerMinutePerAddress
                                      : l.authenticationsPerMinutePerAddress) = *v;
        } else if (a == "--no-limits") {
            options.limits = fb::service::ServiceLimits::None();
        } else if (a == "--max-connections" || a == "--connections-per-address") {
            auto v = count(1);
            if (!v) return Fail(a + " needs a number of at least 1");
            (a == "--max-connections" ? http.maxConnections : http.maxConnectionsPerAddress) = *v;
        } else if (a == "--idle-timeout" || a == "--header-timeout" || a == "--body-timeout" ||
                   a == "--session-idle") {
            auto v = value();
            auto d = v ? ParseDuration(*v) : std::nullopt;
            if (!d) return Fail(a + " needs a time such as 30s");
            (a == "--idle-timeout"     ? http.idleTimeout
             : a == "--header-timeout" ? http.headerTimeout
             : a == "--body-timeout"   ? http.bodyTimeout
                                       : storeOptions.sessionIdle) = *d;
        } else if (a == "--trusted-proxy") {
            auto v = value();
            if (!v || v->empty()) return Fail("--trusted-proxy needs an address");
            http.trustedProxies.push_back(*v);
        } else if (a == "--store" || a == "--ranks" || a == "--store-password-file" || a == "--ranks-password-file") {
            auto v = value();
            if (!v || v->empty()) return Fail(a + " needs a value");
            (a == "--store"                   ? storeUrl
             : a == "--ranks"                 ? ranksUrl
             : a == "--store-password-file"   ? storePasswordFile
                                              : ranksPasswordFile) = *v;
        } else if (a == "--no-group-commit") {
            storeOptions.groupCommit = false;
        } else {
            return Fail("unknown option " + a);
        }
    }

    try {
        fb::service::HttpFrontEnd::Check(http);  // before any file or database is touched
    } catch (const std::invalid_argument& e) {
        return Fail(std::string("--trusted-proxy: ") + e.what());
    }

    // Signals are taken by one thread, so that stopping is ordinary code and not a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A file size limit is a failed write, answered and reported, not the end.
    signal(SIGXFSZ, SIG_IGN);
    // One descriptor per connection: take all the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    const auto startedAt = std::chrono::steady_clock::now();
    if (!ranksUrl.empty() || !ranksPasswordFile.empty()) {
        // Command lines of the Redis days still start a node, so that a cluster can be
        // upgraded one node at a time.
        Log("--ranks is no longer used: every node keeps the ranks in its own memory");
    }
    if (!ranksUrl.empty() && storeUrl.empty()) return Fail("--ranks needs --store");
    std::unique_ptr<fb::service::ScoreStore> store;
    std::string shownStore = dbPath;
    try {
        if (!storeUrl.empty()) {
            fb::service::PostgresScoreStore::Options pg;
            if (UrlHasPassword(storeUrl)) return Fail("no password in --store: use PGPASSWORD or --store-password-file");
            pg.conninfo = storeUrl;
            if (!storePasswordFile.empty()) {
                auto secret = ReadSecret(storePasswordFile);
                if (!secret) return Fail("cannot read " + storePasswordFile);
                setenv("PGPASSWORD", secret->c_str(), 1);  // libpq reads it; never on the command line
            }
            pg.sessionIdle = storeOptions.sessionIdle;
            pg.groupCommit = storeOptions.groupCommit;
            pg.log = Log;
            pg.limits = options.limits;
            auto scaled = std::make_unique<fb::service::PostgresScoreStore>(pg);
            options.sharedBudgets = scaled->Budgets();
            store = std::move(scaled);
            shownStore = storeUrl;
        } else {
            store = std::make_unique<fb::service::SqliteScoreStore>(dbPath, storeOptions);
        }
    } catch (const std::exception& e) {
        Log(std::string("cannot start: ") + e.what());
        return 1;
    }
    options.log = Log;
    fb::service::GameService service(*store, options);
    std::unique_ptr<fb::service::HttpFrontEnd> frontEnd;
    try {
        frontEnd = std::make_unique<fb::service::HttpFrontEnd>(service, http);
    } catch (const std::invalid_argument& e) {
        return Fail(std::string("--trusted-proxy: ") + e.what());
    }
    fb::service::HttpFrontEnd& front = *frontEnd;
    const int bound = front.Bind(host, port);
    if (bound < 0) {
        Log("cannot start: cannot listen on " + host + ":" + std::to_string(port));
        return 1;
    }

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (finished) return;
        Log(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
        // The signal may come before serving has begun; stop only counts once it has.
        while (!front.IsRunning() && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        front.Stop();
    });

    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Health is answered ("starting") while a node of many loads its boards; "started"
    // once it serves.
    std::thread ready([&] {
        while (!finished && !store->WaitUntilReady(std::chrono::milliseconds(100))) {
        }
        if (finished) return;
        char took[32];
        std::snprintf(took, sizeof took, "%.2f",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count());
        Log("started on " + shownHost + ":" + std::to_string(bound) + " with " + shownStore + " (" +
            std::to_string(store->PlayerCount()) + " players) in " + took + " s");
    });
    const bool served = front.Run();
    finished = true;
    ready.join();
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
    service.FlushLog();
    frontEnd.reset();
    store.reset();
    Log(served ? "stopped" : "stopped: serving failed");
    return served ? 0 : 1;
}
