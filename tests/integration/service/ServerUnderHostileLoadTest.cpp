// flingball-server against what a hostile or careless client does: many idle and slow
// connections, oversized headers, trailing bytes after the JSON, names that hide or
// turn text, stale sessions, a disk that refuses writes, and budgets spent by others;
// one table of hostile requests, each with the answer it must get. The real binary on a
// loopback port; plain sockets where HTTP itself is the point.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/integration/service/ServerProcess.h"

namespace fb::service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

class ServerUnderHostileLoad : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("fb-hostile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Database() const { return (folder / "service.db").string(); }

    std::filesystem::path folder;
};

// A connected loopback socket (blocking), or -1.
int Open(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Whether the server has closed the connection by `deadline` (end of stream or reset).
bool ClosedBy(int fd, SteadyClock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

// Reads one answer (header and Content-Length body) within 10 s; empty if none came.
std::string ReadAnswer(int fd) {
    std::string in;
    char buffer[4096];
    const auto deadline = SteadyClock::now() + 10s;
    while (SteadyClock::now() < deadline) {
        const auto end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
            const auto at = in.find("Content-Length: ");
            const std::size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
            if (in.size() >= end + 4 + length) return in.substr(0, end + 4 + length);
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<std::size_t>(n));
    }
    return in;
}

int StatusOf(const std::string& answer) { return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0; }

// A header line's value in an answer, or empty.
std::string HeaderOf(const std::string& answer, const std::string& name) {
    const auto end = answer.find("\r\n\r\n");
    for (std::size_t at = answer.find("\r\n"); at != std::string::npos && at < end;) {
        const auto eol = answer.find("\r\n", at + 2);
        const std::string line = answer.substr(at + 2, eol - at - 2);
        if (strncasecmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0) {
            std::string value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        }
        at = eol;
    }
    return "";
}

json BodyOf(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? json() : json::parse(answer.substr(end + 4), nullptr, false);
}

std::string Post(std::string_view body, const std::string& extraHeaders = "") {
    return "POST /v1/request HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A plain client of the service: every call's answer, and its token once authenticated.
struct Player {
    explicit Player(int port) : http("127.0.0.1", port) { http.set_read_timeout(10, 0); }
    httplib::Result Call(const json& request, const std::map<std::string, std::string>& headers = {}) {
        httplib::Headers h(headers.begin(), headers.end());
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return http.Post("/v1/request", h, request.dump(), "application/json");
    }
    void Authenticate(const std::string& device) {
        auto res = Call({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", device}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        token = json::parse(res->body)["authToken"];
    }
    httplib::Client http;
    std::string token;
};

const json kTop{{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}, {"entryCount", 11}};

json Dist(std::int64_t value) { return {{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", value}}; }

TEST_F(ServerUnderHostileLoad, IdleAndSlowConnectionsHoldUpNoOne) {
    ServerProcess server(Database(), {"--connections-per-address", "2000", "--header-timeout", "1s", "--body-timeout", "1s"});
    std::vector<int> idle, slow;
    for (int i = 0; i < 600; ++i) idle.push_back(Open(server.Port()));
    for (int i = 0; i < 64; ++i) slow.push_back(Open(server.Port()));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(slow.begin(), slow.end(), -1), 0);
    // Half send a header a byte at a time, half a whole header and then a body a byte at a time.
    for (std::size_t i = 0; i < slow.size(); ++i) {
        if (i % 2 == 1) SendAll(slow[i], "POST /v1/request HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{");
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            for (std::size_t i = 0; i < slow.size(); ++i) send(slow[i], i % 2 ? " " : "X", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(100ms);
        }
    });

    Player ann(server.Port());
    ann.Authenticate("hostile-device-ann");
    double slowest = 0;
    for (int i = 1; i <= 20; ++i) {
        const auto before = SteadyClock::now();
        auto posted = ann.Call(Dist(i));
        auto read = ann.Call(kTop);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(SteadyClock::now() - before).count() / 2);
        ASSERT_TRUE(posted && read);
        EXPECT_EQ(posted->status, 200) << posted->body;
        EXPECT_EQ(json::parse(read->body)["data"][0]["DIST"], i);
    }
    std::printf("slowest answer with 664 idle and slow connections open: %.1f ms\n", slowest);
    // The old front end kept them waiting for seconds; anything near that is a fault.
    EXPECT_LT(slowest, 2000);

    // The slow senders are dropped once their deadline has passed, whatever they still send.
    const auto deadline = SteadyClock::now() + 10s;
    for (int fd : slow) EXPECT_TRUE(ClosedBy(fd, deadline));
    trickling = false;
    trickle.join();
    // An idle connection was held all along and is served when it speaks.
    ASSERT_TRUE(SendAll(idle[300], "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(StatusOf(ReadAnswer(idle[300])), 200);
    for (int fd : idle) close(fd);
    for (int fd : slow) close(fd);
}

TEST_F(ServerUnderHostileLoad, ConnectionsBeyondAnAddresssShareAreClosedAtOnce) {
    ServerProcess server(Database(), {"--connections-per-address", "4"});
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(Open(server.Port()));
    ASSERT_TRUE(SendAll(held[3], "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(StatusOf(ReadAnswer(held[3])), 200);  // all four are in
    const int fifth = Open(server.Port());
    EXPECT_TRUE(ClosedBy(fifth, SteadyClock::now() + 5s));
    close(fifth);
    close(held[0]);
    // The freed place is taken by the next connection (the close may take a moment to arrive).
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        const int again = Open(server.Port());
        served = SendAll(again, "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n") && StatusOf(ReadAnswer(again)) == 200;
        close(again);
        if (!served) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(served);
    for (int i = 1; i < 4; ++i) close(held[i]);
}

TEST_F(ServerUnderHostileLoad, OversizedHeadersAre431AndTheServerDoesNotGrow) {
    ServerProcess server(Database());
    const int fd = Open(server.Port());
    ASSERT_TRUE(SendAll(fd, "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(64 * 1024, 'a') + "\r\n\r\n"));
    const std::string answer = ReadAnswer(fd);
    EXPECT_EQ(StatusOf(answer), 431) << answer.substr(0, 200);
    EXPECT_EQ(BodyOf(answer)["error"]["code"], "HEADER_TOO_LARGE");
    close(fd);

    // Four clients each pouring 32 MiB of header lines: each is cut off early.
    const long before = ResidentKb(server.Pid());
    std::vector<std::thread> pourers;
    std::atomic<int> cutOff{0};
    for (int c = 0; c < 4; ++c) {
        pourers.emplace_back([&] {
            const int s = Open(server.Port());
            const std::string line = "X-Line: " + std::string(1000, 'b') + "\r\n";
            std::string chunk = "GET /v1/health HTTP/1.1\r\nHost: x\r\n";
            while (chunk.size() < 64 * 1024) chunk += line;
            std::size_t sent = 0;
            while (sent < (32u << 20) && SendAll(s, chunk)) sent += chunk.size();
            if (sent < (32u << 20)) ++cutOff;
            close(s);
        });
    }
    for (auto& t : pourers) t.join();
    EXPECT_EQ(cutOff, 4);
    const long after = ResidentKb(server.Pid());
    EXPECT_LT(after - before, 16 * 1024) << before << " kB before, " << after << " kB after";
}

TEST_F(ServerUnderHostileLoad, ABodyIsOneJsonValueAndNamesMayNotHideOrTurnText) {
    ServerProcess server(Database());
    const std::string auth = R"({"@class":".DeviceAuthenticationRequest","deviceId":"hostile-device-json"})";
    struct Case {
        std::string body;
        int status;
    };
    const std::vector<Case> bodies = {
        {auth + std::string("\0junk", 5), 400},
        {auth + std::string(1, '\0'), 400},
        {auth + " {}", 400},
        {auth + " \r\n", 200},
    };
    for (const Case& c : bodies) {
        const int fd = Open(server.Port());
        ASSERT_TRUE(SendAll(fd, Post(c.body)));
        const std::string answer = ReadAnswer(fd);
        EXPECT_EQ(StatusOf(answer), c.status) << answer;
        if (c.status == 400) {
            EXPECT_EQ(BodyOf(answer)["error"]["code"], "BAD_JSON");
        }
        close(fd);
    }

    Player ann(server.Port());
    ann.Authenticate("hostile-device-names");
    const std::vector<std::pair<std::string, bool>> names = {
        {"Ann\u202Eevil", false},          // right-to-left override
        {"\u2066Ann\u2069", false},        // isolates
        {"Ann\u2067", false},
        {"Ann\u2068x", false},
        {"Ann\u200Fx", false},             // right-to-left mark
        {"Ann\u2028Bob", false},           // line separator
        {"Ann\u2029Bob", false},           // paragraph separator
        {"\u200B", false},                 // only a zero-width space
        {"\u200D\u200B\uFEFF", false},     // only zero-width joiner, space and byte order mark
        {"Ann", true},
        {"Ann\u200DLee", true},            // a joiner inside a visible name
        {"\u05E9\u05E8\u05D4", true},      // right-to-left letters themselves are fine
    };
    for (const auto& [name, accepted] : names) {
        auto res = ann.Call({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", name}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, accepted ? 200 : 400) << name;
        if (!accepted) {
            EXPECT_EQ(json::parse(res->body)["error"]["code"], "INVALID_NAME") << name;
        }
    }
}

TEST_F(ServerUnderHostileLoad, AnIdleSessionExpiresAndTheDeviceAuthenticatesAgain) {
    ServerProcess server(Database(), {"--session-idle", "1500ms"});
    Player ann(server.Port()), bob(server.Port());
    ann.Authenticate("hostile-device-ann");
    bob.Authenticate("hostile-device-bob");
    ASSERT_EQ(ann.Call(Dist(5))->status, 200);
    // Bob keeps using his session, Ann leaves hers idle.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(bob.Call(kTop)->status, 200) << "a session in use stays";
    }
    auto stale = ann.Call(Dist(6));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 401);
    EXPECT_EQ(json::parse(stale->body)["error"]["code"], "NOT_AUTHENTICATED");
    const auto first = json::parse(ann.Call(kTop)->body);
    EXPECT_TRUE(first.contains("error"));
    ann.Authenticate("hostile-device-ann");
    EXPECT_EQ(ann.Call(Dist(6))->status, 200);
    EXPECT_EQ(json::parse(ann.Call(kTop)->body)["data"][0]["DIST"], 6);
}

TEST_F(ServerUnderHostileLoad, HealthSaysDegradedWhileTheDiskRefusesWritesAndReadsGoOn) {
    ServerProcess server(Database(), {}, "127.0.0.1:0", 256 * 1024);
    Player ann(server.Port());
    ann.Authenticate("hostile-device-disk");
    auto health = ann.http.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body)["status"], "ok");

    std::int64_t acknowledged = 0;
    bool refused = false;
    for (std::int64_t value = 1; value <= 5000 && !refused; ++value) {
        auto res = ann.Call(Dist(value));
        ASSERT_TRUE(res);
        if (res->status == 200) {
            acknowledged = value;
        } else {
            // A full disk passes: "try again later", not "failed".
            EXPECT_EQ(res->status, 503);
            EXPECT_EQ(json::parse(res->body)["error"]["code"], "UNAVAILABLE");
            EXPECT_GE(std::stoi(res->get_header_value("Retry-After")), 1);
            refused = true;
        }
    }
    ASSERT_TRUE(refused) << "the file size limit never bit";
    health = ann.http.Get("/v1/health");
    ASSERT_TRUE(health);
    const json h = json::parse(health->body);
    EXPECT_EQ(h["status"], "degraded") << h.dump();
    EXPECT_EQ(h["storage"]["writes"], "failing");
    // Reads are answered from memory, with exactly what was acknowledged.
    auto top = ann.Call(kTop);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    EXPECT_EQ(json::parse(top->body)["data"][0]["DIST"], acknowledged);
    EXPECT_EQ(server.Terminate(), 0);
    EXPECT_NE(server.Log().find("request failed"), std::string::npos) << server.Log();
}

TEST_F(ServerUnderHostileLoad, BudgetsCountTheRightCaller) {
    ServerProcess server(Database(), {"--address-limit", "5", "--token-limit", "1000", "--auth-limit", "100",
                                      "--trusted-proxy", "127.0.0.0/8", "--trusted-proxy", "10.0.0.0/8"});
    Player ann(server.Port());
    const std::map<std::string, std::string> viaOne{{"X-Forwarded-For", "198.51.100.7, 10.9.9.9"}};
    // Garbage does not spend the address's budget.
    for (int i = 0; i < 20; ++i) {
        auto res = ann.http.Post("/v1/request", "{\"@class\":", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    Player anonymous(server.Port());
    EXPECT_EQ(anonymous.Call(kTop)->status, 401);
    auto auth = ann.Call({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "hostile-device-budget"}}, viaOne);
    ASSERT_EQ(auth->status, 200) << auth->body;
    ann.token = json::parse(auth->body)["authToken"];
    // With a session, the token's budget counts, not the address's.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ann.Call(kTop, viaOne)->status, 200) << i;

    // Without one, the forwarded address is the caller (the first from the right that is
    // not a proxy of ours): one client spends its own budget ...
    int refusedAt = 0;
    for (int i = 1; i <= 10 && refusedAt == 0; ++i) {
        if (anonymous.Call(kTop, viaOne)->status == 429) refusedAt = i;
    }
    EXPECT_EQ(refusedAt, 5);  // one was spent by the authentication
    // ... and another client behind the same proxy still has its own.
    auto other = anonymous.Call(kTop, {{"X-Forwarded-For", "203.0.113.9"}});
    EXPECT_EQ(other->status, 401);
}

// Every hostile case is a row: the server's options (and a file size limit, as a full disk
// would set), the request's bytes (written in as many writes as there are pieces, each
// on its own), how often it is sent (each time on a new connection), and what the last
// answer must be; the answers before the last must all be `before`. In the bytes, {n} is
// the count of the sending (from 1) and {token} a live session of a player with a value.
TEST_F(ServerUnderHostileLoad, EachHostileRequestGetsTheAnswerOfItsRow) {
    struct Row {
        std::string what;
        std::vector<std::string> options;
        rlim_t fileSizeLimit;
        std::vector<std::string> pieces;
        int times;
        int before;
        int status;
        std::string code;  // of the last answer; empty: no error
        bool retryAfter;
    };
    const std::string top = R"({"@class":".LeaderboardDataRequest","leaderboardShortCode":"LDR_END_DIST"})";
    auto post = [](const std::string& body, const std::string& headers) { return Post(body, headers); };
    // Header lines of about `bytes` in all, short ones (which the parser's own limit let
    // through up to 12 KiB when they came at once).
    auto lines = [](std::size_t bytes) {
        std::string out;
        while (out.size() + 100 <= bytes) out += "X-Line: " + std::string(90, 'l') + "\r\n";
        return out + "X-End: " + std::string(bytes - out.size() - 9, 'e') + "\r\n";
    };
    // A health request whose header is `bytes` long in all.
    auto headerOf = [&](std::size_t bytes) {
        const std::string head = "GET /v1/health HTTP/1.1\r\nHost: x\r\n";
        return head + lines(bytes - head.size() - 2) + "\r\n";
    };
    const std::vector<std::string> viaProxy = {"--trusted-proxy", "127.0.0.0/8", "--auth-limit", "20"};
    const std::string auth = R"({"@class":".DeviceAuthenticationRequest","deviceId":"hostile-device-row-{n}"})";
    const std::vector<Row> rows = {
        // Behind a proxy that appends its own line, the client's own line must not decide.
        {"X-Forwarded-For on two lines: authentications over the address's budget", viaProxy, 0,
         {post(auth, "X-Forwarded-For: 203.0.113.{n}\r\nX-Forwarded-For: 198.51.100.7\r\n")}, 21, 200, 429,
         "RATE_LIMITED", true},
        {"X-Forwarded-For on one line: the same", viaProxy, 0,
         {post(auth, "X-Forwarded-For: 203.0.113.{n}, 198.51.100.7\r\n")}, 21, 200, 429, "RATE_LIMITED", true},
        {"a header of 12,280 bytes in one write", {}, 0, {headerOf(12280)}, 1, 0, 431, "HEADER_TOO_LARGE", false},
        {"a header of 9 KiB in two writes", {}, 0, {headerOf(9216).substr(0, 5000), headerOf(9216).substr(5000)}, 1, 0,
         431, "HEADER_TOO_LARGE", false},
        {"a header of 9 KiB with its body in one write", {}, 0, {post(top, lines(9216))}, 1, 0, 431, "HEADER_TOO_LARGE",
         false},
        {"a header of 8.2 KiB in one write", {}, 0, {headerOf(8400)}, 1, 0, 431, "HEADER_TOO_LARGE", false},
        {"a header just inside 8 KiB", {}, 0, {headerOf(8000)}, 1, 0, 200, "", false},
        {"\"@class\" twice", {}, 0,
         {post(R"({"@class":".LeaderboardDataRequest","@class":".DeviceAuthenticationRequest","deviceId":"hostile-dup-0001"})", "")},
         1, 0, 400, "BAD_JSON", false},
        {"a member twice", {}, 0,
         {post(R"({"@class":".DeviceAuthenticationRequest","deviceId":"hostile-dup-0001","deviceId":"hostile-dup-0002"})", "")},
         1, 0, 400, "BAD_JSON", false},
        {"a member twice in an inner object", {}, 0,
         {post(R"({"@class":".DeviceAuthenticationRequest","deviceId":"hostile-dup-0003","x":{"a":1,"a":2}})", "")}, 1, 0,
         400, "BAD_JSON", false},
        {"\"bearer\" in lower case", {}, 0, {post(top, "Authorization: bearer {token}\r\n")}, 1, 0, 200, "", false},
        {"\"BEARER\" in upper case", {}, 0, {post(top, "Authorization: BEARER {token}\r\n")}, 1, 0, 200, "", false},
        {"health beyond the address's budget", {"--address-limit", "5"}, 0,
         {"GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"}, 6, 200, 429, "RATE_LIMITED", true},
        {"unknown paths beyond the address's budget", {"--address-limit", "5"}, 0,
         {"GET /v1/nothing-{n} HTTP/1.1\r\nHost: x\r\n\r\n"}, 6, 404, 429, "RATE_LIMITED", true},
        // A disk that takes no more bytes at all, from the start.
        {"a post on a full disk", {}, 1, {post(R"({"@class":".LogEventRequest","eventKey":"POST_END_DIST","DIST":99})",
                                                "Authorization: Bearer {token}\r\n")},
         1, 0, 503, "UNAVAILABLE", true},
        {"a read from a server that started on a full disk", {}, 1, {post(top, "Authorization: Bearer {token}\r\n")}, 1,
         0, 200, "", false},
    };

    // The file every row's server starts on: one player with a value and a live session.
    std::string token;
    {
        ServerProcess made(Database());
        Player ann(made.Port());
        ann.Authenticate("hostile-device-table");
        token = ann.token;
        ASSERT_EQ(ann.Call(Dist(7))->status, 200);
        ASSERT_EQ(made.Terminate(), 0);
    }
    auto fill = [&](std::string text, int n) {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{n}", std::to_string(n)}, {"{token}", token}}) {
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
                text.replace(at, mark.size(), value);
            }
        }
        // A body changed by the marks keeps its length right.
        const auto length = text.find("Content-Length: ");
        const auto body = text.find("\r\n\r\n");
        if (length != std::string::npos && body != std::string::npos) {
            const auto eol = text.find("\r\n", length);
            text.replace(length + 16, eol - length - 16, std::to_string(text.size() - body - 4));
        }
        return text;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.what);
        const std::string file = (folder / ("row-" + std::to_string(r) + ".db")).string();
        std::filesystem::copy_file(Database(), file);
        ServerProcess server(file, row.options, "127.0.0.1:0", row.fileSizeLimit);
        std::string answer;
        for (int n = 1; n <= row.times; ++n) {
            const int fd = Open(server.Port());
            ASSERT_GE(fd, 0);
            for (const std::string& piece : row.pieces) {
                SendAll(fd, fill(piece, n));
                if (row.pieces.size() > 1) std::this_thread::sleep_for(50ms);
            }
            answer = ReadAnswer(fd);
            close(fd);
            if (n < row.times) {
                ASSERT_EQ(StatusOf(answer), row.before) << n << ": " << answer;
            }
        }
        EXPECT_EQ(StatusOf(answer), row.status) << answer.substr(0, 300);
        const json body = BodyOf(answer);
        const std::string code =
            body.is_object() && body.contains("error") ? body["error"].value("code", "(none)") : std::string();
        EXPECT_EQ(code, row.code) << body.dump();
        if (row.retryAfter) {
            EXPECT_GE(std::atoi(HeaderOf(answer, "Retry-After").c_str()), 1) << answer.substr(0, 300);
        }
        if (row.status == 200 && row.pieces[0].find("LDR_END_DIST") != std::string::npos) {
            const json data = body.is_object() ? body.value("data", json::array()) : json::array();
            EXPECT_TRUE(!data.empty() && data[0].value("DIST", -1) == 7) << body.dump();
        }
    }
}

}  // namespace
}  // namespace fb::service
