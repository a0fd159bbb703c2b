#pragma once
// The real flingball-server as a child process on a free loopback port: started, killed
// with SIGKILL or stopped with SIGTERM, and its log read back.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb::service {

class ServerProcess {
public:
    // `listen` as for --listen; port 0 lets the server pick one. `fileSizeLimit` (bytes,
    // 0: none) caps every file the server writes, as a full disk would.
    ServerProcess(const std::string& database, std::vector<std::string> extra = {},
                  const std::string& listen = "127.0.0.1:0", rlim_t fileSizeLimit = 0) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> args = {FB_BINARY_DIR "/server/flingball-server", "--listen", listen, "--db", database};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            if (fileSizeLimit > 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        // Wait for "started on 127.0.0.1:PORT".
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (port_ == 0) {
            if (!ReadSome(deadline)) throw std::runtime_error("flingball-server did not start: " + log_);
            const auto at = log_.find("started on ");
            const auto end = log_.find(" with ", at);
            if (at != std::string::npos && end != std::string::npos) {
                const std::string address = log_.substr(at + 11, end - at - 11);
                port_ = std::stoi(address.substr(address.rfind(':') + 1));
            }
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) Kill();
        if (out_ >= 0) close(out_);
    }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Kill() {
        kill(pid_, SIGKILL);
        Reap();
    }
    // SIGTERM; the exit status (-1 if it did not exit normally).
    int Terminate() {
        kill(pid_, SIGTERM);
        return Reap();
    }
    // Everything the server has logged; complete once it has ended.
    const std::string& Log() { return log_; }

private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        log_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    int Reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        while (ReadSome(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string log_;
};

}  // namespace fb::service
