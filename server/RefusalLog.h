#pragma once
// One log line per kind of refused request: the first refusal of a kind is logged at
// once, later ones of the same kind are counted and reported at most once a minute,
// so that a flood of bad requests cannot flood the log.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace fb::service {

using LogSink = std::function<void(std::string_view line)>;

class RefusalLog {
public:
    explicit RefusalLog(LogSink sink);

    void Refused(std::string_view code, std::chrono::steady_clock::time_point now);
    // Writes out counts not yet reported (at stop).
    void Flush();

private:
    struct Kind {
        long pending = 0;
        std::chrono::steady_clock::time_point lastLine{};
        bool logged = false;
    };
    void Write(const std::string& code, Kind& kind);

    LogSink sink_;
    std::mutex mutex_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace fb::service
