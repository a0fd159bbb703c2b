#pragma once
// The service over HTTP (flingball-server): POST {base}/v1/request with the request
// object, the session as "Authorization: Bearer TOKEN"; GET {base}/v1/health to connect,
// whose "web" member says where the boards are on the web.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend/Transport.h"

namespace httplib {
class Client;
}

namespace fb::backend {

class HttpTransport final : public Transport {
public:
    // "http://host:port" with an optional path in front of /v1; throws
    // std::invalid_argument for anything else.
    explicit HttpTransport(const std::string& url);
    ~HttpTransport() override;

    bool Connect() override;
    TransportReply Exchange(const std::string& body, const std::string& token) override;
    void Interrupt() override;
    std::string WebAddress(const std::string& key) const override;

    // Whether an address may be shown to the player as it stands: http(s), short, and
    // nothing a label could read as markup.
    static bool IsShowableAddress(const std::string& url);

private:
    void RememberWebAddresses(const std::string& healthBody);

    std::unique_ptr<httplib::Client> client_;
    std::string base_;  // path in front of /v1, without a trailing "/"
    mutable std::mutex webMutex_;
    std::map<std::string, std::string> web_;
};

}  // namespace fb::backend
