/*
 * Answers score-service requests by calling the service object directly, with SQLite storage
 * behind it. Exchange opens the service through Connect on demand, passes in the body and
 * authorization text, and returns the reply's JSON as a string. A started service is kept for
 * later calls; a failed start leaves neither object behind, so the next call tries afresh.
 */
#include "game/main/InProcessTransport.h"

#include "server/GameService.h"
#include "server/SqliteScoreStore.h"

namespace game {

namespace service = fb::service;
using fb::backend::TransportReply;

InProcessTransport::InProcessTransport(std::filesystem::path databaseFile, std::function<void(std::string_view)> log)
    : file_(std::move(databaseFile)), log_(std::move(log)) {}

// Defined here because the header only forward-declares the store and service, and unique_ptr
// needs their full types to delete them.
InProcessTransport::~InProcessTransport() = default;

bool InProcessTransport::Connect() {
    if (service_) return true;
    try {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        store_ = std::make_unique<service::SqliteScoreStore>(file_.string());
        service::ServiceOptions options;
        options.limits = service::ServiceLimits::None();  // one player on one device
        options.log = log_;
        service_ = std::make_unique<service::GameService>(*store_, options);
        return true;
    } catch (const std::exception& e) {
        // Said once: the client asks again every few seconds.
        if (log_ && !reportedFailure_) log_(std::string("the local score service cannot start: ") + e.what());
        reportedFailure_ = true;
        // The store may already be open when the service's constructor throws.
        store_.reset();
        return false;
    }
}

TransportReply InProcessTransport::Exchange(const std::string& body, const std::string& token) {
    if (!Connect()) return TransportReply{false, {}, "the local score service cannot open " + file_.string()};
    const std::string authorization = token.empty() ? std::string() : "Bearer " + token;
    const service::ServiceReply reply = service_->Handle({body, authorization, "in-process"});
    // Invalid UTF-8 becomes a replacement character; the default handler would throw here.
    return TransportReply{true, reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

}  // namespace game
