/*
 * Accepts TCP connections, reads one HTTP request at a time from each and answers it from the game
 * service, from web files and pages or, on a separate acceptor, with the metrics text. Run drives
 * the acceptors on the calling thread and gives every I/O loop its own thread; a connection stays
 * on the loop it was accepted into. A connection goes round in a circle of waiting, reading the
 * header and body, dispatching, sending, and waiting again or closing. Answers that come from
 * another thread are posted back to the connection's loop before they touch it. Bind must succeed
 * before Run, and Stop ends one run for good, since its flag is not cleared.
 */
#include "server/HttpFrontEnd.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace fb::service {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// One trusted proxy entry: an address, or a network as ADDRESS/BITS.
struct ProxyNetwork {
    net::ip::address base;
    // Leading bits of base that must match; 0 matches every address of the same family.
    unsigned bits = 0;

    // Compares whole bytes while at least 8 bits are left, then masks the rest. With 12 bits the
    // second byte is compared under 0xF0, so a base byte of 0x14 matches 0x1F (both give 0x10) but
    // not 0x20. Bits of base beyond the prefix are ignored.
    bool Contains(const net::ip::address& a) const {
        // The byte arrays differ in length between families (4 and 16), and the loop indexes both
        // by the length of one, so mixed families have to stop here.
        if (a.is_v4() != base.is_v4()) return false;
        const auto want = Bytes(base);
        const auto got = Bytes(a);
        unsigned left = bits;
        for (std::size_t i = 0; i < want.size() && left > 0; ++i) {
            const unsigned take = left >= 8 ? 8 : left;
            // The shift is done in int and the cast keeps the low byte: take = 4 gives 0xFF0, cut
            // to 0xF0.
            const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
            if ((want[i] & mask) != (got[i] & mask)) return false;
            left -= take;
        }
        return true;
    }
    static std::vector<unsigned char> Bytes(const net::ip::address& a) {
        if (a.is_v4()) {
            const auto b = a.to_v4().to_bytes();
            return {b.begin(), b.end()};
        }
        const auto b = a.to_v6().to_bytes();
        return {b.begin(), b.end()};
    }
};

namespace {

// Reads ADDRESS or ADDRESS/BITS; a bare address becomes a network of full width, which matches
// that one address. Throws std::invalid_argument for anything else, including an empty or too
// large width: 33 is refused for IPv4 and accepted for IPv6.
ProxyNetwork ParseNetwork(const std::string& text) {
    const auto slash = text.find('/');
    boost::system::error_code ec;
    ProxyNetwork n;
    n.base = net::ip::make_address(text.substr(0, slash), ec);
    if (ec) throw std::invalid_argument("not an address: " + text);
    const unsigned full = n.base.is_v4() ? 32 : 128;
    n.bits = full;
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        // The length and digit checks come before std::stoul, so it can neither throw nor
        // overflow, and signs and spaces are refused.
        if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(bits) > full) {
            throw std::invalid_argument("not a network: " + text);
        }
        n.bits = static_cast<unsigned>(std::stoul(bits));
    }
    return n;
}

// An address as the per-address limits see it: IPv4 seen through IPv6 as plain IPv4.
net::ip::address Plain(const net::ip::address& a) {
    // On a dual-stack socket an IPv4 client shows up as a mapped IPv6 address. Without this it
    // would miss the IPv4 proxy entries and have a second per-address count.
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
    return a;
}

// Compact JSON on one line. Text that is not valid UTF-8 gets replacement characters; the default
// handler would throw instead, and an exception in a connection handler would escape the loop's
// run().
std::string Dump(const nlohmann::json& body) {
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The listen queue length the Linux kernel is set to allow. Where that file cannot be read or
// holds no positive number, the constant from the socket headers serves.
int SystemBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 0;
    if (in >> value && value > 0) return value;
    return net::socket_base::max_listen_connections;
}

}  // namespace

// State shared by the acceptors and all connections. Connections hold a plain reference to it, so
// it has to outlive each of them, including those still held by handlers queued in a stopped loop.
struct HttpFrontEnd::Impl {
    Impl(GameService& s, HttpOptions o) : service(s), options(std::move(o)), acceptor(io) {
        // A malformed entry throws out of the constructor; HttpFrontEnd::Check finds the same
        // error without building anything.
        for (const auto& entry : options.trustedProxies) proxies.push_back(ParseNetwork(entry));
        // hardware_concurrency may return 0 when the count is unknown, and NextLoop divides by the
        // number of loops, so there is at least one.
        if (options.threads <= 0) options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < options.threads; ++i) loops.push_back(std::make_unique<net::io_context>(1));
        if (options.requestThreads > 0) requests.emplace(static_cast<std::size_t>(options.requestThreads));
    }
    // Hands out loops in turn: with 4 loops, connections 0 to 4 go to loops 0, 1, 2, 3 and 0.
    // Metrics connections draw from the same counter.
    net::io_context& NextLoop() { return *loops[nextLoop.fetch_add(1) % loops.size()]; }

    void Accept();
    void AcceptMetrics();
    bool Admit(const net::ip::address& peer);
    void Leave(const net::ip::address& peer);
    std::string ClientAddress(const net::ip::address& peer, std::string_view forwarded) const;
    // Goes before each hand-over to the service or the request threads, and needs exactly one End
    // once the answer has been posted or sent. A missed End would leave Run waiting forever.
    void Begin() { inFlight.fetch_add(1); }
    void End() {
        // fetch_sub returns the value before the subtraction, so 1 means that nothing is in flight
        // now. Taking the mutex keeps the notification from falling between Run's check of the
        // count and its going to sleep, where it would be lost.
        if (inFlight.fetch_sub(1) == 1) {
            std::lock_guard lock(idleMutex);
            idle.notify_all();
        }
    }

    GameService& service;
    HttpOptions options;
    std::vector<ProxyNetwork> proxies;

    // Declared before the loop: connections still queued in it when it goes leave here.
    std::mutex connectionsMutex;
    // Admitted connections, equal to the sum of the counts in perAddress. Both are guarded by
    // connectionsMutex and leave out metrics connections.
    int open = 0;
    std::unordered_map<std::string, int> perAddress;

    // Requests handed to the service and not yet answered (changes wait for the writer).
    std::atomic<long> inFlight{0};
    std::mutex idleMutex;
    std::condition_variable idle;

    // One loop per I/O thread, each run by its thread alone: a connection lives on one
    // loop for good, so no loop's queue is fought over and no strand is needed.
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::atomic<std::size_t> nextLoop{0};
    net::io_context io{1};  // the acceptors'
    tcp::acceptor acceptor;
    tcp::acceptor metricsAcceptor{io};
    // Counted apart from open, so that a front end full of players can still be scraped.
    std::atomic<int> metricsOpen{0};
    std::optional<net::steady_timer> retryAccept;
    std::optional<net::steady_timer> retryMetrics;
    std::atomic<bool> running{false};
    // Set once by Stop; accept handlers that still run afterwards return without starting another
    // accept.
    std::atomic<bool> stopped{false};
    std::optional<net::thread_pool> requests;  // see HttpOptions::requestThreads
};

namespace {

// The headers every page and file carries: no script at all, styles and images from
// here only, not framed, not sniffed, no address of ours handed on.
constexpr const char* kContentSecurity =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

// What a path asks for, before it is answered (for the counts of refused requests too).
RequestKind KindOfPath(std::string_view path, const HttpFrontEnd::Impl& front);

// One client connection, kept alive only by the shared pointers in its pending handlers. When an
// operation ends without starting another, the object goes and its destructor gives the slot back.
// One request is in progress at a time: the next read starts after the answer is written, so
// parser_, response_ and the logging fields always belong to a single request.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The caller has already counted this connection, through Admit or metricsOpen, and the
    // destructor undoes that count. The buffer has room for the largest header and body plus one
    // 4096-byte read, the size WaitForRequest asks for.
    Connection(HttpFrontEnd::Impl& front, tcp::socket socket, net::ip::address peer, bool metricsOnly)
        : front_(front),
          stream_(std::move(socket)),
          peer_(peer),
          buffer_(front.options.maxHeaderBytes + front.options.maxBodyBytes + 4096),
          metricsOnly_(metricsOnly) {}
    ~Connection() {
        if (metricsOnly_) {
            front_.metricsOpen.fetch_sub(1);
        } else {
            front_.Leave(peer_);
        }
    }

    void Start() { WaitForRequest(); }

private:
    using Parser = http::request_parser<http::string_body>;
    using SteadyClock = std::chrono::steady_clock;

    // Between requests only the idle time-out runs; the header's own deadline starts
    // with the request's first byte.
    void WaitForRequest() {
        // The last read may have brought in the start of a pipelined request. Waiting for more
        // bytes then could stall on a request that is already here.
        if (buffer_.size() > 0) return ReadHeader();
        stream_.expires_after(front_.options.idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            // Going away or running out of time between requests is normal, so it is closed
            // without being counted as a refusal, unlike a time-out inside a request.
            if (ec) return self->Close();
            self->buffer_.commit(n);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        // A Beast parser reads a single message, so each request gets a new one. References into
        // the old request end here, which is why this runs only after its answer has been sent.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(front_.options.maxHeaderBytes));
        parser_->body_limit(front_.options.maxBodyBytes);
        stream_.expires_after(front_.options.headerTimeout);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->OnHeader(ec, n);
        });
    }

    void OnHeader(beast::error_code ec, std::size_t headerBytes) {
        // The parser holds its limit only while a header is incomplete; one that arrives
        // whole in one read is measured here.
        if (!ec && headerBytes > front_.options.maxHeaderBytes) ec = http::error::header_limit;
        if (ec) return Refused(ec);
        // A request without a body is complete with its header and needs no second read.
        if (parser_->is_done()) return Dispatch();
        stream_.expires_after(front_.options.bodyTimeout);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code e, std::size_t) {
            if (e) return self->Refused(e);
            self->Dispatch();
        });
    }

    // A request that could not be read whole.
    void Refused(beast::error_code ec) {
        // Dispatch did not run for this request, so the fields that Written reports are set here;
        // on a kept-open connection they would still describe the previous request. The client is
        // the direct peer, as no forwarded header was evaluated.
        began_ = SteadyClock::now();
        kind_ = RequestKind::Unreadable;
        client_ = peer_.to_string();
        if (ec == http::error::header_limit) {
            return Fail(http::status::request_header_fields_too_large, "HEADER_TOO_LARGE",
                        "the request's header is larger than " + std::to_string(front_.options.maxHeaderBytes) + " bytes");
        }
        if (ec == http::error::body_limit) {
            return Fail(http::status::payload_too_large, "TOO_LARGE",
                        "the request is larger than " + std::to_string(front_.options.maxBodyBytes) + " bytes");
        }
        // A time-out has closed the stream, so no answer can be sent. It is only counted and
        // logged, then falls into the silent close below.
        if (ec == beast::error::timeout) {
            front_.service.NoteRefusal("TOO_SLOW");
            if (front_.options.accessLog) front_.options.accessLog->RefusedConnection(client_, "TOO_SLOW");
        }
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted) {
            return Close();
        }
        Fail(http::status::bad_request, "BAD_HTTP", "the HTTP request was not understood");
    }

    // Always closes after the answer: once a request has failed midway, the next bytes cannot be
    // taken for the start of a new one.
    void Fail(http::status status, const char* code, const std::string& message) {
        front_.service.NoteRefusal(code);
        Respond(static_cast<int>(status), Dump(GameService::ErrorAnswer(code, message)), 0, true);
    }

    void Dispatch() {
        // The read deadline ends with the request; Send sets a new one for the answer. The time a
        // change waits for the writer is therefore not limited here.
        stream_.expires_never();
        began_ = SteadyClock::now();
        const auto& req = parser_->get();
        const std::string_view target(req.target().data(), req.target().size());
        const std::size_t mark = target.find('?');
        const std::string_view path = target.substr(0, mark);
        const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
        // Leaves before the address budget is charged, so scrapes cost nothing and the metrics
        // port serves no other path.
        if (metricsOnly_) return ServeMetrics(path, req.method());
        // Every X-Forwarded-For line, in order, as one list: a client's own line must not
        // hide the one our proxy appended.
        std::string forwarded;
        for (auto [at, end] = req.equal_range("X-Forwarded-For"); at != end; ++at) {
            if (!forwarded.empty()) forwarded += ',';
            forwarded.append(at->value().data(), at->value().size());
        }
        const std::string address = front_.ClientAddress(peer_, forwarded);
        client_ = address;
        // Compares the whole target, query included: "/v1/request?x=1" is not a service request
        // and ends as not found.
        if (target == "/v1/request" && req.method() == http::verb::post) {
            kind_ = RequestKind::Invalid;
            const auto authorization = req[http::field::authorization];
            auto self = shared_from_this();
            // With request threads configured, the service runs there instead of on the loop. The
            // task owns copies of the body, authorization and address, because ServiceRequest
            // holds only views.
            if (front_.requests) {
                front_.Begin();
                net::post(*front_.requests, [self, body = req.body(),
                                             auth = std::string(authorization.data(), authorization.size()), address] {
                    self->front_.service.Handle({body, auth, address}, [self](ServiceReply reply) {
                        // Only the loop's own thread may touch the stream and the response. The
                        // post comes before End, so that Run cannot finish while this callback
                        // still needs the connection.
                        net::post(self->stream_.get_executor(), [self, reply = std::move(reply)] { self->Answer(reply); });
                        self->front_.End();
                    });
                });
                return;
            }
            // The service may call back before Handle returns or later from the writer's thread,
            // and the thread id tells which. Only a call on this thread may use immediate, which
            // lives in this stack frame; a later one would write to a frame that is gone.
            const std::thread::id here = std::this_thread::get_id();
            std::optional<ServiceReply> immediate;
            front_.Begin();
            front_.service.Handle({req.body(), std::string_view(authorization.data(), authorization.size()), address},
                                  [self, here, &immediate](ServiceReply reply) {
                                      if (std::this_thread::get_id() == here) {
                                          immediate = std::move(reply);
                                          return;
                                      }
                                      // A committed change: answered on the connection's own strand.
                                      net::post(self->stream_.get_executor(),
                                                [self, reply = std::move(reply)] { self->Answer(reply); });
                                      self->front_.End();
                                  });
            // Empty means that the writer's callback will answer and call End itself. Otherwise
            // the callback left both to this block, so Begin is matched once either way.
            if (immediate) {
                Answer(*immediate);
                front_.End();
            }
            return;
        }
        // Set before the budget check, so that a 429 is counted under what was asked for.
        kind_ = KindOfPath(path, front_);
        // Health, pages, files and unknown paths cost the caller's address like any
        // request without a session, so that none is a free way to keep the service busy.
        if (auto wait = front_.service.AdmitUnmetered(address)) {
            return Respond(429, Dump(GameService::ErrorAnswer("RATE_LIMITED", "too many requests from this address")),
                           *wait, !req.keep_alive());
        }
        if (target == "/v1/health" && req.method() == http::verb::get) {
            if (front_.requests) {
                auto self = shared_from_this();
                front_.Begin();
                // The keep-alive choice is read now, on the loop, so the task needs nothing from
                // the parser.
                net::post(*front_.requests, [self, close = !req.keep_alive()] {
                    ServiceReply health = self->front_.service.Health();
                    net::post(self->stream_.get_executor(), [self, health = std::move(health), close] {
                        self->Respond(health.status, Dump(health.body), 0, close);
                    });
                    self->front_.End();
                });
                return;
            }
            const ServiceReply health = front_.service.Health();
            return Respond(health.status, Dump(health.body), health.retryAfterSeconds, !req.keep_alive());
        }
        if (req.method() == http::verb::get || req.method() == http::verb::head) {
            // Files are asked before pages, and an empty result passes the request on. HEAD takes
            // the same way as GET; RespondWeb leaves out its body.
            std::optional<WebAnswer> web;
            if (front_.options.files) web = front_.options.files->Answer(path, query);
            if (!web && front_.options.pages) web = front_.options.pages->Answer(path, query);
            if (web) return RespondWeb(std::move(*web), req);
        }
        // KindOfPath judges by path alone, so a POST to "/v1/health" arrives here marked as
        // Health. It is counted as not found, like the answer it gets.
        kind_ = RequestKind::NotFound;
        front_.service.NoteRefusal("NOT_FOUND");
        Respond(404, Dump(GameService::ErrorAnswer("NOT_FOUND", "use POST /v1/request or GET /v1/health")), 0,
                !req.keep_alive());
    }

    // Answers GET on "/metrics" and gives 404 for anything else, also when no metrics object is
    // configured. The query is already cut off, so "/metrics?x=1" works.
    void ServeMetrics(std::string_view path, http::verb method) {
        kind_ = RequestKind::Metrics;
        client_ = peer_.to_string();
        const bool close = !parser_->get().keep_alive();
        if (path != "/metrics" || method != http::verb::get || !front_.options.metrics) {
            kind_ = RequestKind::NotFound;
            return Respond(404, Dump(GameService::ErrorAnswer("NOT_FOUND", "use GET /metrics")), 0, close);
        }
        // Starts from an empty message, since headers of the previous answer on this connection
        // would otherwise be sent again.
        response_ = {};
        response_.result(http::status::ok);
        response_.version(parser_->get().version());
        response_.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        response_.set(http::field::cache_control, "no-store");
        response_.body() = front_.options.metrics->Text();
        response_.keep_alive(!close);
        response_.prepare_payload();
        Send(close);
    }

    // Runs on the connection's loop. The parser still holds the request being answered, so its
    // keep-alive wish can be read here.
    void Answer(const ServiceReply& reply) {
        kind_ = reply.kind;
        Respond(reply.status, Dump(reply.body), reply.retryAfterSeconds, !parser_->get().keep_alive());
    }

    // Sends a JSON answer; a retryAfter of 0 or less leaves out the Retry-After header.
    void Respond(int status, std::string body, int retryAfter, bool close) {
        response_ = {};
        response_.result(static_cast<unsigned>(status));
        // When no header was read whole there is no version to mirror, and 11 stands for HTTP/1.1.
        // The version is set before keep_alive, which picks its Connection header by it.
        response_.version(parser_ && parser_->is_header_done() ? parser_->get().version() : 11);
        response_.set(http::field::content_type, "application/json");
        if (retryAfter > 0) response_.set(http::field::retry_after, std::to_string(retryAfter));
        response_.body() = std::move(body);
        response_.keep_alive(!close);
        response_.prepare_payload();
        Send(close);
    }

    // A page or file: 304 when the client's copy is still good, no body for HEAD.
    void RespondWeb(WebAnswer answer, const http::request<http::string_body>& req) {
        kind_ = answer.kind;
        const bool close = !req.keep_alive();
        const auto header = [&req](http::field f) {
            const auto v = req[f];
            return std::string_view(v.data(), v.size());
        };
        const bool notModified = StillFresh(answer, header(http::field::if_none_match), header(http::field::if_modified_since));
        response_ = {};
        response_.result(static_cast<unsigned>(notModified ? 304 : answer.status));
        response_.version(req.version());
        // A 304 carries the validators and caching headers below but no content type, as it has no
        // content.
        if (!notModified) {
            response_.set(http::field::content_type, std::string(answer.contentType));
        }
        if (!answer.etag.empty()) response_.set(http::field::etag, answer.etag);
        if (!answer.lastModified.empty()) response_.set(http::field::last_modified, answer.lastModified);
        if (!answer.cacheControl.empty()) response_.set(http::field::cache_control, std::string(answer.cacheControl));
        if (answer.retryAfter > 0) response_.set(http::field::retry_after, std::to_string(answer.retryAfter));
        response_.set("Content-Security-Policy", kContentSecurity);
        response_.set("X-Content-Type-Options", "nosniff");
        response_.set("X-Frame-Options", "DENY");
        response_.set("Referrer-Policy", "no-referrer");
        response_.keep_alive(!close);
        if (notModified) {
            // No body and no length: a 304's length would be the 200's.
        } else if (req.method() == http::verb::head) {
            // States the length GET would have. prepare_payload would see the empty body and
            // announce 0.
            response_.content_length(answer.body.size());
        } else {
            response_.body() = std::move(answer.body);
            response_.prepare_payload();
        }
        Send(close);
    }

    // The last step of every answer. The write works on response_ in place, so nothing may change
    // it until the handler runs; the write time-out covers the whole answer.
    void Send(bool close) {
        stream_.expires_after(front_.options.writeTimeout);
        http::async_write(stream_, response_, [self = shared_from_this(), close](beast::error_code ec, std::size_t) {
            // Runs before the error check, so an answer that failed to reach the client is counted
            // and logged too.
            self->Written();
            if (ec) return self->Close();
            if (close) return self->Linger();
            self->WaitForRequest();
        });
    }

    // One answer done: counted and logged.
    void Written() {
        // Measured from when the request was read whole, or failed, to the end of the write. A
        // slow upload does not count; a slow download does.
        const auto took = SteadyClock::now() - began_;
        const int status = static_cast<int>(response_.result_int());
        if (front_.options.metrics) front_.options.metrics->Answered(kind_, status, took);
        if (front_.options.accessLog) front_.options.accessLog->Answered(client_, kind_, status, took);
    }

    // Closes after an answer while the client may still be sending: reads what it sends
    // for a moment and throws it away, so the answer is not lost to a reset.
    void Linger() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once and not renewed by DrainSome, so the whole draining lasts at most a second,
        // however steadily the client sends.
        stream_.expires_after(std::chrono::seconds(1));
        DrainSome();
    }
    void DrainSome() {
        stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained_ += n;
            // Stops after more than 1048576 bytes as well, so a fast sender cannot use the full
            // second. The end of the client's stream and the time-out both arrive as ec.
            if (ec || self->drained_ > (1u << 20)) return self->Close();
            self->DrainSome();
        });
    }

    // Errors are ignored, as the socket may be closed already. No new operation is started, so the
    // connection goes when its last handler does.
    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    HttpFrontEnd::Impl& front_;
    beast::tcp_stream stream_;
    net::ip::address peer_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    http::response<http::string_body> response_;
    std::array<char, 4096> scratch_{};
    std::size_t drained_ = 0;
    const bool metricsOnly_;
    RequestKind kind_ = RequestKind::Invalid;
    SteadyClock::time_point began_{};
    std::string client_;
};

// Files and pages count as such only when they are configured: "/static/a.css" is Static with a
// file source and NotFound without one.
RequestKind KindOfPath(std::string_view path, const HttpFrontEnd::Impl& front) {
    if (path == "/v1/health") return RequestKind::Health;
    if (front.options.files && (path.starts_with("/static/") || path.starts_with("/flags/"))) return RequestKind::Static;
    if (front.options.pages && (path == "/" || path.starts_with("/boards/"))) return RequestKind::Page;
    return RequestKind::NotFound;
}

}  // namespace

// Takes a slot for the address, or returns false when the total or the address's own limit is
// reached. Each true needs one Leave, which the Connection destructor makes.
bool HttpFrontEnd::Impl::Admit(const net::ip::address& peer) {
    const std::string key = peer.to_string();
    std::lock_guard lock(connectionsMutex);
    int& mine = perAddress[key];
    if (open >= options.maxConnections || mine >= options.maxConnectionsPerAddress) {
        // The lookup above created an entry of 0 for a new address. Left behind, each refused
        // address would stay in the map.
        if (mine == 0) perAddress.erase(key);
        return false;
    }
    ++open;
    ++mine;
    return true;
}

void HttpFrontEnd::Impl::Leave(const net::ip::address& peer) {
    std::lock_guard lock(connectionsMutex);
    const std::string key = peer.to_string();
    --open;
    auto it = perAddress.find(key);
    // Drops the entry with the address's last connection, so the map holds only addresses that are
    // connected now.
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
}

// The address that limits and logs go by. The forwarded list is believed only when the peer is one
// of our proxies. With the list "X, C, P2" sent by proxy P1, P2 is ours and is stepped over, C is
// not and is the answer, and X is never looked at. An empty list gives the peer itself.
std::string HttpFrontEnd::Impl::ClientAddress(const net::ip::address& peer, std::string_view forwarded) const {
    auto trusted = [&](const net::ip::address& a) {
        for (const ProxyNetwork& n : proxies) {
            if (n.Contains(a)) return true;
        }
        return false;
    };
    net::ip::address client = peer;
    if (!proxies.empty() && trusted(peer)) {
        // From the right: each hop appends the address it saw; the first that is not one
        // of our proxies is the client. Anything further left was written by the client.
        std::size_t end = forwarded.size();
        while (end > 0) {
            const std::size_t comma = forwarded.rfind(',', end - 1);
            const std::size_t begin = comma == std::string_view::npos ? 0 : comma + 1;
            std::string_view item = forwarded.substr(begin, end - begin);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
            boost::system::error_code ec;
            const auto hop = net::ip::make_address(std::string(item), ec);
            // An unreadable or empty entry ends the walk and keeps the last good hop, at worst the
            // peer.
            if (ec) break;
            client = Plain(hop);
            if (!trusted(client)) break;
            // Every hop was one of our proxies, so the leftmost is the client.
            if (comma == std::string_view::npos) break;
            end = comma;
        }
    }
    return client.to_string();
}

void HttpFrontEnd::Impl::Accept() {
    // The new socket is tied to the next loop, but this handler runs on the acceptors' context.
    // One accept is pending at a time, and each way out except stopping arranges the next.
    acceptor.async_accept(NextLoop(), [this](beast::error_code ec, tcp::socket socket) {
        if (stopped) return;
        if (ec) {
            // The acceptor was closed, so trying again would be pointless.
            if (ec == net::error::operation_aborted) return;
            // Out of descriptors and the like: try again shortly rather than spin.
            retryAccept.emplace(io, std::chrono::milliseconds(50));
            retryAccept->async_wait([this](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code peerError;
        // The client may be gone by now, and then its address cannot be read. The error is kept so
        // that such a socket is not admitted.
        const auto peer = Plain(socket.remote_endpoint(peerError).address());
        if (!peerError && Admit(peer)) {
            // Small answers go out at once instead of waiting to be joined with later data.
            // Failure to set it is ignored.
            socket.set_option(tcp::no_delay(true), peerError);
            std::make_shared<Connection>(*this, std::move(socket), peer, false)->Start();
        } else {
            service.NoteRefusal("TOO_MANY_CONNECTIONS");
            if (options.accessLog && !peerError) options.accessLog->RefusedConnection(peer.to_string(), "TOO_MANY_CONNECTIONS");
            socket.close(peerError);
        }
        Accept();
    });
}

void HttpFrontEnd::Impl::AcceptMetrics() {
    metricsAcceptor.async_accept(NextLoop(), [this](beast::error_code ec, tcp::socket socket) {
        if (stopped) return;
        if (ec) {
            if (ec == net::error::operation_aborted) return;
            retryMetrics.emplace(io, std::chrono::milliseconds(50));
            retryMetrics->async_wait([this](beast::error_code) { AcceptMetrics(); });
            return;
        }
        beast::error_code peerError;
        const auto peer = Plain(socket.remote_endpoint(peerError).address());
        // fetch_add returns the old count: with a limit of 2, old values 0 and 1 are let in and 2
        // is refused. When the peer's address could not be read, the count is not touched.
        if (!peerError && metricsOpen.fetch_add(1) < options.maxMetricsConnections) {
            std::make_shared<Connection>(*this, std::move(socket), peer, true)->Start();
        } else {
            // Takes back the count of a refused connection, but only if the condition got as far
            // as adding it.
            if (!peerError) metricsOpen.fetch_sub(1);
            socket.close(peerError);
        }
        AcceptMetrics();
    });
}

// Parses the proxy entries and drops the result, throwing std::invalid_argument at the first bad
// one.
void HttpFrontEnd::Check(const HttpOptions& options) {
    for (const auto& entry : options.trustedProxies) ParseNetwork(entry);
}

HttpFrontEnd::HttpFrontEnd(GameService& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

// Defined here, where Impl is complete; the unique_ptr could not delete it from the header.
HttpFrontEnd::~HttpFrontEnd() = default;

namespace {

// Opens, binds and listens, and returns the port in use, which for port 0 is the one the system
// chose. On failure it returns -1 with the acceptor closed, so that Run's is_open check can be
// relied on.
int OpenAcceptor(tcp::acceptor& a, net::io_context& io, const std::string& host, int port) {
    try {
        boost::system::error_code ec;
        net::ip::address address = net::ip::make_address(host, ec);
        // Not a literal address, so it is looked up as a host name, blocking the caller, and the
        // first result is used. A failed lookup throws and ends as -1.
        if (ec) {
            tcp::resolver resolver(io);
            auto found = resolver.resolve(host, std::to_string(port));
            if (found.empty()) return -1;
            address = found.begin()->endpoint().address();
        }
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        a.open(endpoint.protocol());
        // Has to come before bind; it lets a restarted server take its port again while old
        // connections are still winding down.
        a.set_option(net::socket_base::reuse_address(true));
        a.bind(endpoint);
        a.listen(SystemBacklog());
        return a.local_endpoint().port();
    } catch (const boost::system::system_error&) {
        boost::system::error_code ignored;
        a.close(ignored);
        return -1;
    }
}

}  // namespace

int HttpFrontEnd::Bind(const std::string& host, int port) { return OpenAcceptor(impl_->acceptor, impl_->io, host, port); }

int HttpFrontEnd::BindMetrics(const std::string& host, int port) {
    return OpenAcceptor(impl_->metricsAcceptor, impl_->io, host, port);
}

int HttpFrontEnd::OpenConnections() const {
    std::lock_guard lock(impl_->connectionsMutex);
    return impl_->open;
}

// Blocks until Stop and returns true, or returns false at once when Bind has not succeeded. The
// metrics port is optional.
bool HttpFrontEnd::Run() {
    auto& f = *impl_;
    if (!f.acceptor.is_open()) return false;
    f.Accept();
    if (f.metricsAcceptor.is_open()) f.AcceptMetrics();
    std::vector<std::thread> threads;
    // run() returns as soon as a loop has nothing to do, so without these guards the threads would
    // end before the first connection arrived.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep;
    for (auto& loop : f.loops) {
        keep.push_back(net::make_work_guard(*loop));
        threads.emplace_back([&loop] { loop->run(); });
    }
    f.running = true;
    f.io.run();  // until Stop()
    // The guards keep the loops busy, so they must be stopped explicitly. Open connections are not
    // finished; their handlers stay queued until the loops are destroyed.
    for (auto& loop : f.loops) loop->stop();
    for (auto& t : threads) t.join();
    f.running = false;
    // Changes still with the writer answer into the stopped loop; wait for them so that
    // nothing calls back after we are gone.
    {
        std::unique_lock lock(f.idleMutex);
        // The loop threads are joined by now and no new request can begin, so the count can only
        // fall.
        f.idle.wait(lock, [&f] { return f.inFlight.load() == 0; });
    }
    // A task may have called End and still be returning, so the request threads are joined as
    // well.
    if (f.requests) f.requests->join();
    return true;
}

bool HttpFrontEnd::IsRunning() const { return impl_->running; }

// May be called from any thread and more than once; only the first call acts. The closing is
// posted because the acceptors belong to the thread that runs io. Called before Run, it stays
// queued and makes Run end right after it starts.
void HttpFrontEnd::Stop() {
    auto& f = *impl_;
    if (f.stopped.exchange(true)) return;
    net::post(f.io, [&f] {
        boost::system::error_code ignored;
        f.acceptor.close(ignored);
        f.metricsAcceptor.close(ignored);
        f.io.stop();
    });
}

}  // namespace fb::service
