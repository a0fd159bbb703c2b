#pragma once
// One line per request, each one JSON object:
//   {"time":"2027-01-04T16:13:14.675Z","client":"203.0.113.7","kind":"post","code":200,"ms":0.42}
// and per connection refused before any request ("code":0, "reason":"TOO_MANY_CONNECTIONS").
// Nothing else of a request is written: no path, header, token, password or body.
// Refusals (any code from 400 up, and refused connections) are held to a rate, so that a
// flood of them cannot flood the log; what was left out is said once a second:
//   {"time":"...","suppressed":1234}
// Lines are gathered in memory and written by a thread of the log's own, so that no
// request waits on the disk; a write that fails drops its lines and is said once on stderr.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "server/ServerMetrics.h"

namespace fb::service {

class AccessLog {
public:
    struct Options {
        // "-": standard error; else a file, appended to (made with mode 0640).
        std::string where = "-";
        // Refusal lines a second, and how many may come at once.
        double refusalsPerSecond = 20;
        double refusalBurst = 100;
        std::chrono::milliseconds flushEvery = std::chrono::milliseconds(200);
    };

    // Throws std::runtime_error naming the file when it cannot be opened.
    explicit AccessLog(Options options);
    ~AccessLog();  // writes what is gathered
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void Answered(std::string_view client, RequestKind kind, int code, std::chrono::nanoseconds took);
    void RefusedConnection(std::string_view client, std::string_view reason);
    // Opens the file again (after it was rotated away); nothing for standard error.
    void Reopen();
    // Writes what is gathered now (tests, stop).
    void Flush();

    // "2027-01-04T16:13:14.675Z".
    static std::string TimeText(std::chrono::system_clock::time_point at);

private:
    // Whether a refusal line may be written now; counts it as left out if not.
    bool TakeRefusal(std::chrono::steady_clock::time_point now);
    void Append(std::string line);
    void NoteSuppressed();
    void WriterLoop();
    void WriteOut(std::string& text);
    int Open() const;

    Options options_;
    int fd_ = -1;
    bool ownsFd_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    double tokens_;
    std::chrono::steady_clock::time_point refilled_;
    std::int64_t suppressed_ = 0;
    std::chrono::steady_clock::time_point suppressedSaid_{};
    bool stopping_ = false;
    bool reopen_ = false;
    bool failed_ = false;  // the last write failed (said once until one succeeds)

    std::mutex writeMutex_;  // the descriptor, between the writer and Flush()
    std::thread writer_;
};

}  // namespace fb::service
