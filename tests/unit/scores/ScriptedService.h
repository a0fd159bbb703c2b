/*
 * Plays the remote end of the connection inside the test process. The test thread edits the script
 * and reads the record while the client's worker calls Exchange, so both sides meet under the one
 * mutex in ScriptedService. A held exchange sleeps on the condition variable until the test
 * changes its reply or the transport is interrupted.
 */
#pragma once
// A scripted score service behind the real client: each request class answers as told
// (success, failure, or held until released), the service can go away and come back, and
// everything sent is recorded.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/Transport.h"

namespace scorestest {

enum class Reply { Success, Failure, Hold };

struct ScriptedService {
    std::mutex mutex;
    std::condition_variable changed;
    bool up = true;
    std::map<std::string, Reply> replies;  // by "@class"; Success when absent
    std::vector<nlohmann::json> sent;
    // Counts refused and interrupted exchanges too, as it goes up before the outcome is decided.
    int returned = 0;  // exchanges answered so far
    // Tests write this without the lock, so it has to be set before the engine starts and a worker
    // can read it.
    std::string userId = "player-1";
    // Rows for the leaderboard requests, by "@class" and board.
    std::map<std::string, nlohmann::json> rows;

    int Count(const std::string& cls) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& s : sent) n += s.value("@class", "") == cls;
        return n;
    }
    std::vector<nlohmann::json> Sent(const std::string& cls) {
        std::lock_guard lock(mutex);
        std::vector<nlohmann::json> out;
        for (const auto& s : sent) {
            if (s.value("@class", "") == cls) out.push_back(s);
        }
        return out;
    }
    void Set(const std::string& cls, Reply reply) {
        std::lock_guard lock(mutex);
        replies[cls] = reply;
        changed.notify_all();
    }
    // Going down does not release a held exchange, because the wait looks only at the reply and
    // the interruption. Such an exchange is refused once it is released.
    void SetUp(bool isUp) {
        std::lock_guard lock(mutex);
        up = isUp;
        changed.notify_all();
    }
};

class ScriptedTransport : public fb::backend::Transport {
public:
    explicit ScriptedTransport(std::shared_ptr<ScriptedService> s) : s_(std::move(s)) {}
    bool Connect() override {
        std::lock_guard lock(s_->mutex);
        return s_->up;
    }
    fb::backend::TransportReply Exchange(const std::string& body, const std::string&) override {
        const nlohmann::json request = nlohmann::json::parse(body);
        const std::string cls = request.value("@class", "");
        std::unique_lock lock(s_->mutex);
        // Recorded before any waiting or refusal, so a test can count a request that is still held
        // or that never got an answer.
        s_->sent.push_back(request);
        // The wait gives up the mutex while it sleeps; otherwise Set could never get in to release
        // it.
        s_->changed.wait(lock, [&] { return interrupted_ || Mode(cls) != Reply::Hold; });
        ++s_->returned;
        if (!s_->up || interrupted_) return {false, {}, "connection refused"};
        // Cuts the 7 letters of "Request" and appends the new ending: ".LogEventRequest" becomes
        // ".LogEventResponse".
        nlohmann::json a{{"@class", cls.substr(0, cls.size() - 7) + "Response"}};
        if (request.contains("requestId")) a["requestId"] = request["requestId"];
        if (Mode(cls) == Reply::Failure) {
            a["error"] = {{"reason", "scripted"}};
        } else if (cls == ".DeviceAuthenticationRequest") {
            a["authToken"] = "token";
            a["userId"] = s_->userId;
        } else if (s_->rows.count(cls + request.value("leaderboardShortCode", ""))) {
            // The key is the class and the board run together, for example
            // ".LeaderboardDataRequestLDR_BAT_SMASH". Without an entry the answer succeeds but has
            // no data member.
            a["data"] = s_->rows[cls + request.value("leaderboardShortCode", "")];
        }
        return {true, a.dump(), {}};
    }
    void Interrupt() override {
        std::lock_guard lock(s_->mutex);
        interrupted_ = true;
        s_->changed.notify_all();
    }

private:
    // The caller must already hold the mutex, which is not recursive, so locking here would
    // deadlock.
    Reply Mode(const std::string& cls) const {
        auto it = s_->replies.find(cls);
        return it == s_->replies.end() ? Reply::Success : it->second;
    }
    std::shared_ptr<ScriptedService> s_;
    // Guarded by the service's mutex. It is never lowered again, so an interrupted transport
    // refuses each later exchange.
    bool interrupted_ = false;
};

}  // namespace scorestest
