#pragma once
// How a request object reaches the service. A transport is used by the client's worker
// thread only, and its calls may block; Interrupt() alone may come from another thread.

#include <string>

namespace fb::backend {

struct TransportReply {
    bool reached = false;  // the service answered at all
    std::string body;      // its answer object as JSON text
    std::string failure;   // why it was not reached
};

class Transport {
public:
    virtual ~Transport() = default;
    // Whether the service can be reached now.
    virtual bool Connect() = 0;
    // One request object as JSON text; `token` is the session token, or empty.
    virtual TransportReply Exchange(const std::string& body, const std::string& token) = 0;
    // Ends a blocked Exchange early (shutting down).
    virtual void Interrupt() {}
    // Where the service shows `key` on the web ("LDR_END_DIST", "home"), as it said when
    // last reached; empty when it says nothing. Safe from any thread.
    virtual std::string WebAddress(const std::string& /*key*/) const { return {}; }
};

}  // namespace fb::backend
