// flingball-server: the game-services service over HTTP.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CommandLine.h"
#include "server/AccessLog.h"
#include "server/BoardPages.h"
#include "server/GameService.h"
#include "server/HttpFrontEnd.h"
#include "server/PostgresScoreStore.h"
#include "server/ServerMetrics.h"
#include "server/SqliteScoreStore.h"
#include "server/StaticFiles.h"

namespace {

namespace service = fb::service;

constexpr const char* kNotes =
    "Times: a number with ms, s, m, h or d (seconds when bare), e.g. 500ms, 30s, 30d.\n"
    "Requests: POST /v1/request with one JSON request object; health: GET /v1/health;\n"
    "the boards as web pages: GET / and /boards/distance, /boards/smash.\n"
    "Metrics (Prometheus text): GET /metrics on --metrics-listen only.\n"
    "Config file: the options without their dashes, one NAME = VALUE a line (TOML);\n"
    "the command line wins.\n"
    "Stops cleanly on SIGTERM or SIGINT; SIGHUP opens the access log file again.\n";

// Everything the command line sets.
struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string dbPath = "flingball-service.db";
    service::HttpOptions http;
    service::ServiceOptions service;
    service::SqliteScoreStore::Options store;
    std::string storeUrl, ranksUrl, storePasswordFile, ranksPasswordFile;
    std::string metricsHost;
    int metricsPort = -1;  // none
    std::string accessLog;
    std::string flagsFolder = service::StaticFiles::kSystemFlags;
    bool checkOnly = false;
};

void Log(std::string_view line) {
    std::string text = "flingball-server: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

using Fit = fb::CommandLine::Fit;

constexpr double kLongestMs = 3650 * 86400e3;  // ten years: far beyond any timeout, far from overflow

// "500ms", "30s", "1.5", "30d".
Fit ReadDuration(const std::string& text, std::chrono::milliseconds& into) {
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || !std::isfinite(number)) return Fit::NotTheForm;
    const std::string unit(end, text.data() + text.size());
    double ms = 0;
    if (unit == "ms") ms = number;
    else if (unit.empty() || unit == "s") ms = number * 1e3;
    else if (unit == "m") ms = number * 60e3;
    else if (unit == "h") ms = number * 3600e3;
    else if (unit == "d") ms = number * 86400e3;
    else return Fit::NotTheForm;
    if (!(ms >= 1) || ms > kLongestMs) return Fit::OutOfRange;
    into = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
    return Fit::Fits;
}

// "127.0.0.1:8080", "[::1]:0".
Fit ReadListen(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return Fit::NotTheForm;
    std::string name = text.substr(0, colon);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (name.empty()) return Fit::NotTheForm;
    int number = 0;
    const Fit fit = fb::CommandLine::ReadWhole(std::string_view(text).substr(colon + 1), 0, 65535, number);
    if (fit != Fit::Fits) return fit;
    host = name;
    port = number;
    return Fit::Fits;
}

// "https://boards.example.org" or "http://host:8080/flingball": shown in the game as it
// stands, so nothing that could be markup, a space or a query.
Fit ReadPublicUrl(const std::string& text, std::string& into) {
    std::string url = text;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    const std::size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
    if (scheme == 0 || url.size() == scheme || url.size() > 200) return Fit::NotTheForm;
    for (std::size_t i = scheme; i < url.size(); ++i) {
        const char c = url[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~:/[]%").find(c) != std::string_view::npos;
        if (!plain) return Fit::NotTheForm;
    }
    if (url[scheme] == '/' || url[scheme] == ':') return Fit::NotTheForm;
    into = url;
    return Fit::Fits;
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

fb::CommandLine OptionsTable(Settings& s) {
    constexpr int kMost = std::numeric_limits<int>::max();
    const fb::CommandLine::Needs time{"a time such as 30s or 500ms", "between 1ms and 3650d", ""};
    auto duration = [](std::chrono::milliseconds& into) {
        return [&into](const std::string& text) { return ReadDuration(text, into); };
    };
    auto& limits = s.service.limits;
    fb::CommandLine line("flingball-server", "flingball-server: the game-services service over HTTP.");
    line.ConfigFile("--config", "FILE", "read options from FILE (NAME = VALUE lines, TOML); the command line wins")
        .Flag("--check-config", s.checkOnly, "check the options and the config file, say so, and exit (0: good)")
        .Value("--listen", "HOST:PORT", {"HOST:PORT", "between 0 and 65535", "the port"},
               [&s](const std::string& text) { return ReadListen(text, s.host, s.port); },
               "address to serve on (default 127.0.0.1:8080; port 0 picks a free one, IPv6 as [::1]:8080)")
        .Text("--db", "FILE", s.dbPath, "SQLite database file (default flingball-service.db; made if missing)")
        .Text("--store", "URL", s.storeUrl,
              "PostgreSQL instead, for many nodes (postgresql://USER@HOST:PORT/DB or libpq keywords); the "
              "password from PGPASSWORD or --store-password-file")
        .Text("--store-password-file", "FILE", s.storePasswordFile, "the PostgreSQL password, read at start")
        .Text("--ranks", "URL", s.ranksUrl, "accepted and ignored: every node keeps the ranks in its own memory")
        .Text("--ranks-password-file", "FILE", s.ranksPasswordFile, "accepted and ignored, as --ranks")
        .Whole("--threads", "N", s.http.threads, 1, kMost,
               "I/O threads (default: one per core); any number of connections")
        .Whole("--token-limit", "N", limits.requestsPerMinutePerToken, 1, kMost,
               "requests a minute per session token (default 100)")
        .Whole("--address-limit", "N", limits.requestsPerMinutePerAddress, 1, kMost,
               "requests a minute per client address, for requests without a session (default 600)")
        .Whole("--auth-limit", "N", limits.authenticationsPerMinutePerAddress, 1, kMost,
               "device authentications a minute per client address (default 20)")
        .Flag("--no-limits", [&limits] { limits = service::ServiceLimits::None(); }, "no request limits at all (load tests)")
        .Whole("--max-connections", "N", s.http.maxConnections, 1, kMost, "connections open at once (default 10000)")
        .Whole("--connections-per-address", "N", s.http.maxConnectionsPerAddress, 1, kMost,
               "connections open at once from one address (default 512)")
        .Value("--idle-timeout", "T", time, duration(s.http.idleTimeout),
               "closes a kept-alive connection with no request for T (default 30s)")
        .Value("--header-timeout", "T", time, duration(s.http.headerTimeout),
               "a request's header must arrive within T of its first byte (default 5s)")
        .Value("--body-timeout", "T", time, duration(s.http.bodyTimeout), "and its body within T (default 5s)")
        .Texts("--trusted-proxy", "A", s.http.trustedProxies,
               "a proxy (address, or network as ADDRESS/BITS) whose X-Forwarded-For gives the client's address; "
               "may be given several times")
        .Value("--session-idle", "T", time, duration(s.store.sessionIdle),
               "a session unused for T is gone (default 30d)")
        .Flag("--no-group-commit", [&s] { s.store.groupCommit = false; }, "one transaction per change (for comparisons)")
        .Value("--metrics-listen", "HOST:PORT", {"HOST:PORT", "between 0 and 65535", "the port"},
               [&s](const std::string& text) { return ReadListen(text, s.metricsHost, s.metricsPort); },
               "serve GET /metrics (Prometheus text) on this address only, apart from the public one (default: off)")
        .Text("--access-log", "FILE", s.accessLog,
              "one JSON line per request (time, client, kind, code, ms) to FILE, or - for standard error "
              "(default: off); refusals at most 20 a second")
        .Value("--public-url", "URL", {"an http:// or https:// address without a query", "", ""},
               [&s](const std::string& text) { return ReadPublicUrl(text, s.service.publicUrl); },
               "where players reach the board pages (https://boards.example.org); said in the health answer, "
               "which the game shows under its boards")
        .Text("--flags", "FOLDER", s.flagsFolder,
              "the country flags for the pages (default /usr/share/flags/countries/16x11, as the game)")
        .Epilogue(kNotes);
    return line;
}

// What the options cannot say one at a time; empty when all is well.
std::string Inconsistency(const Settings& s) {
    try {
        service::HttpFrontEnd::Check(s.http);  // before any file or database is touched
    } catch (const std::invalid_argument& e) {
        return std::string("--trusted-proxy: ") + e.what();
    }
    if (!s.ranksUrl.empty() && s.storeUrl.empty()) return "--ranks needs --store";
    if (UrlHasPassword(s.storeUrl)) return "no password in --store: use PGPASSWORD or --store-password-file";
    if (s.metricsPort >= 0 && s.metricsPort == s.port && s.port != 0 && s.metricsHost == s.host) {
        return "--metrics-listen must differ from --listen: the metrics stay off the public address";
    }
    return "";
}

// Signals are taken by one thread, so that stopping is ordinary code and not a handler.
sigset_t TakeStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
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
    return stopSignals;
}

struct OpenedStore {
    std::unique_ptr<service::ScoreStore> store;
    std::string shown;    // for the start line
    std::string refusal;  // a setting that does not work: exit 2
};

// PostgreSQL when --store says so, else SQLite. Throws when a store cannot start.
OpenedStore OpenStore(Settings& s) {
    OpenedStore opened;
    if (s.storeUrl.empty()) {
        opened.store = std::make_unique<service::SqliteScoreStore>(s.dbPath, s.store);
        opened.shown = s.dbPath;
        return opened;
    }
    service::PostgresScoreStore::Options pg;
    pg.conninfo = s.storeUrl;
    if (!s.storePasswordFile.empty()) {
        auto secret = ReadSecret(s.storePasswordFile);
        if (!secret) return {nullptr, "", "cannot read " + s.storePasswordFile};
        setenv("PGPASSWORD", secret->c_str(), 1);  // libpq reads it; never on the command line
    }
    if (!s.ranksUrl.empty() || !s.ranksPasswordFile.empty()) {
        // Command lines of the Redis days still start a node, so that a cluster can be
        // upgraded one node at a time.
        Log("--ranks is no longer used: every node keeps the ranks in its own memory");
    }
    // A PostgreSQL that does not answer at all must not hold a node's start or its
    // writer for ever (libpq waits without end unless told); a setting of the operator's wins.
    setenv("PGCONNECT_TIMEOUT", "5", 0);
    pg.sessionIdle = s.store.sessionIdle;
    pg.groupCommit = s.store.groupCommit;
    pg.limits = s.service.limits;
    pg.log = Log;
    auto scaled = std::make_unique<service::PostgresScoreStore>(pg);
    s.service.sharedBudgets = scaled->Budgets();
    opened.store = std::move(scaled);
    opened.shown = s.storeUrl;
    return opened;
}

// Serves until a stop signal: true when serving ended cleanly, false when it failed; nothing
// when the address cannot be had.
std::string Shown(const std::string& host, int port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<bool> Serve(const Settings& s, service::ScoreStore& store, const std::string& shownStore, sigset_t stopSignals,
          std::chrono::steady_clock::time_point startedAt) {
    service::ServerMetrics metrics;
    std::unique_ptr<service::AccessLog> accessLog;
    if (!s.accessLog.empty()) {
        try {
            service::AccessLog::Options logOptions;
            logOptions.where = s.accessLog;
            accessLog = std::make_unique<service::AccessLog>(logOptions);
        } catch (const std::exception& e) {
            Log(std::string("cannot start: ") + e.what());
            return std::nullopt;
        }
    }
    const service::StaticFiles files(s.flagsFolder);
    if (files.FlagCount() == 0) Log("no flags in " + s.flagsFolder + ": every flag shows as unknown");
    const service::BoardPages pages(store, files);

    service::ServiceOptions options = s.service;
    options.log = Log;
    options.metrics = &metrics;
    service::GameService game(store, options);
    service::HttpOptions http = s.http;
    http.pages = &pages;
    http.files = &files;
    http.metrics = &metrics;
    http.accessLog = accessLog.get();
    service::HttpFrontEnd front(game, http);
    const int bound = front.Bind(s.host, s.port);
    if (bound < 0) {
        Log("cannot start: cannot listen on " + Shown(s.host, s.port));
        return std::nullopt;
    }
    if (s.metricsPort >= 0) {
        const int metricsBound = front.BindMetrics(s.metricsHost, s.metricsPort);
        if (metricsBound < 0) {
            Log("cannot start: cannot listen for metrics on " + Shown(s.metricsHost, s.metricsPort));
            return std::nullopt;
        }
        Log("metrics on " + Shown(s.metricsHost, metricsBound));
    }
    metrics.AddCollector([&front](service::MetricsText& m) {
        m.Family("flingball_open_connections", "gauge", "Connections open on the public listener.");
        m.Sample("flingball_open_connections", front.OpenConnections());
    });
    metrics.WatchStore(store);

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        int sig = 0;
        for (;;) {
            sigwait(&stopSignals, &sig);
            if (finished) return;
            if (sig != SIGHUP) break;
            if (accessLog) accessLog->Reopen();
        }
        Log(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
        // The signal may come before serving has begun; stop only counts once it has.
        while (!front.IsRunning() && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        front.Stop();
    });

    // Health is answered ("starting") while a node of many loads its boards; "started"
    // once it serves.
    std::thread ready([&] {
        while (!finished && !store.WaitUntilReady(std::chrono::milliseconds(100))) {
        }
        if (finished) return;
        char took[32];
        std::snprintf(took, sizeof took, "%.2f",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count());
        Log("started on " + Shown(s.host, bound) + " with " + shownStore + " (" +
            std::to_string(store.PlayerCount()) + " players) in " + took + " s");
    });
    const bool served = front.Run();
    finished = true;
    ready.join();
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
    game.FlushLog();
    return served;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    fb::CommandLine line = OptionsTable(settings);
    if (const auto stop = line.ParseOrStop(argc, argv)) return *stop;
    if (const std::string wrong = Inconsistency(settings); !wrong.empty()) return line.PrintRefusal(wrong);
    if (settings.checkOnly) {
        std::printf("flingball-server: the options%s are good\n",
                    line.ConfigPath().empty() ? "" : (" and " + line.ConfigPath()).c_str());
        return 0;
    }

    const sigset_t stopSignals = TakeStopSignals();
    const auto startedAt = std::chrono::steady_clock::now();
    OpenedStore opened;
    try {
        opened = OpenStore(settings);
    } catch (const std::exception& e) {
        Log(std::string("cannot start: ") + e.what());
        return 1;
    }
    if (!opened.refusal.empty()) return line.PrintRefusal(opened.refusal);
    const std::optional<bool> served = Serve(settings, *opened.store, opened.shown, stopSignals, startedAt);
    if (!served) return 1;
    opened.store.reset();
    Log(*served ? "stopped" : "stopped: serving failed");
    return *served ? 0 : 1;
}
