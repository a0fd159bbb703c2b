#pragma once
// The service over HTTP: POST /v1/request carries one request object, GET /v1/health
// says how the service is, GET (or HEAD) of a board page or of a file it links to is
// answered by BoardPages and StaticFiles, with the same connection caps, time-outs and
// address budget as every request. Event-driven: a few I/O threads serve any number of
// connections, and no connection holds a thread while it is slow, idle or waiting
// for a commit. Everything else about a request is GameService's.
//
// Every answer is counted (ServerMetrics) and logged (AccessLog) once written. The
// metrics are served only on a listener of their own (BindMetrics), never on the public one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/AccessLog.h"
#include "server/BoardPages.h"
#include "server/GameService.h"
#include "server/ServerMetrics.h"
#include "server/StaticFiles.h"

namespace fb::service {

struct HttpOptions {
    int threads = 0;  // I/O threads; 0: one per core
    // A kept-alive connection with no request coming is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // From a request's first byte to the end of its header, and for its whole body:
    // slow senders are dropped.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds bodyTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(5);
    std::size_t maxHeaderBytes = 8 * 1024;  // larger: 431
    std::size_t maxBodyBytes = 16 * 1024;   // larger: 413
    int maxConnections = 10000;             // open at once, over all addresses
    int maxConnectionsPerAddress = 512;
    // > 0: requests are handled on this many threads of their own, for stores whose reads
    // wait on the network, so that the I/O threads never wait on them.
    int requestThreads = 0;
    // Peers (addresses, or networks as ADDRESS/BITS) whose X-Forwarded-For is believed.
    std::vector<std::string> trustedProxies;
    // Each may be none: no pages, no files, nothing counted, no access log.
    const BoardPages* pages = nullptr;
    const StaticFiles* files = nullptr;
    ServerMetrics* metrics = nullptr;
    AccessLog* accessLog = nullptr;
    int maxMetricsConnections = 16;  // on the metrics listener, at once
};

class HttpFrontEnd {
public:
    HttpFrontEnd(GameService& service, HttpOptions options = {});
    ~HttpFrontEnd();

    // Throws std::invalid_argument for options the constructor would refuse (a bad proxy).
    static void Check(const HttpOptions& options);

    // Binds the address (the listen backlog at the system's maximum); port 0 picks a
    // free one. Returns the port, or -1. Throws std::invalid_argument for a bad proxy entry.
    int Bind(const std::string& host, int port);
    // The metrics listener (GET /metrics and nothing else, no budgets): the port, or -1.
    int BindMetrics(const std::string& host, int port);
    // Connections open now on the public listener.
    int OpenConnections() const;
    // Serves until Stop(); returns false if serving could not start.
    bool Run();
    bool IsRunning() const;
    // Safe from any thread; has no effect before Run() has started.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fb::service
