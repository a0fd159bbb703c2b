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

#include "server/GameService.h"
#include "server/HttpFrontEnd.h"
#include "server/SqliteScoreStore.h"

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
    auto* front = new fb::service::HttpFrontEnd(*service, options);
    g_port = front->Bind("127.0.0.1", 0);
    if (g_port <= 0) __builtin_trap();
    std::thread([front] { front->Run(); }).detach();
    while (!front->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(g_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Our side closes with a reset (linger 0), so thousands of connections a second leave no
    // TIME_WAIT behind to use up the loopback's ports.
    linger noWait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noWait, sizeof noWait);
    int tries = 0;
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRNOTAVAIL && errno != EAGAIN && errno != EINTR) __builtin_trap();  // stopped serving
        if (++tries == 100) __builtin_trap();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may close early on a bad request
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A change waits for the store's commit, which a loaded disk can stall for seconds: only a
        // connection left open well beyond that is a hang.
        if (::poll(&p, 1, 20000) <= 0) __builtin_trap();
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!reply.empty() && reply.rfind("HTTP/1.", 0) != 0) __builtin_trap();
    return 0;
}
