// The score server's HTTP request parsing, through its public front end: each input is sent as
// the bytes of one connection to a front end on a loopback port (then half-closed), and whatever
// comes back must be an HTTP answer. The server must neither crash nor stop answering.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "server/BoardPages.h"
#include "server/GameService.h"
#include "server/HttpFrontEnd.h"
#include "server/SqliteScoreStore.h"
#include "server/StaticFiles.h"

namespace {

int g_port = -1;

// Never destroyed: the front end's thread serves until the process ends.
void StartServer() {
    const std::string folder = std::filesystem::temp_directory_path() / ("fuzz-http-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fb::service::SqliteScoreStore::Options storeOptions;
    storeOptions.syncEveryCommit = false;
    auto* store = new fb::service::SqliteScoreStore(folder + "/service.db", storeOptions);
    fb::service::ServiceOptions serviceOptions;
    serviceOptions.limits = fb::service::ServiceLimits::None();
    auto* service = new fb::service::GameService(*store, serviceOptions);
    fb::service::HttpOptions options;
    options.threads = 1;
    options.idleTimeout = std::chrono::milliseconds(500);
    options.headerTimeout = std::chrono::milliseconds(500);
    options.bodyTimeout = std::chrono::milliseconds(500);
    // Thousands of connections a second from one address: the parser is under test here, not the
    // connection limits.
    options.maxConnections = 1 << 20;
    options.maxConnectionsPerAddress = 1 << 20;
    // The board pages read their query strings: they are under test too.
    auto* files = new fb::service::StaticFiles();
    options.files = files;
    options.pages = new fb::service::BoardPages(*store, *files);
    auto* front = new fb::service::HttpFrontEnd(*service, options);
    g_port = front->Bind("127.0.0.1", 0);
    if (g_port <= 0) __builtin_trap();
    std::thread([front] { front->Run(); }).detach();
    while (!front->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// libFuzzer's -timeout watchdog is a SIGALRM every timeout/2 + 1 seconds, delivered to whichever
// thread it lands on. When that is this one, inside connect, poll, send or recv, the call fails with
// EINTR: that is no answer from the server, so every call here carries on until its deadline.
using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline`; false once it has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left) + 1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// A connection, or -1 once the server does not take one before `deadline`.
int Connect(Clock::time_point deadline) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(g_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (Clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        // Our side closes with a reset (linger 0) where it can.
        linger noWait{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noWait, sizeof noWait);
        int error = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            error = errno;
            if (error == EINPROGRESS || error == EINTR) {
                socklen_t length = sizeof error;
                error = WaitFor(fd, POLLOUT, deadline) ? 0 : ETIMEDOUT;
                if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            }
        }
        if (error == 0) return fd;
        ::close(fd);
        // Out of local ports for a moment: try again; anything else means the server is gone.
        if (error != EADDRNOTAVAIL && error != EAGAIN) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Well beyond any answer, even one that waits for a commit on a loaded machine: past it, a hang.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    const int fd = Connect(deadline);
    if (fd < 0) __builtin_trap();  // stopped serving
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLOUT, deadline)) __builtin_trap();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the server may close early on a bad request
        }
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLIN, deadline)) __builtin_trap();  // neither answered nor closed: a hang
        } else {
            break;  // closed (a reset after a refusal counts as closed)
        }
    }
    ::close(fd);
    if (!reply.empty() && reply.rfind("HTTP/1.", 0) != 0) __builtin_trap();
    return 0;
}
