#include "server/HttpFrontEnd.h"

#include <httplib.h>

namespace fb::service {

namespace {

void WriteJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace

HttpFrontEnd::HttpFrontEnd(GameService& service, HttpOptions options)
    : service_(service), options_(options), server_(std::make_unique<httplib::Server>()) {
    auto& s = *server_;
    const int threads = options_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(options_.keepAliveSeconds);
    s.set_read_timeout(5);
    s.set_write_timeout(5);
    s.set_payload_max_length(options_.maxBodyBytes);

    s.Post("/v1/request", [this](const httplib::Request& req, httplib::Response& res) {
        const ServiceReply reply = service_.Handle({req.body, req.get_header_value("Authorization"), req.remote_addr});
        WriteJson(res, reply.status, reply.body);
        if (reply.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
    });
    s.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
        WriteJson(res, 200, nlohmann::json{{"status", "ok"}});
    });
    // What never reached the service (unknown path, body over the limit, bad HTTP) still
    // gets an answer object.
    s.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* code = res.status == 413 ? "TOO_LARGE" : res.status == 404 ? "NOT_FOUND" : "BAD_HTTP";
        const char* message = res.status == 413   ? "the request is too large"
                              : res.status == 404 ? "use POST /v1/request or GET /v1/health"
                                                  : "the HTTP request was not understood";
        service_.NoteRefusal(code);
        WriteJson(res, res.status, GameService::ErrorAnswer(code, message));
    });
    s.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        service_.NoteRefusal("INTERNAL");
        WriteJson(res, 500, GameService::ErrorAnswer("INTERNAL", "the service failed"));
    });
}

HttpFrontEnd::~HttpFrontEnd() = default;

int HttpFrontEnd::Bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool HttpFrontEnd::Run() { return server_->listen_after_bind(); }

bool HttpFrontEnd::IsRunning() const { return server_->is_running(); }

void HttpFrontEnd::Stop() { server_->stop(); }

}  // namespace fb::service
