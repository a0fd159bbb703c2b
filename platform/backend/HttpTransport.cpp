/*
 * Carries request bodies to a service over HTTP and keeps the web addresses that the service
 * announces. The constructor splits the URL into an authority for the client and a path prefix,
 * base_, that goes in front of each request path. Connect asks for the health page and hands its
 * body to RememberWebAddresses, which filters it into web_ for WebAddress to look up. That map is
 * guarded by webMutex_, since ServiceClient connects on its worker thread while lookups may come
 * from another.
 */
#include "platform/backend/HttpTransport.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fb::backend {

HttpTransport::HttpTransport(const std::string& url) {
    std::string rest;
    std::string scheme;
    for (const char* s : {"http://", "https://"}) {
        if (url.starts_with(s)) {
            scheme = s;
            rest = url.substr(scheme.size());
        }
    }
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    if (scheme.empty() || authority.empty() || authority.find_first_of(" @?#") != std::string::npos) {
        throw std::invalid_argument("the service URL must look like http://host:port, not \"" + url + "\"");
    }
    if (slash != std::string::npos) base_ = rest.substr(slash);
    while (!base_.empty() && base_.back() == '/') base_.pop_back();

    client_ = std::make_unique<httplib::Client>(scheme + authority);
    if (!client_->is_valid()) throw std::invalid_argument("the service URL \"" + url + "\" cannot be used");
    // Seconds, then microseconds. This bounds how long a connection attempt to an unreachable host
    // can hold the calling thread.
    client_->set_connection_timeout(2, 0);
    // A little past the client's own deadline, so that a silent service is answered
    // "TIMEOUT" by the client, and the socket gives up soon after.
    client_->set_read_timeout(6, 0);
    client_->set_write_timeout(5, 0);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::Connect() {
    auto res = client_->Get(base_ + "/v1/health");
    if (!res || res->status != 200) return false;
    RememberWebAddresses(res->body);
    return true;
}

bool HttpTransport::IsShowableAddress(const std::string& url) {
    const std::size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme || url.size() > 200) return false;
    return std::all_of(url.begin() + static_cast<std::ptrdiff_t>(scheme), url.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~:/?#[]@!$&()*+,;=%").find(c) != std::string_view::npos;
    });
}

// Builds the new map completely before taking the lock, so readers see the old set or the new one,
// never a mixture. A body that is not JSON parses to a discarded value instead of throwing, and
// then, as with a missing "web" object, the earlier addresses are replaced by none.
void HttpTransport::RememberWebAddresses(const std::string& healthBody) {
    std::map<std::string, std::string> web;
    const auto health = nlohmann::json::parse(healthBody, nullptr, false);
    if (health.is_object()) {
        const auto it = health.find("web");
        if (it != health.end() && it->is_object()) {
            for (const auto& [key, value] : it->items()) {
                if (value.is_string() && IsShowableAddress(value.get<std::string>())) web[key] = value.get<std::string>();
            }
        }
    }
    std::lock_guard lock(webMutex_);
    web_ = std::move(web);
}

std::string HttpTransport::WebAddress(const std::string& key) const {
    std::lock_guard lock(webMutex_);
    const auto it = web_.find(key);
    return it == web_.end() ? std::string() : it->second;
}

// The reply counts as reached whenever an HTTP response arrives, whatever its status; the caller
// judges the body. The failure text is filled when there was no response.
TransportReply HttpTransport::Exchange(const std::string& body, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto res = client_->Post(base_ + "/v1/request", headers, body, "application/json");
    if (!res) return TransportReply{false, {}, httplib::to_string(res.error())};
    return TransportReply{true, res->body, {}};
}

// Called from a thread other than the one in Exchange, to end a request that is still waiting;
// ServiceClient's destructor relies on this before it joins its worker.
void HttpTransport::Interrupt() { client_->stop(); }

}  // namespace fb::backend
