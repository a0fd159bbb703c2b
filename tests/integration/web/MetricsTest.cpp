// /metrics of the real server: a load of known requests and refusals moves every counter by
// exactly as much, the text parses as Prometheus text (checked here by a small parser of
// the format), and the metrics are only on their own listener. The access log of the same
// server: one JSON object a line, the client as the proxy names it, no token anywhere,
// refusals held to a rate with what was left out counted.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/integration/service/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Series = std::map<std::string, double>;  // "name{labels}" -> value

// The text format 0.0.4, strictly: HELP and TYPE once per family before its samples, the
// samples of a family together, names and labels well formed, values numbers; histogram
// buckets rising and cumulative, their +Inf bucket the count. Fails the test on any fault.
void ParsePrometheus(const std::string& text, Series& series) {
    // The patterns are static so that they are compiled once, not on every scrape.
    static const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+)");
    static const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    // Groups: 1 the name, 3 the labels without their braces, 4 the value. The value has to reach
    // the end of the line, so a timestamp after it is refused.
    static const std::regex sample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+))");
    // Takes one label and the comma after it, or the end of the text. Within the quotes a
    // backslash may only stand before a backslash, a quote or an n.
    static const std::regex label(R"(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\[\\"n])*)\"(,|$))");
    // Family name to declared type; a name found here also means that its TYPE line has been seen.
    std::map<std::string, std::string> types;
    std::set<std::string> closed;  // families whose samples are behind us
    std::string current;
    // Histograms: "name{labels without le}" -> (le, count) in order.
    std::map<std::string, std::vector<std::pair<double, double>>> buckets;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
        std::smatch m;
        if (line.rfind("# HELP ", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, m, help));
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            // Fatal, since the groups are used right below. An ASSERT returns from this function
            // only: the caller goes on with the series read so far, and the test is marked as
            // failed.
            ASSERT_TRUE(std::regex_match(line, m, type)) << "";
            EXPECT_EQ(types.count(m[1]), 0u) << "a family declared twice";
            types[m[1]] = m[2];
            // A new TYPE line ends the family before it. After "TYPE a", "TYPE b", a sample of a
            // is a fault, because a is now closed and b is current.
            if (!current.empty()) closed.insert(current);
            current = m[1];
            continue;
        }
        // Stricter than the format needs: empty lines and comments other than HELP and TYPE count
        // as faults here.
        EXPECT_TRUE(!line.empty() && line[0] != '#');
        ASSERT_TRUE(std::regex_match(line, m, sample));
        const std::string name = m[1], labels = m[3], valueText = m[4];
        std::string family = name;
        // A histogram's samples carry a suffix that its TYPE line does not: h_bucket belongs to h.
        // The suffix is cut only while the name is not itself declared, so a family that is really
        // called something_count keeps its name.
        for (const char* suffix : {"_bucket", "_sum", "_count"}) {
            const std::string s(suffix);
            if (!types.count(family) && name.size() > s.size() && name.ends_with(s)) family = name.substr(0, name.size() - s.size());
        }
        ASSERT_EQ(types.count(family), 1u) << "a sample before its TYPE";
        EXPECT_EQ(family, current) << "a family's samples apart";
        EXPECT_EQ(closed.count(family), 0u);
        std::string rest = labels, le, others;
        while (!rest.empty()) {
            std::smatch l;
            // match_continuous ties the match to the start of what is left; without it the search
            // would skip over rubbish between labels. An unquoted k=v matches nothing and ends the
            // parse.
            ASSERT_TRUE(std::regex_search(rest, l, label, std::regex_constants::match_continuous)) << rest;
            if (l[1] == "le") le = l[2];
            else others += l[0].str();
            // Each round takes at least one label off the front, so the loop ends.
            rest = l.suffix();
        }
        double value = 0;
        // The three special values are matched by their exact spelling; everything else has to be
        // a number.
        if (valueText == "+Inf") value = INFINITY;
        else if (valueText == "-Inf") value = -INFINITY;
        else if (valueText == "NaN") value = NAN;
        else {
            std::size_t used = 0;
            value = std::stod(valueText, &used);
            // stod stops at the first character it cannot use: for "1x" it reads 1 and uses one of
            // two characters, which is refused here.
            EXPECT_EQ(used, valueText.size());
        }
        // The line without its value, labels in the order and escaping of the text. Tests look
        // series up by exactly this string.
        const std::string key = name + (labels.empty() ? "" : "{" + labels + "}");
        EXPECT_EQ(series.count(key), 0u) << "a series twice";
        series[key] = value;
        if (types[family] == "histogram" && name.ends_with("_bucket")) {
            EXPECT_FALSE(le.empty()) << "a bucket without le";
            // Buckets are grouped by their labels without le. When le comes last, `others` keeps
            // the comma before it, as in h{kind="post",}; that comma is cut off again below.
            buckets[family + "{" + others + "}"].emplace_back(le == "+Inf" ? INFINITY : std::stod(le), value);
        }
        if (types[family] == "counter") {
            EXPECT_GE(value, 0);
        }
    }
    // The checks across lines need all the buckets of a group, so they wait until the whole text
    // is read.
    for (const auto& [group, list] : buckets) {
        SCOPED_TRACE(group);
        // Bounds have to rise strictly, but counts may stay level: a bucket that adds no
        // observation repeats the count of the one before.
        for (std::size_t i = 1; i < list.size(); ++i) {
            EXPECT_LT(list[i - 1].first, list[i].first);
            EXPECT_LE(list[i - 1].second, list[i].second);
        }
        ASSERT_FALSE(list.empty());
        EXPECT_TRUE(std::isinf(list.back().first)) << "no +Inf bucket";
        // Builds the key of the matching count series from the group's: h{kind="post",} becomes
        // h_count{kind="post"}, and h{} becomes h_count with no braces at all.
        std::string count = group.substr(0, group.find('{')) + "_count";
        std::string labels = group.substr(group.find('{') + 1);
        labels.pop_back();
        if (!labels.empty() && labels.back() == ',') labels.pop_back();
        count += labels.empty() ? "" : "{" + labels + "}";
        EXPECT_EQ(series[count], list.back().second) << count;
    }
}

// The parser above finds the faults it is there for.
TEST(PrometheusText, TheParserRefusesWhatTheFormatDoesNot) {
    // The good text is parsed without interception, so any fault found in it fails the test
    // directly. Its label holds an escaped quote, which the key keeps as written, backslash
    // included.
    Series s;
    const std::string good = "# HELP a_total A.\n# TYPE a_total counter\na_total{k=\"v\\\"\"} 3\n";
    ParsePrometheus(good, s);
    EXPECT_EQ(s.at("a_total{k=\"v\\\"\"}"), 3);
    for (const char* bad : {
             "a_total 1\n",                                                       // no TYPE
             "# TYPE a counter\na{k=v} 1\n",                                                 // label unquoted
             "# TYPE a counter\na 1x\n",                                                     // not a number
             "# TYPE a counter\n# TYPE b gauge\nb 1\na 1\n",                               // a family apart
             "# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\nh_count 1\n",  // not cumulative
             "# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_count 1\n",                       // no +Inf
         }) {
        ::testing::TestPartResultArray found;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
            // While the reporter lives, failures are collected in `found` and do not fail the
            // test. The block has to end before the check below, or that check's own failure would
            // be swallowed too. A fresh Series keeps h_count from one text from counting as a
            // repeat in the next.
            Series ignored;
            ParsePrometheus(bad, ignored);
        }
        EXPECT_GT(found.size(), 0) << "not refused:\n" << bad;
    }
}

// Start has to come first in each test: it makes the server and finds the metrics port that the
// other helpers use.
class ServerMetricsAndLog : public ::testing::Test {
protected:
    void Start(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--metrics-listen", "127.0.0.1:0", "--access-log", accessLog, "--trusted-proxy",
                                         "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<fb::service::ServerProcess>(folder / "service.db", args);
        const auto at = server->Log().find("metrics on 127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << server->Log();
        // 21 is the length of the text searched for above, port excluded; stoi stops at the first
        // character after the digits.
        metricsPort = std::stoi(server->Log().substr(at + 21));
    }
    // Every scrape is also a check of the format, as the whole text goes through the strict
    // parser. A scrape is itself a request that the server counts, under kind "metrics".
    Series Scrape() {
        httplib::Client http("127.0.0.1", metricsPort);
        auto res = http.Get("/metrics");
        EXPECT_TRUE(res);
        // ASSERT cannot be used in a function that returns a value, so a missing answer is noted
        // above and gives an empty map here.
        if (!res) return {};
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        Series series;
        ParsePrometheus(res->body, series);
        return series;
    }
    // A client as the proxy in front names it.
    httplib::Headers From(const std::string& address, const std::string& token = {}) {
        // A different address for each group of requests gives each its own budget, so one test
        // process can stand for many clients.
        httplib::Headers h{{"X-Forwarded-For", address}};
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return h;
    }
    std::unique_ptr<httplib::Client> Http() {
        auto http = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        // A server that never answers fails the request after ten seconds instead of hanging the
        // test.
        http->set_read_timeout(10, 0);
        return http;
    }
    // A bare connection with nothing sent, for what an HTTP client cannot do: stop half way
    // through a header or just hold a connection open. The caller has to close it.
    int RawConnection() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    }
    // Whether the server closed `fd` (within `limit`) without a byte of answer.
    static bool ClosedSilently(int fd, std::chrono::milliseconds limit) {
        pollfd p{fd, POLLIN, 0};
        // Zero is the time running out and a negative result an error; neither shows that the
        // server closed.
        if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
        char c;
        // 0 is an orderly close and -1 a reset, and both count as closed. A positive result means
        // that the server sent a byte.
        return recv(fd, &c, 1, 0) <= 0;
    }

    // Declared before the server, so destroyed after it: the server object goes before the folder
    // that holds its database. The log's path below is also built from it.
    TempDir folder;
    std::string accessLog = folder / "access.log";
    std::unique_ptr<fb::service::ServerProcess> server;
    int metricsPort = 0;
};

// Scrapes before and after a fixed set of requests and compares the differences, so whatever the
// counters held at the start does not matter. A request added here has to be added to the table
// below as well.
TEST_F(ServerMetricsAndLog, KnownRequestsAndRefusalsMoveEachCounterByExactlyThatMuch) {
    // Limits low enough for the test to pass each of them on purpose with few requests and little
    // waiting.
    Start({"--address-limit", "20", "--connections-per-address", "4", "--header-timeout", "300ms"});
    const Series before = Scrape();

    auto http = Http();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(http->Get("/v1/health", From("198.51.100.1"))->status, 200);
    EXPECT_EQ(http->Get("/", From("198.51.100.2"))->status, 200);
    EXPECT_EQ(http->Get("/boards/distance", From("198.51.100.2"))->status, 200);
    EXPECT_EQ(http->Get("/boards/smash?page=abc", From("198.51.100.2"))->status, 400);
    EXPECT_EQ(http->Get("/boards/distance?page=99", From("198.51.100.2"))->status, 404);
    EXPECT_EQ(http->Get("/boards/distance?name=nobody", From("198.51.100.2"))->status, 200);
    auto css = http->Get("/static/board.css", From("198.51.100.3"));
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(http->Get("/flags/de.png", From("198.51.100.3"))->status, 200);
    httplib::Headers again = From("198.51.100.3");
    again.emplace("If-None-Match", css->get_header_value("ETag"));
    // Sends back the tag of the first answer, so the file is confirmed with 304 and counted apart
    // from the two static files sent with 200.
    EXPECT_EQ(http->Get("/static/board.css", again)->status, 304);
    EXPECT_EQ(http->Get("/nothing", From("198.51.100.4"))->status, 404);
    EXPECT_EQ(http->Get("/metrics", From("198.51.100.4"))->status, 404) << "metrics on the public listener";

    // Gives the status and the parsed body, or 0 and a null value if no answer came, so the
    // comparison fails without a null result being used.
    auto call = [&](const json& request, const std::string& token = {}) {
        auto res = http->Post("/v1/request", From("198.51.100.5", token), request.dump(), "application/json");
        return res ? std::make_pair(res->status, json::parse(res->body)) : std::make_pair(0, json());
    };
    const auto auth = call({{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", "metrics-device-1"}});
    ASSERT_EQ(auth.first, 200);
    const std::string token = auth.second["authToken"];
    EXPECT_EQ(call({{"@class", ".ChangeUserDetailsRequest"}, {"displayName", "Mia"}}, token).first, 200);
    // In rising order, so that the second also beats the best so far. The four store commits
    // expected below rest on both posts being changes.
    for (int v : {10, 20}) EXPECT_EQ(call({{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", v}}, token).first, 200);
    EXPECT_EQ(call({{"@class", ".LeaderboardDataRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}}, token).first, 200);
    EXPECT_EQ(call({{"@class", ".AroundMeLeaderboardRequest"}, {"leaderboardShortCode", "LDR_END_DIST"}}, token).first, 200);
    EXPECT_EQ(http->Post("/v1/request", From("198.51.100.5"), "{\"@class\":", "application/json")->status, 400);

    // Over an address's budget: 20 answered, 5 refused.
    for (int i = 0; i < 25; ++i) http->Get("/v1/health", From("198.51.100.9"));
    // Too large, however sent.
    httplib::Headers big = From("198.51.100.6");
    big.emplace("X-Pad", std::string(9000, 'a'));
    // Counted under kind "unreadable" and not "health", although the path is a known one; the
    // table below checks both.
    EXPECT_EQ(Http()->Get("/v1/health", big)->status, 431);
    EXPECT_EQ(Http()->Post("/v1/request", From("198.51.100.6"), std::string(17000, ' '), "application/json")->status, 413);
    // Lets go of any connection this client might still hold, as connections are counted next.
    http.reset();

    // Too slow: half a header, then nothing.
    const int slow = RawConnection();
    // The request line alone is 16 bytes. The empty line that ends a header never comes, so the
    // 300 ms header timeout has to close the connection; 5 s leaves room for a slow machine.
    ASSERT_GT(send(slow, "GET / HTTP/1.1\r\n", 16, 0), 0);
    EXPECT_TRUE(ClosedSilently(slow, 5s));
    close(slow);
    // Over the cap of connections from one address: 4 held, 2 more closed at once.
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(RawConnection());
    bool allOpen = false;
    // connect can succeed before the server has taken the connection up, so the gauge is polled
    // until it shows all four, for about two seconds at least. Only then are two more sure to be
    // over the cap.
    for (int i = 0; i < 200 && !allOpen; ++i) {
        allOpen = Scrape()["flingball_open_connections"] == 4;
        if (!allOpen) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(allOpen);
    for (int i = 0; i < 2; ++i) {
        const int refused = RawConnection();
        EXPECT_TRUE(ClosedSilently(refused, 5s));
        close(refused);
    }
    for (int fd : held) close(fd);

    const Series after = Scrape();
    // The change of a series, taking one missing from the first scrape as 0. One missing from the
    // second gives -1, which matches no expected count.
    auto moved = [&](const std::string& s) { return after.count(s) ? after.at(s) - (before.count(s) ? before.at(s) : 0) : -1; };
    // Sums are written by where they come from: 3 health requests plus the 20 answered in the
    // flood. Durations are kept for refusals too, hence 3 + 20 + 5 for health, and 4 for pages:
    // two with 200, one with 400, one with 404.
    const std::map<std::string, double> expected = {
        {R"(flingball_requests_total{kind="health",code="200"})", 3 + 20},
        {R"(flingball_requests_total{kind="health",code="429"})", 5},
        {R"(flingball_requests_total{kind="health",code="431"})", 0},
        {R"(flingball_requests_total{kind="unreadable",code="431"})", 1},
        {R"(flingball_requests_total{kind="unreadable",code="413"})", 1},
        {R"(flingball_requests_total{kind="page",code="200"})", 2},
        {R"(flingball_requests_total{kind="page",code="400"})", 1},
        {R"(flingball_requests_total{kind="page",code="404"})", 1},
        {R"(flingball_requests_total{kind="search",code="200"})", 1},
        {R"(flingball_requests_total{kind="static",code="200"})", 2},
        {R"(flingball_requests_total{kind="static",code="304"})", 1},
        {R"(flingball_requests_total{kind="not_found",code="404"})", 2},
        {R"(flingball_requests_total{kind="auth",code="200"})", 1},
        {R"(flingball_requests_total{kind="rename",code="200"})", 1},
        {R"(flingball_requests_total{kind="post",code="200"})", 2},
        {R"(flingball_requests_total{kind="leaderboard",code="200"})", 1},
        {R"(flingball_requests_total{kind="around_me",code="200"})", 1},
        {R"(flingball_requests_total{kind="invalid",code="400"})", 1},
        // The scrapes while the connections were held count too: at least one.
        {R"(flingball_request_duration_seconds_count{kind="post"})", 2},
        {R"(flingball_request_duration_seconds_count{kind="health"})", 3 + 20 + 5},
        {R"(flingball_request_duration_seconds_count{kind="page"})", 4},
        {R"(flingball_refusals_total{reason="RATE_LIMITED"})", 5},
        {R"(flingball_refusals_total{reason="HEADER_TOO_LARGE"})", 1},
        {R"(flingball_refusals_total{reason="TOO_LARGE"})", 1},
        {R"(flingball_refusals_total{reason="TOO_SLOW"})", 1},
        {R"(flingball_refusals_total{reason="TOO_MANY_CONNECTIONS"})", 2},
        {R"(flingball_refusals_total{reason="NOT_FOUND"})", 2},
        {R"(flingball_refusals_total{reason="BAD_JSON"})", 1},
        // Four changes (a new player, a name, two raises), each committed on its own.
        {R"(flingball_store_group_size_sum)", 4},
        {R"(flingball_store_commits_total)", 4},
        {R"(flingball_store_group_size_count)", 4},
        {R"(flingball_store_write_errors_total)", 0},
        {R"(flingball_store_failed_commits_total)", 0},
        {R"(flingball_players)", 1},
        {R"(flingball_rank_index_entries{board="LDR_END_DIST"})", 1},
        {R"(flingball_rank_index_entries{board="LDR_BAT_SMASH"})", 0},
    };
    for (const auto& [s, n] : expected) {
        if (n == 0 && !after.count(s)) continue;  // a series never moved need not be written
        EXPECT_EQ(moved(s), n) << s;
    }
    // Only a lower bound, because the polling loop above scrapes as often as it needs to.
    EXPECT_GE(moved(R"(flingball_requests_total{kind="metrics",code="200"})"), 2);
    EXPECT_EQ(after.at(R"(flingball_store_writes_ok{store="sqlite"})"), 1);
    EXPECT_EQ(after.count("flingball_stream_behind_seconds"), 0u) << "no stream to follow in the embedded mode";
    EXPECT_GT(after.at("process_resident_memory_bytes"), 1e6);
    // Each post's time is in the histogram's sum.
    EXPECT_GT(moved(R"(flingball_request_duration_seconds_sum{kind="post"})"), 0);
}

// Makes three requests that succeed from one address and a flood of refusals from another, stops
// the server, then accounts for every request from the lines of the log.
TEST_F(ServerMetricsAndLog, TheAccessLogHasOneJsonLineARequestNoSecretAndRefusalsHeldToARate) {
    // Without this the flood from one address would run into the request budget; here the log's
    // own rate is to be tested.
    Start({"--no-limits"});
    auto http = Http();
    const std::string device = "access-log-device-7";
    auto auth = http->Post("/v1/request", From("203.0.113.7"),
                           json{{"@class", ".DeviceAuthenticationRequest"}, {"deviceId", device}}.dump(), "application/json");
    ASSERT_TRUE(auth);
    const std::string token = json::parse(auth->body)["authToken"];
    EXPECT_EQ(http->Post("/v1/request", From("203.0.113.7", token),
                         json{{"@class", ".LogEventRequest"}, {"eventKey", "POST_END_DIST"}, {"DIST", 5}}.dump(),
                         "application/json")->status, 200);
    EXPECT_EQ(http->Get("/boards/distance?name=secret-looking-name", From("203.0.113.7"))->status, 200);
    // A flood of refusals, as fast as one connection sends them.
    constexpr int kFlood = 400;
    const auto floodStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) http->Get("/nothing-" + std::to_string(i), From("203.0.113.8"));
    // Measured because the number of lines the log may write grows with the time the flood took.
    const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    http.reset();
    // The log is read only after the server has ended, so that nothing is still to be written when
    // the counts are added up.
    EXPECT_EQ(server->Terminate(), 0);

    const std::string text = TempDir::Read(accessLog);
    // The raw text is searched, not the parsed fields, so a secret is found in whatever field it
    // might stand.
    EXPECT_EQ(text.find(token), std::string::npos) << "a token in the access log";
    EXPECT_EQ(text.find(device), std::string::npos) << "a device id in the access log";
    EXPECT_EQ(text.find("secret-looking-name"), std::string::npos) << "what was asked in the access log";
    std::istringstream lines(text);
    std::string line;
    int refusalLines = 0, suppressed = 0, answered = 0;
    std::map<std::string, int> kinds;
    static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        // Parsing with exceptions off gives a discarded value for a broken line; that is no
        // object, so the next check fails with the line shown.
        const json entry = json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object());
        ASSERT_TRUE(entry.contains("time") && std::regex_match(entry["time"].get<std::string>(), time));
        // Such a line stands for many refusals that got no line of their own. It is added up and
        // left out of the checks for single requests.
        if (entry.contains("suppressed")) {
            suppressed += entry["suppressed"].get<int>();
            continue;
        }
        ASSERT_TRUE(entry["client"].is_string() && entry["kind"].is_string() && entry["code"].is_number_integer() &&
                    entry["ms"].is_number());
        EXPECT_GE(entry["ms"].get<double>(), 0);
        ++kinds[entry["kind"]];
        if (entry["code"].get<int>() >= 400) {
            ++refusalLines;
            // The two addresses keep the groups apart: a refusal from the first client or a
            // success in the flood would show up here or in the branch below.
            EXPECT_EQ(entry["client"], "203.0.113.8");
        } else {
            ++answered;
            EXPECT_EQ(entry["client"], "203.0.113.7") << "the client as the trusted proxy names it";
        }
    }
    // The sign-in, the post and the search.
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(kinds["auth"], 1);
    EXPECT_EQ(kinds["post"], 1);
    EXPECT_EQ(kinds["search"], 1);
    // A burst of 100 and 20 a second after it; the rest counted, not lost.
    EXPECT_LE(refusalLines, 100 + static_cast<int>(20 * floodSeconds) + 1);
    EXPECT_GE(refusalLines, 100);
    // Each refusal has to be either written or counted as left out: 110 lines would need 290
    // suppressed to make 400.
    EXPECT_EQ(refusalLines + suppressed, kFlood);
}

}  // namespace
}  // namespace fbtest
