/*
 * Counts refusals per code and passes lines to the sink, with no timer: a count waits for the next
 * refusal of its code or for Flush.
 */
#include "server/RefusalLog.h"

namespace fb::service {

RefusalLog::RefusalLog(LogSink sink) : sink_(std::move(sink)) {}

void RefusalLog::Refused(std::string_view code, std::chrono::steady_clock::time_point now) {
    if (!sink_) return;
    std::lock_guard lock(mutex_);
    auto it = kinds_.find(code);
    if (it == kinds_.end()) it = kinds_.emplace(std::string(code), Kind{}).first;
    Kind& kind = it->second;
    ++kind.pending;
    // Seven more refusals within the minute stay silent; an eighth after it writes "refused 8
    // request(s)".
    if (!kind.logged || now - kind.lastLine >= std::chrono::minutes(1)) {
        kind.lastLine = now;
        Write(it->first, kind);
    }
}

void RefusalLog::Flush() {
    if (!sink_) return;
    std::lock_guard lock(mutex_);
    for (auto& [code, kind] : kinds_) {
        if (kind.pending > 0) Write(code, kind);
    }
}

// Called with the lock held, so the sink must not call back into this log.
void RefusalLog::Write(const std::string& code, Kind& kind) {
    if (!kind.logged && kind.pending == 1) {
        sink_("refused a request: " + code);
    } else {
        sink_("refused " + std::to_string(kind.pending) + " request(s): " + code);
    }
    kind.logged = true;
    kind.pending = 0;
}

}  // namespace fb::service
