// The metrics' text and the access log, without a server: answers counted by kind and
// status into cumulative latency buckets, label values escaped, collectors' families
// added; access lines as JSON, refusals held to their rate with the rest counted, the
// file opened again after it was moved away.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/AccessLog.h"
#include "server/ServerMetrics.h"
#include "tests/support/TempDir.h"

namespace fb::service {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

TEST(ServerMetricsTest, CountsAnswersIntoCumulativeBucketsAndEscapesLabels) {
    ServerMetrics metrics;
    metrics.Answered(RequestKind::Post, 200, 50us);
    metrics.Answered(RequestKind::Post, 200, 3ms);
    metrics.Answered(RequestKind::Post, 503, 20s);  // beyond the last bound
    metrics.Answered(RequestKind::Page, 304, 1ms);
    metrics.Answered(RequestKind::Page, 418, 1ms);  // a status of no slot of its own
    metrics.Refused("RATE_LIMITED");
    metrics.Refused("RATE_LIMITED");
    metrics.Refused("odd \"reason\"\\\n");
    metrics.AddCollector([](MetricsText& m) {
        m.Family("flingball_test_gauge", "gauge", "A test.");
        m.Sample("flingball_test_gauge", {{"what", "a\"b"}}, 2.5);
    });
    EXPECT_EQ(metrics.Count(RequestKind::Post, 200), 2);
    EXPECT_EQ(metrics.Count(RequestKind::Page, 418), 1);
    const std::string text = metrics.Text();
    for (const char* line : {
             "flingball_requests_total{kind=\"post\",code=\"200\"} 2\n",
             "flingball_requests_total{kind=\"post\",code=\"503\"} 1\n",
             "flingball_requests_total{kind=\"page\",code=\"304\"} 1\n",
             "flingball_requests_total{kind=\"page\",code=\"other\"} 1\n",
             "flingball_request_duration_seconds_bucket{kind=\"post\",le=\"0.0001\"} 1\n",
             "flingball_request_duration_seconds_bucket{kind=\"post\",le=\"0.0025\"} 1\n",
             "flingball_request_duration_seconds_bucket{kind=\"post\",le=\"0.005\"} 2\n",
             "flingball_request_duration_seconds_bucket{kind=\"post\",le=\"5\"} 2\n",
             "flingball_request_duration_seconds_bucket{kind=\"post\",le=\"+Inf\"} 3\n",
             "flingball_request_duration_seconds_count{kind=\"post\"} 3\n",
             "flingball_request_duration_seconds_sum{kind=\"post\"} 20.00305\n",
             "flingball_refusals_total{reason=\"RATE_LIMITED\"} 2\n",
             "flingball_refusals_total{reason=\"odd \\\"reason\\\"\\\\\\n\"} 1\n",
             "# TYPE flingball_test_gauge gauge\n",
             "flingball_test_gauge{what=\"a\\\"b\"} 2.5\n",
         }) {
        EXPECT_THAT(text, HasSubstr(line));
    }
    // Kinds and statuses never seen write no series.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("kind=\"auth\"")));
}

std::vector<nlohmann::json> Lines(const std::string& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(fbtest::TempDir::Read(file));
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(AccessLogTest, WritesOneJsonLineARequestAndHoldsRefusalsToTheirRate) {
    fbtest::TempDir folder;
    AccessLog::Options options;
    options.where = folder / "access.log";
    options.refusalsPerSecond = 0;  // only the burst
    options.refusalBurst = 3;
    options.flushEvery = std::chrono::hours(1);  // all written at the end, in order
    {
        AccessLog log(options);
        log.Answered("203.0.113.1", RequestKind::Page, 200, 1500us);
        for (int i = 0; i < 10; ++i) log.Answered("203.0.113.2", RequestKind::NotFound, 404, 10us);
        log.RefusedConnection("203.0.113.3", "TOO_MANY_CONNECTIONS");
        log.Answered("203.0.113.1", RequestKind::Static, 304, 20us);
        // "\"" and a control would break the line if not escaped.
        log.Answered("bad\"client\x01", RequestKind::Health, 200, 1us);
    }
    const auto lines = Lines(folder / "access.log");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0]["client"], "203.0.113.1");
    EXPECT_EQ(lines[0]["kind"], "page");
    EXPECT_EQ(lines[0]["code"], 200);
    EXPECT_DOUBLE_EQ(lines[0]["ms"].get<double>(), 1.5);
    EXPECT_TRUE(std::regex_match(lines[0]["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)]["code"], 404);
    EXPECT_EQ(lines[4]["kind"], "static");
    EXPECT_EQ(lines[5]["client"], "bad\"client\x01");
    // The seven refusals past the burst and the refused connection, said at the end.
    EXPECT_EQ(lines[6]["suppressed"], 8);
}

TEST(AccessLogTest, OpensItsFileAgainAfterItWasMovedAway) {
    fbtest::TempDir folder;
    AccessLog::Options options;
    options.where = folder / "access.log";
    options.flushEvery = 10ms;
    AccessLog log(options);
    log.Answered("198.51.100.1", RequestKind::Health, 200, 1us);
    log.Flush();
    std::filesystem::rename(folder / "access.log", folder / "access.log.1");
    log.Reopen();
    for (int i = 0; i < 200 && !std::filesystem::exists(folder / "access.log"); ++i) std::this_thread::sleep_for(5ms);
    log.Answered("198.51.100.2", RequestKind::Health, 200, 1us);
    log.Flush();
    ASSERT_EQ(Lines(folder / "access.log.1").size(), 1u);
    const auto now = Lines(folder / "access.log");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]["client"], "198.51.100.2");
    EXPECT_THROW(AccessLog({folder / "no/such/folder/access.log"}), std::runtime_error);
}

}  // namespace
}  // namespace fb::service
