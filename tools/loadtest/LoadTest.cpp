// fb-loadtest: fills a database with many players, starts a flingball-server on it, and
// measures requests over loopback HTTP from many keep-alive connections driven by a few
// client threads (non-blocking sockets, one request in flight per connection). Reads:
// half top-11, half around-me; posts: each connection's player posts rising values.
// Optionally runs wrk on the same server. Bounded: it runs for the given seconds, talks
// only to the server it started on 127.0.0.1, and stops that server before it ends.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Zero or empty means "decide later": main turns threads 0 into min(connections, 4) and an empty
// db into a temporary path, while rate 0 switches pacing off in Drive. main also clamps the
// numbers, so Drive can rely on at least one connection per thread.
struct Options {
    long players = 1000000;
    int connections = 8;
    int threads = 0;  // client threads; 0: min(connections, 4)
    double seconds = 10;
    std::string db;
    std::string server = FB_SERVER_BINARY;
    std::vector<std::string> serverArgs;
    bool posts = false;
    bool wrk = false;
    bool fillOnly = false;
    bool noFill = false;  // leave FILE untouched (a server of another build may own its format)
    std::string store;  // PostgreSQL instead of FILE
    int nodes = 1;
    double rate = 0;  // requests a second over all connections; 0: as fast as answered
};

constexpr const char* kUsage =
    "usage: fb-loadtest [--players N] [--connections C] [--threads T] [--seconds S] [--db FILE]\n"
    "                   [--server PATH] [--server-arg ARG]... [--posts] [--wrk] [--fill-only | --no-fill]\n"
    "                   [--rate R] [--store URL [--nodes N]]\n"
    "Fills FILE (default: a temporary file) up to N players (default 1000000), starts the server on\n"
    "127.0.0.1 with it (--no-limits and each --server-arg), and drives C keep-alive connections\n"
    "(default 8) from T client threads (default min(C, 4)) for S seconds (default 10): half top-11\n"
    "and half around-me requests, or with --posts rising values posted by one player per\n"
    "connection. Prints requests per second, latency percentiles and how many connections got\n"
    "answers. --wrk: then runs wrk with C connections for top-11 and for around-me.\n"
    "--rate: at most R requests a second over all connections.\n"
    "--store: N nodes (default 1) on that PostgreSQL (filled beforehand, e.g. by\n"
    "bench/service/scale_out.sh), the connections spread over them; each node's health (its\n"
    "freshness) is printed after the run.\n";

// Tops the database up rather than refilling it: counting starts at the players already there, and
// each name and device hash comes from that running number, so a half-filled file continues
// without duplicates. A file that already has enough players is left as it is.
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
        // Batches keep memory bounded: 120000 missing players go in as 50000, 50000 and 20000. The
        // counter `have` moves with each player, so it is also the end condition of the outer
        // loop.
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

// Reads the resident size from the process's status file, in kB; stol skips the padding and stops
// at the unit. Returns -1 when the process or the line is gone, which the callers' division by
// 1024 prints as 0 MB.
long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Forks and executes the server with its stderr on a pipe, then blocks until the log names the
// port. Listening on port 0 lets the kernel pick a free one, so the log is the only place to learn
// it. Throws if the server exits, closes stderr or stays silent before that.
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
        std::vector<std::string> args = {o.server, "--listen", "127.0.0.1:0", "--db", db, "--no-limits"};
        if (!o.store.empty()) args.insert(args.end(), {"--store", o.store});
        args.insert(args.end(), o.serverArgs.begin(), o.serverArgs.end());
        std::vector<char*> argv;
        // These pointers go into the strings of `args`, so `args` must be complete before this
        // loop and stay unchanged until execv.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and the flush of stdio
        // buffers copied from the parent, which would print its pending output twice. The parent
        // then sees the pipe close and throws.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or read below would never report end of file
    // when the server dies early.
    close(fds[1]);
    std::string log;
    while (s.port == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char buffer[1024];
        // The two minutes apply to each silent stretch, not to the whole start: any log output
        // begins a new wait.
        if (poll(&p, 1, 120000) <= 0) throw std::runtime_error("the server did not start: " + log);
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the server did not start: " + log);
        log.append(buffer, static_cast<std::size_t>(n));
        const auto at = log.find("started on 127.0.0.1:");
        // A read can end in the middle of the port number, so the text after it must have arrived
        // too before the digits are parsed. The 21 below is the length of the searched phrase.
        if (at != std::string::npos && log.find(" with ", at) != std::string::npos) {
            s.port = std::stoi(log.substr(at + 21));
        }
    }
    s.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The server's log is not read any more: send it nowhere rather than fill the pipe.
    close(fds[0]);
    return s;
}

// Blocking call for the setup requests, outside the measured run. An empty token sends no
// Authorization header, as needed for the first login. Throws when the transport fails or the body
// is not JSON; the HTTP status is not looked at.
json Call(httplib::Client& http, const json& request, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto res = http.Post("/v1/request", headers, request.dump(), "application/json");
    if (!res) throw std::runtime_error("request failed: " + httplib::to_string(res.error()));
    return json::parse(res->body);
}

// Builds the whole request as one string so that Drive can send it with a single call and resume
// at a byte offset. HTTP/1.1 keeps the connection open without a further header.
std::string HttpPost(const std::string& body, const std::string& token) {
    return "POST /v1/request HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
           token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Each client thread writes to its own Tally without locks; main merges them after the threads
// have been joined.
struct Tally {
    std::vector<double> first, second;  // microseconds: top-11 and around-me, or posts
    long errors = 0;
    long served = 0;  // connections that got at least one answer
};

// Sorts the caller's vector in place, so sample order is lost. The index is q times the size, cut
// down to a whole number: 100 samples at 0.999 give 99, the last one. The min keeps q = 1 in
// range, and no samples give 0.
double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// One keep-alive connection with one request in flight.
struct Link {
    int fd = -1;
    // Position among the connections of all threads, not just this one's; it selects the node and
    // the token by remainder.
    std::size_t index = 0;
    std::string out;
    // Bytes of `out` already handed to the kernel; the request is fully sent when this equals
    // out.size().
    std::size_t sent = 0;
    std::string in;
    Clock::time_point began;
    Clock::time_point due;  // with --rate: when the next request may go
    bool waiting = false;   // answered, its next request not yet due
    bool second = false;  // around-me (reads)
    // Stays set across reconnects, so a connection counts once in Tally::served.
    bool answered = false;
    // Requests prepared so far; its parity alternates the two kinds of read.
    long n = 0;
    std::int64_t value = 0;
};

// Starts a non-blocking connect and returns before the handshake is done, which is why EINPROGRESS
// counts as success. A later refusal reaches Drive as an epoll error event. Returns -1 if no
// socket could be made or the connect failed at once.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int one = 1;
    // Without this, Nagle's algorithm could hold back small writes and distort the latencies.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whole answers at the front of `in`: returns the length of the first one, 0 if incomplete.
std::size_t AnswerLength(const std::string& in, int& status, std::string_view& body) {
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    // The status code starts at offset 9, after "HTTP/1.1 ".
    status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    std::size_t length = 0;
    // Walks the header lines one by one. The last line's break is the start of the blank-line
    // marker at `end`, so each find succeeds and the loop stops just past it. Without a
    // Content-Length the body counts as empty.
    for (std::size_t at = 0; at < end;) {
        const auto eol = in.find("\r\n", at);
        if (eol - at > 15 && strncasecmp(in.c_str() + at, "content-length:", 15) == 0) {
            length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
        }
        at = eol + 2;
    }
    // With the marker at 100 and a length of 50, the answer is whole once 154 bytes are in: the
    // headers, four bytes of marker and the body.
    if (in.size() < end + 4 + length) return 0;
    // The view points into `in`, so the caller must finish with the body before it erases or
    // appends there.
    body = std::string_view(in).substr(end + 4, length);
    return end + 4 + length;
}

// Body of one client thread: owns connections from..to-1 and runs them all on one epoll instance
// until `end`. Each answer is checked, timed and followed by that connection's next request, so at
// most one is in flight per connection.
void Drive(const Options& o, const std::vector<int>& ports, const std::vector<std::string>& tokens, std::size_t from, std::size_t to,
           const std::atomic<bool>& go, Clock::time_point end, Tally& tally) {
    const std::string top =
        json{{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 11}}.dump();
    const std::string around =
        json{{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 2}}.dump();
    const int ep = epoll_create1(0);
    // Sized once and never grown, because epoll keeps raw pointers to the elements.
    std::vector<Link> links(to - from);
    // Prepares the next request and starts its clock but sends nothing. For a new connection the
    // latency therefore includes the connect.
    auto next = [&](Link& l) {
        const std::string& token = tokens[l.index % tokens.size()];
        if (o.posts) {
            l.out = HttpPost(json{{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", ++l.value}}.dump(), token);
        } else {
            l.second = l.n % 2 == 1;
            l.out = HttpPost(l.second ? around : top, token);
        }
        ++l.n;
        l.sent = 0;
        l.began = Clock::now();
    };
    // Used for the first connect and for reconnects: drops any partial answer and prepares a fresh
    // request, which goes out when epoll reports the socket writable. A link without a socket is
    // not registered and gets no events.
    auto open = [&](Link& l) {
        l.fd = Connect(ports[l.index % ports.size()]);
        l.in.clear();
        next(l);
        epoll_event e{};
        e.events = EPOLLIN | EPOLLOUT;
        e.data.ptr = &l;
        if (l.fd >= 0) epoll_ctl(ep, EPOLL_CTL_ADD, l.fd, &e);
    };
    // epoll is level-triggered here, so write interest has to be dropped once a request is out; an
    // idle writable socket would otherwise wake the loop constantly.
    auto watch = [&](Link& l, std::uint32_t what) {
        epoll_event e{};
        e.events = what;
        e.data.ptr = &l;
        epoll_ctl(ep, EPOLL_CTL_MOD, l.fd, &e);
    };
    while (!go) std::this_thread::yield();
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i].index = from + i;
        // Above anything an earlier run posted, so that every post raises a value and writes.
        links[i].value = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() -
                         1'700'000'000'000'000 + static_cast<std::int64_t>(from + i);
        open(links[i]);
    }
    std::vector<epoll_event> events(256);
    char buffer[16384];
    // With --rate each connection sends at its share of the rate, evenly spaced.
    const auto spacing = o.rate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                          static_cast<double>(o.connections) / o.rate))
                                    : Clock::duration::zero();
    // Tries the send right away, since a socket that has just delivered an answer usually has
    // room, and asks for write events only if bytes remain.
    auto sendNext = [&](Link& l) {
        next(l);
        const ssize_t w = send(l.fd, l.out.data(), l.out.size(), MSG_NOSIGNAL);
        if (w > 0) l.sent = static_cast<std::size_t>(w);
        if (l.sent < l.out.size()) watch(l, EPOLLIN | EPOLLOUT);
    };
    // Spreads the connections over one interval: with a spacing of 97 ms, index 10 is due after 10
    // ms. The first request does not wait for this; the offset takes effect from the second one
    // on.
    for (Link& l : links) l.due = Clock::now() + spacing * static_cast<long>(l.index % 97) / 97;
    while (Clock::now() < end) {
        if (spacing.count() > 0) {
            const auto now = Clock::now();
            // Waiting links have nothing in flight and so get no answer event; this scan is what
            // restarts them.
            for (Link& l : links) {
                if (l.waiting && now >= l.due) {
                    l.waiting = false;
                    sendNext(l);
                }
            }
        }
        // The short timeout with --rate keeps due times accurate to about a millisecond; otherwise
        // it only bounds how late `end` is noticed.
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), spacing.count() > 0 ? 1 : 20);
        for (int k = 0; k < n; ++k) {
            Link& l = *static_cast<Link*>(events[k].data.ptr);
            bool broken = (events[k].events & (EPOLLERR | EPOLLHUP)) != 0;
            if (!broken && l.sent < l.out.size() && (events[k].events & EPOLLOUT)) {
                const ssize_t w = send(l.fd, l.out.data() + l.sent, l.out.size() - l.sent, MSG_NOSIGNAL);
                if (w > 0) l.sent += static_cast<std::size_t>(w);
                else if (errno != EAGAIN) broken = true;
                if (l.sent == l.out.size()) watch(l, EPOLLIN);
            }
            if (!broken && (events[k].events & EPOLLIN)) {
                // One read per event is enough: what does not fit in the buffer is reported again
                // by the next epoll_wait.
                const ssize_t r = recv(l.fd, buffer, sizeof buffer, 0);
                if (r > 0) l.in.append(buffer, static_cast<std::size_t>(r));
                else if (r == 0 || errno != EAGAIN) broken = true;
                int status = 0;
                std::string_view body;
                if (const std::size_t length = AnswerLength(l.in, status, body)) {
                    const double us = std::chrono::duration<double, std::micro>(Clock::now() - l.began).count();
                    std::size_t rows = 0;
                    // Counts rows by their "rank" keys; 6 is the length of the quoted key.
                    for (auto at = body.find("\"rank\""); at != std::string_view::npos; at = body.find("\"rank\"", at + 6)) ++rows;
                    // A read must return exactly the expected rows, 11 for the top list or 5
                    // around the player, so a board with too few players counts as errors. Failed
                    // answers still enter the latency samples.
                    const bool ok = status == 200 && body.find("\"error\"") == std::string_view::npos &&
                                    (o.posts || rows == (l.second ? 5u : 11u));
                    if (!ok) ++tally.errors;
                    (l.second ? tally.second : tally.first).push_back(us);
                    if (!l.answered) ++tally.served;
                    l.answered = true;
                    // Ends the life of `body`, which points into this string.
                    l.in.erase(0, length);
                    broken = false;
                    if (spacing.count() > 0) {
                        // Limits catching up. With a spacing of 20 ms and an answer 100 ms after
                        // its due time, the next due time would lie 80 ms back; it is raised to 20
                        // ms back, so the request goes at once but no long burst follows.
                        l.due = std::max(l.due + spacing, Clock::now() - spacing);
                        if (Clock::now() < l.due) {
                            l.waiting = true;
                            continue;
                        }
                    }
                    sendNext(l);
                }
            }
            if (broken) {
                // The request in flight is lost: it counts as an error and leaves no latency
                // sample.
                ++tally.errors;
                epoll_ctl(ep, EPOLL_CTL_DEL, l.fd, nullptr);
                close(l.fd);
                open(l);
            }
        }
    }
    // Requests still unanswered at the end are dropped, neither timed nor counted as errors.
    for (Link& l : links) {
        if (l.fd >= 0) close(l.fd);
    }
    close(ep);
}

// wrk with one Lua script per request kind; returns its summary lines.
std::string RunWrk(const Options& o, int port, const std::string& token, const std::string& body, const char* name) {
    const auto script = std::filesystem::temp_directory_path() / ("fb-loadtest-" + std::to_string(getpid()) + "-" + name + ".lua");
    {
        // The inner scope closes the file, and so flushes it, before wrk reads it.
        std::ofstream lua(script);
        // Single quotes around the body let the JSON's double quotes stand unescaped in Lua.
        lua << "wrk.method = \"POST\"\nwrk.body = '" << body << "'\nwrk.headers[\"Content-Type\"] = \"application/json\"\n"
            << "wrk.headers[\"Authorization\"] = \"Bearer " << token << "\"\n";
    }
    // wrk refuses to run with more threads than connections.
    const int threads = std::min(o.connections, std::max(1, o.threads > 0 ? o.threads : 4));
    const std::string command = "wrk --latency -t" + std::to_string(threads) + " -c" + std::to_string(o.connections) +
                                " -d" + std::to_string(static_cast<int>(o.seconds)) + "s --timeout 10s -s " +
                                script.string() + " http://127.0.0.1:" + std::to_string(port) + "/v1/request 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            const std::string l(line);
            if (l.find("Requests/sec") != std::string::npos || l.find(" 50%") != std::string::npos ||
                l.find(" 99%") != std::string::npos || l.find("errors") != std::string::npos ||
                l.find("Non-2xx") != std::string::npos || l.find("requests in") != std::string::npos) {
                out += "    " + l;
            }
        }
        pclose(p);
    }
    std::filesystem::remove(script);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes the option's value and moves `i` past it, so that it is not read as an option
        // itself. A missing value ends the program with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::cerr << kUsage;
                std::exit(2);
            }
            return args[++i];
        };
        if (args[i] == "--players") o.players = std::stol(next());
        else if (args[i] == "--connections") o.connections = std::stoi(next());
        else if (args[i] == "--threads") o.threads = std::stoi(next());
        else if (args[i] == "--seconds") o.seconds = std::stod(next());
        else if (args[i] == "--db") o.db = next();
        else if (args[i] == "--server") o.server = next();
        else if (args[i] == "--server-arg") o.serverArgs.push_back(next());
        else if (args[i] == "--posts") o.posts = true;
        else if (args[i] == "--wrk") o.wrk = true;
        else if (args[i] == "--fill-only") o.fillOnly = true;
        else if (args[i] == "--no-fill") o.noFill = true;
        else if (args[i] == "--store") o.store = next();
        else if (args[i] == "--rate") o.rate = std::stod(next());
        else if (args[i] == "--nodes") o.nodes = std::max(1, std::stoi(next()));
        else {
            std::cout << kUsage;
            return args[i] == "--help" ? 0 : 2;
        }
    }
    o.seconds = std::clamp(o.seconds, 0.5, 600.0);
    o.connections = std::clamp(o.connections, 1, 60000);
    if (o.threads <= 0) o.threads = std::min(o.connections, 4);
    // Must follow the clamp of the connections: no more threads than connections means that no
    // thread gets an empty range.
    o.threads = std::clamp(o.threads, 1, std::min(256, o.connections));
    // Each connection needs a descriptor, so the soft limit is raised to the hard one. Doing it
    // before Start lets the servers inherit it.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Has to be decided before the path is filled in, since it later controls whether the file is
    // deleted.
    const bool temporary = o.db.empty();
    if (temporary) o.db = (std::filesystem::temp_directory_path() / ("fb-loadtest-" + std::to_string(getpid()) + ".db")).string();

    if (!o.noFill && o.store.empty()) Fill(o.db, o.players);
    if (o.fillOnly) return 0;
    std::vector<Server> servers;
    for (int n = 0; n < o.nodes; ++n) {
        servers.push_back(Start(o, o.db));
        std::printf("server up on port %d after %.2f s (index rebuilt from the database), %ld MB resident\n",
                    servers.back().port, servers.back().startSeconds, RssKb(servers.back().pid) / 1024);
    }
    Server& server = servers.front();
    std::vector<int> ports;
    for (const Server& s : servers) ports.push_back(s.port);

    // One authenticated device per connection (up to 64, shared beyond), each with a value.
    std::vector<std::string> tokens;
    {
        // Tokens come from the first node alone, but Drive then presents them to all nodes.
        httplib::Client http("127.0.0.1", server.port);
        for (int t = 0; t < std::min(o.connections, 64); ++t) {
            json a = Call(http, {{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "loadtest-client-" + std::to_string(t)}}, "");
            tokens.push_back(a.at("authToken"));
            Call(http, {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 1000 + 5000 * t}}, tokens.back());
        }
    }

    // Full size from the start, because the threads hold references to the elements.
    std::vector<Tally> tallies(static_cast<std::size_t>(o.threads));
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds + 0.1));
    const auto conns = static_cast<std::size_t>(o.connections);
    for (int t = 0; t < o.threads; ++t) {
        // Splits without gaps or overlap: 10 connections on 4 threads become 0-1, 2-4, 5-6 and
        // 7-9.
        const std::size_t from = conns * static_cast<std::size_t>(t) / static_cast<std::size_t>(o.threads);
        const std::size_t to = conns * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(o.threads);
        // The loop's own variables are captured by value, as they change or end before the thread
        // may run.
        workers.emplace_back([&, t, from, to] { Drive(o, ports, tokens, from, to, go, end, tallies[static_cast<std::size_t>(t)]); });
    }
    const auto started = Clock::now();
    // Releases the threads together, so none starts its connections while others are still being
    // created.
    go = true;
    for (auto& w : workers) w.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    Tally all;
    for (auto& t : tallies) {
        all.first.insert(all.first.end(), t.first.begin(), t.first.end());
        all.second.insert(all.second.end(), t.second.begin(), t.second.end());
        all.errors += t.errors;
        all.served += t.served;
    }
    std::vector<double> both = all.first;
    both.insert(both.end(), all.second.begin(), all.second.end());
    // Counts answers, including those judged wrong; requests lost with a broken connection are not
    // in it.
    const double total = static_cast<double>(both.size());
    std::printf("%ld players, %d connections on %d client threads, %.1f s: %.0f %s/s, %ld errors, %ld of %d connections served\n",
                o.players, o.connections, o.threads, elapsed, total / elapsed, o.posts ? "posts" : "requests", all.errors,
                all.served, o.connections);
    if (o.posts) {
        std::printf("  posts:     %zu, p50 %.0f us, p99 %.0f us, p99.9 %.0f us\n", all.first.size(), Percentile(all.first, 0.5),
                    Percentile(all.first, 0.99), Percentile(all.first, 0.999));
    } else {
        std::printf("  top-11:    %zu requests, p50 %.0f us, p99 %.0f us, p99.9 %.0f us\n", all.first.size(),
                    Percentile(all.first, 0.5), Percentile(all.first, 0.99), Percentile(all.first, 0.999));
        std::printf("  around-me: %zu requests, p50 %.0f us, p99 %.0f us, p99.9 %.0f us\n", all.second.size(),
                    Percentile(all.second, 0.5), Percentile(all.second, 0.99), Percentile(all.second, 0.999));
        std::printf("  all:       p50 %.0f us, p99 %.0f us\n", Percentile(both, 0.5), Percentile(both, 0.99));
    }
    std::printf("  server resident after the run: %ld MB\n", RssKb(server.pid) / 1024);
    if (!o.store.empty()) {
        for (const Server& s : servers) {
            httplib::Client http("127.0.0.1", s.port);
            auto health = http.Get("/v1/health");
            if (!health) continue;
            // Parsing without exceptions makes a malformed answer skip this node instead of ending
            // the report.
            const json h = json::parse(health->body, nullptr, false);
            if (h.is_discarded() || !h.contains("storage")) continue;
            std::printf("  node on port %d: %s, freshness %s\n", s.port, h.value("status", "?").c_str(),
                        h["storage"].value("stream", json::object()).dump().c_str());
        }
    }
    // Shows the results before the wrk runs, which take a while, even when stdout is a pipe or a
    // file.
    std::fflush(stdout);

    if (o.wrk) {
        const std::string top =
            json{{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 11}}.dump();
        const std::string around =
            json{{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 2}}.dump();
        std::printf("  wrk top-11, %d connections:\n%s", o.connections, RunWrk(o, server.port, tokens[0], top, "top").c_str());
        std::printf("  wrk around-me, %d connections:\n%s", o.connections,
                    RunWrk(o, server.port, tokens[0], around, "around").c_str());
    }

    for (const Server& s : servers) {
        kill(s.pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and makes sure that it has let go of the database before the
        // files are removed.
        waitpid(s.pid, &status, 0);
    }
    if (temporary && o.store.empty()) {
        // SQLite keeps its write-ahead log and shared memory beside the database; remove does not
        // mind if they are absent.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(o.db + suffix);
    }
    // Only errors from the measured run decide the exit status; wrk's output is just printed.
    return all.errors == 0 ? 0 : 1;
}
