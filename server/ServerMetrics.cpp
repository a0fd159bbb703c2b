/*
 * Counts requests and refusals as they happen and turns the counts into one Prometheus text on
 * demand. Answered adds to atomics and Refused to a map under a lock, both doing little more than
 * finding the slot. Text reads these, adds up the histogram buckets, then runs the collectors in
 * the order they were added, each appending to the same MetricsText; WatchStore registers one that
 * reads a ScoreStore. The list of collectors has no lock, so it must be complete before another
 * thread can call Text.
 */
#include "server/ServerMetrics.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "server/Boards.h"
#include "server/ScoreStore.h"

namespace fb::service {

namespace {

// Each counter stands alone and announces no other data, so atomicity is enough; a reader may see
// one counter ahead of another.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Label values as the text format wants them: backslash, quote and newline escaped.
void AppendLabelValue(std::string& out, std::string_view value) {
    for (char c : value) {
        // The backslash must be escaped as well, or a value ending in one would swallow the
        // closing quote.
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
}

// Shortest text that reads back as the same number; whole numbers without a point.
void AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    // The longest shortest-form double has 24 characters, so 32 are enough. to_chars picks the
    // shorter of plain and exponent form: 1000000 comes out as 1e+06, which reads back as the same
    // number.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// Bucket bounds as people write them: 0.0001, 2.5, 1024.
std::string BoundText(double bound) {
    char buffer[32];
    // The fixed form is asked for because the default would write 0.0001 as 1e-04. A bound needing
    // more than 32 characters would give an empty text.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, bound, std::chars_format::fixed);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Resident memory of this process, from /proc (0 where there is none).
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The first two fields are total and resident size in pages, hence the factor below: 2000
    // pages of 4096 bytes make 8192000 bytes.
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace

// The enumerator's value is the index, so the names must keep the order of RequestKind. A kind
// added without a name still compiles and gets an empty one.
std::string_view KindName(RequestKind kind) {
    static constexpr std::array<std::string_view, kRequestKinds> names{
        "auth",   "rename", "post", "leaderboard", "around_me", "challenge_event", "invalid",
        "health", "page",   "search", "static",    "metrics",   "not_found",       "unreadable"};
    return names[static_cast<std::size_t>(kind)];
}

// Goes before the family's samples, once per text. The help is written unescaped, so it must hold
// no newline or backslash.
void MetricsText::Family(std::string_view name, std::string_view type, std::string_view help) {
    text_.append("# HELP ").append(name).append(" ").append(help).append("\n");
    text_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// Without labels the braces are left out. Only label values are escaped; names are written as
// given. Name x with label le of 0.5 and value 3 gives x{le="0.5"} 3.
void MetricsText::Sample(std::string_view name, const std::vector<std::pair<std::string_view, std::string>>& labels,
                         double value) {
    text_.append(name);
    if (!labels.empty()) {
        text_ += '{';
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) text_ += ',';
            text_.append(labels[i].first).append("=\"");
            AppendLabelValue(text_, labels[i].second);
            text_ += '"';
        }
        text_ += '}';
    }
    text_ += ' ';
    AppendNumber(text_, value);
    text_ += '\n';
}

std::size_t ServerMetrics::StatusSlot(int status) {
    // The search stops before the last entry, so an unlisted status ends on it: 404 gives slot 5,
    // 418 gives slot 12. The index is thus in range for any int.
    const auto it = std::find(kStatuses.begin(), kStatuses.end() - 1, status);
    return static_cast<std::size_t>(it - kStatuses.begin());  // the last slot: any other status
}

void ServerMetrics::Answered(RequestKind kind, int status, std::chrono::nanoseconds took) {
    PerKind& k = kinds_[static_cast<std::size_t>(kind)];
    k.byStatus[StatusSlot(status)].fetch_add(1, kRelaxed);
    const double seconds = std::chrono::duration<double>(took).count();
    // Bounds are inclusive, as le requires: 3 ms and exactly 5 ms land in slot 5 (0.005), 7 s in
    // slot 15 behind the last bound. Only one slot is raised per answer; Text does the adding up.
    const auto bucket = std::lower_bound(kLatencyBounds.begin(), kLatencyBounds.end(), seconds) - kLatencyBounds.begin();
    k.buckets[static_cast<std::size_t>(bucket)].fetch_add(1, kRelaxed);
    // A negative duration adds nothing, since the sum of a histogram must not go down.
    k.nanoseconds.fetch_add(std::max<std::int64_t>(0, took.count()), kRelaxed);
}

void ServerMetrics::Refused(std::string_view reason) {
    std::lock_guard lock(refusalsMutex_);
    // The map's transparent comparison allows a search by string_view, so a string is built only
    // when a reason first appears. Entries are not removed, so reasons should come from a small
    // fixed set.
    auto it = refusals_.find(reason);
    if (it == refusals_.end()) it = refusals_.emplace(std::string(reason), 0).first;
    ++it->second;
}

std::int64_t ServerMetrics::Count(RequestKind kind, int status) const {
    return kinds_[static_cast<std::size_t>(kind)].byStatus[StatusSlot(status)].load(kRelaxed);
}

void ServerMetrics::AddCollector(std::function<void(MetricsText&)> collect) { collectors_.push_back(std::move(collect)); }

void ServerMetrics::WatchStore(const ScoreStore& store) {
    // The lambda holds only a reference, so the store must outlive the last call of Text. It reads
    // the store afresh each time, on the thread calling Text.
    AddCollector([&store](MetricsText& m) {
        const StoreActivity::Totals t = store.Activity().Read();
        m.Family("flingball_store_commits_total", "counter", "Transactions the store's writer committed.");
        m.Sample("flingball_store_commits_total", static_cast<double>(t.commits));
        m.Family("flingball_store_group_size", "histogram", "Changes committed together in one transaction.");
        std::int64_t below = 0;
        for (std::size_t i = 0; i < StoreActivity::kGroupBounds.size(); ++i) {
            // Prometheus buckets are cumulative, while groups holds each commit once: sizes 1, 1
            // and 3 give 2 for le 1, 2 for le 2 and 3 from le 4 on.
            below += t.groups[i];
            m.Sample("flingball_store_group_size_bucket", {{"le", BoundText(static_cast<double>(StoreActivity::kGroupBounds[i]))}},
                     static_cast<double>(below));
        }
        // Groups of more than 1024 changes show up in this bucket alone, as the loop stops before
        // their slot.
        m.Sample("flingball_store_group_size_bucket", {{"le", "+Inf"}}, static_cast<double>(t.commits));
        m.Sample("flingball_store_group_size_sum", static_cast<double>(t.committedChanges));
        m.Sample("flingball_store_group_size_count", static_cast<double>(t.commits));
        m.Family("flingball_store_failed_commits_total", "counter", "Transactions that failed as a whole.");
        m.Sample("flingball_store_failed_commits_total", static_cast<double>(t.failedCommits));
        m.Family("flingball_store_write_errors_total", "counter", "Changes answered with a storage error.");
        m.Sample("flingball_store_write_errors_total", static_cast<double>(t.failedChanges));

        const StoreHealth h = store.Health();
        m.Family("flingball_store_writes_ok", "gauge", "1 while the last commit succeeded, 0 while writes fail.");
        m.Sample("flingball_store_writes_ok", {{"store", h.kind}}, h.writesOk ? 1 : 0);
        m.Family("flingball_store_starting", "gauge", "1 while the store loads its boards and does not serve yet.");
        m.Sample("flingball_store_starting", h.starting ? 1 : 0);
        m.Family("flingball_players", "gauge", "Players the store knows.");
        m.Sample("flingball_players", static_cast<double>(h.players));
        m.Family("flingball_rank_index_entries", "gauge", "Players on each board's rank index in memory.");
        for (BoardId b = 0; b < kBoards.size(); ++b) {
            m.Sample("flingball_rank_index_entries", {{"board", std::string(kBoards[b].leaderboard)}},
                     static_cast<double>(store.BoardSize(b)));
        }
        // Without engines the heading is left out too, so no family stands without samples. Any
        // state other than "ok" reads as 0.
        if (!h.parts.empty()) m.Family("flingball_store_engine_up", "gauge", "1 while an engine behind the store answers.");
        for (const auto& [part, state] : h.parts) {
            m.Sample("flingball_store_engine_up", {{"engine", part}}, state == "ok" ? 1 : 0);
        }
        // Stores that follow no record leave this unset. Times are kept in milliseconds and shown
        // in seconds, so 250 becomes 0.25.
        if (h.freshness) {
            const StoreFreshness& f = *h.freshness;
            m.Family("flingball_stream_behind_seconds", "gauge",
                     "Since this node's memory last held the whole record.");
            m.Sample("flingball_stream_behind_seconds", f.behindMs / 1e3);
            m.Family("flingball_stream_caught_up", "gauge", "1 once this node has read the record up to its end.");
            m.Sample("flingball_stream_caught_up", f.caughtUp ? 1 : 0);
            m.Family("flingball_stream_watermark", "gauge", "The last change of the record this node has read.");
            m.Sample("flingball_stream_watermark", static_cast<double>(f.watermark));
            m.Family("flingball_stream_visible_seconds", "gauge",
                     "How long other nodes' raises took from their commit to this node's memory, over the latest ones.");
            m.Sample("flingball_stream_visible_seconds", {{"quantile", "0.5"}}, f.visibleP50Ms / 1e3);
            m.Sample("flingball_stream_visible_seconds", {{"quantile", "0.99"}}, f.visibleP99Ms / 1e3);
            m.Sample("flingball_stream_visible_seconds", {{"quantile", "1"}}, f.visibleMaxMs / 1e3);
        }
    });
}

std::string ServerMetrics::Text() const {
    MetricsText m;
    m.Family("flingball_requests_total", "counter", "Requests answered, by kind and HTTP status.");
    for (std::size_t k = 0; k < kRequestKinds; ++k) {
        for (std::size_t s = 0; s < kStatuses.size(); ++s) {
            const auto n = kinds_[k].byStatus[s].load(kRelaxed);
            // Pairs not seen yet are left out; 14 kinds by 13 statuses would otherwise give 182
            // lines.
            if (n == 0) continue;
            m.Sample("flingball_requests_total",
                     {{"kind", std::string(KindName(static_cast<RequestKind>(k)))},
                      {"code", kStatuses[s] == 0 ? std::string("other") : std::to_string(kStatuses[s])}},
                     static_cast<double>(n));
        }
    }
    m.Family("flingball_request_duration_seconds", "histogram",
             "From a request read whole to its answer written, by kind.");
    for (std::size_t k = 0; k < kRequestKinds; ++k) {
        const PerKind& per = kinds_[k];
        std::int64_t count = 0;
        std::array<std::int64_t, kLatencyBounds.size() + 1> buckets{};
        // The total comes from the copied buckets, so +Inf and the count agree with the finite
        // buckets even while Answered goes on counting. Loading the atomics again below could show
        // a bucket larger than the total.
        for (std::size_t b = 0; b < buckets.size(); ++b) count += buckets[b] = per.buckets[b].load(kRelaxed);
        if (count == 0) continue;
        const std::string kind(KindName(static_cast<RequestKind>(k)));
        std::int64_t below = 0;
        for (std::size_t b = 0; b < kLatencyBounds.size(); ++b) {
            below += buckets[b];
            m.Sample("flingball_request_duration_seconds_bucket", {{"kind", kind}, {"le", BoundText(kLatencyBounds[b])}},
                     static_cast<double>(below));
        }
        m.Sample("flingball_request_duration_seconds_bucket", {{"kind", kind}, {"le", "+Inf"}}, static_cast<double>(count));
        m.Sample("flingball_request_duration_seconds_sum", {{"kind", kind}},
                 static_cast<double>(per.nanoseconds.load(kRelaxed)) / 1e9);
        m.Sample("flingball_request_duration_seconds_count", {{"kind", kind}}, static_cast<double>(count));
    }
    m.Family("flingball_refusals_total", "counter",
             "Requests and connections refused, by reason (caps, time-outs, budgets, bad requests).");
    {
        // The lock ends with this block, before the collectors run, so a collector may call
        // Refused without deadlock and a slow one does not hold up refusals.
        std::lock_guard lock(refusalsMutex_);
        for (const auto& [reason, n] : refusals_) m.Sample("flingball_refusals_total", {{"reason", reason}}, static_cast<double>(n));
    }
    for (const auto& collect : collectors_) collect(m);
    m.Family("process_resident_memory_bytes", "gauge", "Resident memory of the server.");
    m.Sample("process_resident_memory_bytes", ResidentBytes());
    return m.Text();
}

}  // namespace fb::service
