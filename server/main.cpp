// flingball-server: the game-services service over HTTP.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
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
#include "server/SqliteScoreStore.h"

namespace {

constexpr const char* kUsage =
    "usage: flingball-server [options]\n"
    "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8080; port 0 picks a free one,\n"
    "                       IPv6 as [::1]:8080)\n"
    "  --db FILE            SQLite database file (default flingball-service.db; made if missing)\n"
    "  --threads N          connections served at once (default 32)\n"
    "  --token-limit N      requests a minute per session token (default 100)\n"
    "  --address-limit N    requests a minute per client address (default 600)\n"
    "  --auth-limit N       device authentications a minute per client address (default 20)\n"
    "  --no-limits          no request limits at all (load tests)\n"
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
        } else {
            return Fail("unknown option " + a);
        }
    }

    // Signals are taken by one thread, so that stopping is ordinary code and not a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<fb::service::SqliteScoreStore> store;
    try {
        store = std::make_unique<fb::service::SqliteScoreStore>(dbPath);
    } catch (const std::exception& e) {
        Log(std::string("cannot start: ") + e.what());
        return 1;
    }
    options.log = Log;
    fb::service::GameService service(*store, options);
    fb::service::HttpFrontEnd front(service, http);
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
    Log("started on " + shownHost + ":" + std::to_string(bound) + " with " + dbPath + " (" +
        std::to_string(store->PlayerCount()) + " players)");
    const bool served = front.Run();
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
    service.FlushLog();
    store.reset();
    Log(served ? "stopped" : "stopped: serving failed");
    return served ? 0 : 1;
}
