/*
 * Sends requests to the service on a worker thread and delivers the answers on the thread that
 * calls Poll. SendMembers records a request in pending_ and queues a Job in outbox_; WorkerLoop
 * exchanges it through the transport and puts the answer in inbox_; Poll matches answers to
 * pending_ by id, updates the session and runs the callbacks. The mutex guards what both threads
 * share: the queues, token_, renewedUserId_, available_ and stopping_. pending_, authenticated_
 * and userId_ are used without it, so SendMembers, Poll and IsAuthenticated belong on one thread.
 * Failures reach callers as answers with an "error" member.
 */
#include "platform/backend/ServiceClient.h"

#include "platform/backend/DeviceAuthenticationRequest.h"
#include "platform/backend/HttpTransport.h"
#include "platform/backend/MemberValues.h"
#include "platform/base/Log.h"

#include <stdexcept>

namespace fb::backend {

namespace {

// Swaps the ending, so ".DeviceAuthenticationRequest" becomes ".DeviceAuthenticationResponse"; 7
// is the length of "Request". A name without that ending just gets "Response" added.
std::string AnswerClassOf(const std::string& requestClass) {
    std::string root = requestClass;
    if (root.ends_with("Request")) root.resize(root.size() - 7);
    return root + "Response";
}

// Gives local failures the same shape as the service's own errors, so callers can test both
// through Answer::HasError and ErrorCode.
RawAnswer ErrorAnswer(const std::string& answerClass, std::uint64_t id, std::string_view code,
                      std::string_view message) {
    return std::make_shared<const nlohmann::json>(nlohmann::json{{"@class", answerClass},
                                                                 {"requestId", std::to_string(id)},
                                                                 {"error", {{"code", code}, {"message", message}}}});
}

std::unique_ptr<Transport> MakeTransport(const ClientOptions& options) {
    // The embedded service is the game's wiring (game/main), so this library never links it.
    if (options.serviceUrl.empty()) throw std::invalid_argument("no service address: pass a transport for the embedded service");
    return std::make_unique<HttpTransport>(options.serviceUrl);
}

}  // namespace

ServiceClient::ServiceClient(ClientOptions options) : options_(std::move(options)) {
    transport_ = MakeTransport(options_);
    Start();
}

ServiceClient::ServiceClient(ClientOptions options, std::unique_ptr<Transport> transport)
    : options_(std::move(options)), transport_(std::move(transport)) {
    Start();
}

// Both constructors set transport_ before calling this, because the worker uses it as soon as it
// runs. The thread starts last: it reads device_ and country_ without a lock, which holds only
// while they do not change afterwards.
void ServiceClient::Start() {
    std::string problem;
    device_ = LoadDeviceInfo(options_.dataFolder, &problem);
    // What is wrong with the data folder's id is the player's to know, with or without a log.
    if (!problem.empty()) {
        if (options_.log) {
            options_.log(problem);
        } else {
            Log::Line(problem);
        }
    }
    country_ = options_.country ? options_.country : CountryFromEnvironment();
    worker_ = std::thread([this] { WorkerLoop(); });
}

ServiceClient::~ServiceClient() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot check its wake condition, miss the change
        // and then sleep through the notification.
        stopping_ = true;
    }
    workerWake_.notify_all();
    // Interrupts an exchange in progress first, as join waits until the worker has come back from
    // the transport and seen stopping_.
    transport_->Interrupt();
    worker_.join();
}

// Request deadlines use this replaceable clock, in Poll and in the worker alike; the reconnect
// times in WorkerLoop use the real clock, which its timed wait needs.
ClientClock::time_point ServiceClient::Now() const { return options_.clock ? options_.clock() : ClientClock::now(); }

// Needs a string "@class" in members, since at() and get() throw otherwise. The id goes into the
// body as text, is expected back in the answer, and is the key that Poll looks up.
void ServiceClient::SendMembers(const nlohmann::json& members, Deliver deliver) {
    const std::uint64_t id = nextId_++;
    const std::string requestClass = members.at("@class").get<std::string>();
    const bool authentication = requestClass == ".DeviceAuthenticationRequest";
    nlohmann::json body = members;
    body["requestId"] = std::to_string(id);
    if (authentication && country_) body["country"] = *country_;

    const auto deadline = Now() + options_.timeout;
    const std::string answerClass = AnswerClassOf(requestClass);
    pending_.emplace(id, Pending{answerClass, authentication, std::move(deliver), deadline});
    {
        std::lock_guard lock(mutex_);
        // Serialized here, so the worker shares no JSON object with the caller. The replace
        // handler turns invalid UTF-8 in a value, such as a display name, into the replacement
        // character, where the default would throw.
        outbox_.push_back(Job{id, answerClass, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), authentication,
                              deadline});
    }
    workerWake_.notify_one();
}

// Returns the number of callbacks run, time-outs included. Answers that have arrived are matched
// before deadlines are checked, so one that is already in the inbox wins even if its deadline has
// just passed.
std::size_t ServiceClient::Poll() {
    std::vector<Arrived> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(inbox_);
    }
    // Collect first, then call: callbacks may send further requests.
    std::vector<std::pair<Deliver, RawAnswer>> ready;
    for (Arrived& a : arrived) {
        auto it = pending_.find(a.id);
        if (it == pending_.end()) continue;  // already answered by its time-out
        Pending p = std::move(it->second);
        pending_.erase(it);
        const Answer answer(a.answer);
        {
            std::lock_guard lock(mutex_);
            // Applied before the answer itself is looked at, so if that answer says
            // NOT_AUTHENTICATED after all, the sign-out below has the last word.
            if (renewedUserId_) {
                // The worker opened a new session on the way: the player is signed in again.
                authenticated_ = true;
                userId_ = *renewedUserId_;
                renewedUserId_.reset();
            }
        }
        if (p.authentication && !answer.HasError()) {
            // An answer without a token still marks the player as signed in, and token_ keeps its
            // earlier value.
            if (auto token = StringMember(answer.Raw(), "authToken")) {
                std::lock_guard lock(mutex_);
                token_ = *token;
            }
            authenticated_ = true;
            userId_ = answer.String("userId").value_or("");
        } else if (answer.ErrorCode() == "NOT_AUTHENTICATED") {
            {
                std::lock_guard lock(mutex_);
                token_.clear();
            }
            authenticated_ = false;
        }
        ready.emplace_back(std::move(p.deliver), std::move(a.answer));
    }
    const auto now = Now();
    // The worker skips a queued job by the same test, deadline reached or passed, without posting
    // anything. This loop is what answers such a request, so it must cover everything left in
    // pending_.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.deadline <= now) {
            ready.emplace_back(std::move(it->second.deliver),
                               ErrorAnswer(it->second.answerClass, it->first, "TIMEOUT",
                                           "the service did not answer in time"));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [deliver, answer] : ready) deliver(std::move(answer));
    return ready.size();
}

bool ServiceClient::IsAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

bool ServiceClient::IsAuthenticated() const { return authenticated_; }

// Waits for something in the inbox but delivers nothing; Poll must still be called. A false result
// means the limit passed, while the request may yet be answered.
bool ServiceClient::WaitForAnswer(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return answered_.wait_for(lock, limit, [this] { return !inbox_.empty(); });
}

bool ServiceClient::WaitUntilAvailable(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, limit, [this] { return available_; });
    return available_;
}

// Releases the mutex before notifying, so a thread waiting in WaitUntilAvailable can take it at
// once.
void ServiceClient::SetAvailable(bool available) {
    {
        std::lock_guard lock(mutex_);
        available_ = available;
    }
    answered_.notify_all();
}

// Turns a transport reply into an answer, and sets reached to whether the service itself replied.
// An unreadable body counts as not reached, which makes the worker mark the service unavailable
// and put off its next connection attempt.
RawAnswer ServiceClient::ReadReply(const Job& job, const TransportReply& reply, bool& reached) const {
    const std::string& answerClass = job.answerClass;
    reached = reply.reached;
    if (!reply.reached) {
        return ErrorAnswer(answerClass, job.id, "UNAVAILABLE", "the service cannot be reached: " + reply.failure);
    }
    auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    const auto echoed = StringMember(answer, "requestId");
    // An answer without a "requestId" is accepted; one that names another request is not, so it
    // cannot be delivered to the wrong callback.
    if (!answer.is_object() || (echoed && *echoed != std::to_string(job.id))) {
        // Something answered, but not the service.
        reached = false;
        return ErrorAnswer(answerClass, job.id, "BAD_ANSWER", "the service's answer cannot be read");
    }
    return std::make_shared<const nlohmann::json>(std::move(answer));
}

// Runs on the worker thread, for a job that was refused for its session. It signs the device in,
// then sends the job again with the new token. Null means that some step failed, and the caller
// then keeps the refusal, which makes Poll drop the session.
RawAnswer ServiceClient::Reauthenticate(const Job& job) {
    nlohmann::json auth = DeviceAuthenticationRequest(device_).Members();
    auth["requestId"] = std::to_string(job.id);
    if (country_) auth["country"] = *country_;
    // Borrows the refused job's id, so ReadReply's check of the echoed id works for the sign-in
    // too. This answer is consumed here and never reaches the inbox.
    const Job authJob{job.id, AnswerClassOf(".DeviceAuthenticationRequest"),
                      auth.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), true, job.deadline};
    std::string token;
    std::string userId;
    try {
        bool reached = false;
        const RawAnswer answer = ReadReply(authJob, transport_->Exchange(authJob.body, {}), reached);
        const Answer authAnswer(answer);
        if (!reached || authAnswer.HasError()) return nullptr;
        token = StringMember(authAnswer.Raw(), "authToken").value_or("");
        userId = authAnswer.String("userId").value_or("");
        if (token.empty()) return nullptr;
        bool again = false;
        RawAnswer retried = ReadReply(job, transport_->Exchange(job.body, token), again);
        // The new token is stored only once the repeated request got a readable answer. That
        // answer may itself be an error, and is passed on as it is.
        if (!again) return nullptr;
        std::lock_guard lock(mutex_);
        token_ = token;
        // Left for Poll to pick up, because userId_ and authenticated_ belong to the polling
        // thread.
        renewedUserId_ = userId;
        return retried;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ServiceClient::WorkerLoop() {
    // Already due, so the first pass tries to connect at once unless a request is waiting.
    auto nextTry = ClientClock::now();
    for (;;) {
        std::optional<Job> job;
        bool tryConnect = false;
        {
            std::unique_lock lock(mutex_);
            auto wake = [this] { return stopping_ || !outbox_.empty(); };
            // While available there is nothing to do on a timer, so this sleeps until a job or the
            // stop. While unavailable it also wakes at nextTry to connect again.
            if (available_) {
                workerWake_.wait(lock, wake);
            } else {
                workerWake_.wait_until(lock, nextTry, wake);
            }
            if (stopping_) return;
            // A queued job goes before a connection attempt and is sent even while the service
            // counts as unavailable; its outcome then settles availability.
            if (!outbox_.empty()) {
                job = std::move(outbox_.front());
                outbox_.pop_front();
            } else {
                tryConnect = !available_ && ClientClock::now() >= nextTry;
            }
        }
        if (tryConnect) {
            const bool up = transport_->Connect();
            SetAvailable(up);
            if (!up) nextTry = ClientClock::now() + options_.reconnectInterval;
            continue;
        }
        if (!job) continue;
        // Already answered with its time-out: sending it now would only surprise.
        if (Now() >= job->deadline) continue;

        std::string token;
        // A sign-in goes out without a token. The token is copied under the lock, which is
        // released before the exchange so that SendMembers and Poll are not held up by the
        // network.
        if (!job->authentication) {
            std::lock_guard lock(mutex_);
            token = token_;
        }
        TransportReply reply;
        try {
            reply = transport_->Exchange(job->body, token);
        } catch (const std::exception& e) {
            reply = TransportReply{false, {}, e.what()};
        }
        bool reached = false;
        RawAnswer answer = ReadReply(*job, reply, reached);
        // Requires that a token was sent: a request made without a session, or a sign-in itself,
        // has nothing to renew and its refusal goes straight to the caller.
        if (reached && !token.empty() && Answer(answer).ErrorCode() == "NOT_AUTHENTICATED") {
            // The session is gone (it expired, or the service forgot it): open a new one
            // for the same device and send the request once more with it.
            if (RawAnswer again = Reauthenticate(*job)) answer = std::move(again);
        }
        if (!reached) nextTry = ClientClock::now() + options_.reconnectInterval;
        {
            // Availability and the answer change under one lock, so a thread woken below sees both
            // together.
            std::lock_guard lock(mutex_);
            available_ = reached;
            inbox_.push_back(Arrived{job->id, std::move(answer)});
        }
        answered_.notify_all();
    }
}

}  // namespace fb::backend
