#pragma once
// The service over HTTP: POST /v1/request carries one request object, GET /v1/health
// says whether the service is up. Everything else about a request is GameService's.

#include <memory>
#include <string>

#include "server/GameService.h"

namespace httplib {
class Server;
}

namespace fb::service {

struct HttpOptions {
    int threads = 32;              // connections served at once (each keeps its thread while open)
    int keepAliveSeconds = 5;
    std::size_t maxBodyBytes = 16 * 1024;
};

class HttpFrontEnd {
public:
    HttpFrontEnd(GameService& service, HttpOptions options = {});
    ~HttpFrontEnd();

    // Binds the address; port 0 picks a free one. Returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); returns false if serving could not start.
    bool Run();
    bool IsRunning() const;
    // Safe from any thread; has no effect before Run() has started.
    void Stop();

private:
    GameService& service_;
    HttpOptions options_;
    std::unique_ptr<httplib::Server> server_;
};

}  // namespace fb::service
