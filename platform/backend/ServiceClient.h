#pragma once
// The game's link to the game-services service. Requests are sent with a callback that
// is called exactly once with the typed answer (a failure when it has an "error"
// member), always from Poll() on the caller's (main) thread. Network and storage work
// runs on one worker thread. A request that is not answered within the time-out is
// answered with the error "TIMEOUT"; one that cannot reach the service, with "UNAVAILABLE".
// A request refused because its session is gone ("NOT_AUTHENTICATED") is sent once more
// after a new device authentication; its callback still runs once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/Answer.h"
#include "platform/backend/DeviceIdentity.h"
#include "platform/backend/Transport.h"
#include "platform/backend/TypedRequest.h"

namespace fb::backend {

using ClientClock = std::chrono::steady_clock;

struct ClientOptions {
    // Holds "device.id" and, for the embedded service, "service.db".
    std::filesystem::path dataFolder;
    // flingball-server's address, "http://host:port". Empty only with a transport of the
    // caller's (the game's embedded service: game/main's MakeScoreServiceClient).
    std::string serviceUrl;
    std::chrono::milliseconds timeout{5000};
    // How often an unreachable service is tried again while nothing is sent.
    std::chrono::milliseconds reconnectInterval{2000};
    // Sent at authentication; none: taken from the locale.
    std::optional<std::string> country;
    // Lines from the client and the embedded service; none: silent, but for a problem with the
    // device id in the data folder, which goes to the debug log.
    std::function<void(std::string_view)> log;
    // For tests: the clock of the time-outs.
    std::function<ClientClock::time_point()> clock;
};

class ServiceClient {
public:
    // Over HTTP. Throws std::invalid_argument for a service URL that cannot be used or none.
    explicit ServiceClient(ClientOptions options);
    // With a transport of the caller's (the embedded service, tests).
    ServiceClient(ClientOptions options, std::unique_ptr<Transport> transport);
    ~ServiceClient();  // pending callbacks are dropped
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    template <class R, class A>
    void Send(const TypedRequest<R, A>& request, std::type_identity_t<std::function<void(const A&)>> onAnswer) {
        SendMembers(request.Members(),
                    [built = static_cast<const R&>(request), onAnswer = std::move(onAnswer)](RawAnswer raw) {
                        if (onAnswer) onAnswer(built.BuildResponse(std::move(raw)));
                    });
    }

    // Runs the callbacks of every answer that has arrived and of every request whose
    // time is up. Call once per frame from the main thread. Returns how many ran.
    std::size_t Poll();

    // Requests sent whose callbacks have not run yet (main thread).
    std::size_t PendingCount() const { return pending_.size(); }

    // Whether the service answered the last time it was tried.
    bool IsAvailable() const;
    // Whether the client holds a session from a successful device authentication that
    // the service has not since refused.
    bool IsAuthenticated() const;
    // The player's identity from the last successful authentication, or empty.
    const std::string& UserId() const { return userId_; }
    const DeviceInfo& Device() const { return device_; }
    // Where the service shows a board ("LDR_END_DIST") on the web, as it said when last
    // reached; empty when it has no pages or has not been reached yet.
    std::string WebAddress(const std::string& key) const { return transport_ ? transport_->WebAddress(key) : std::string(); }

    // For tools and tests: block until an answer waits for Poll(), or the service's
    // availability has been decided, or `limit` has passed.
    bool WaitForAnswer(std::chrono::milliseconds limit);
    bool WaitUntilAvailable(std::chrono::milliseconds limit);

private:
    using Deliver = std::function<void(RawAnswer)>;
    struct Job {
        std::uint64_t id;
        std::string answerClass;
        std::string body;
        bool authentication;
        ClientClock::time_point deadline;
    };
    struct Pending {
        std::string answerClass;
        bool authentication;
        Deliver deliver;
        ClientClock::time_point deadline;
    };
    struct Arrived {
        std::uint64_t id;
        RawAnswer answer;
    };

    void Start();
    void SendMembers(const nlohmann::json& members, Deliver deliver);
    void WorkerLoop();
    RawAnswer ReadReply(const Job& job, const TransportReply& reply, bool& reached) const;
    // Worker only: a new session for this device and `job` sent again with it; empty when
    // either fails (the caller then delivers the refusal).
    RawAnswer Reauthenticate(const Job& job);
    void SetAvailable(bool available);
    ClientClock::time_point Now() const;

    ClientOptions options_;
    DeviceInfo device_;
    std::optional<std::string> country_;
    std::unique_ptr<Transport> transport_;

    // Main thread only.
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextId_ = 1;
    std::string userId_;
    bool authenticated_ = false;

    // Shared with the worker.
    mutable std::mutex mutex_;
    std::condition_variable workerWake_;
    std::condition_variable answered_;
    std::deque<Job> outbox_;
    std::vector<Arrived> inbox_;
    std::string token_;
    std::optional<std::string> renewedUserId_;  // set by Reauthenticate, taken by Poll
    bool available_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace fb::backend
