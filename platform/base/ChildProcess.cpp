/*
 * Forks and runs a program whose output comes back through one non-blocking pipe. Start makes the
 * pipe and the child; after that the caller drives everything by calling Poll, which drains the
 * pipe, reaps the child and enforces the time limit, and collects the text with TakeLines. The
 * process id and the pipe end live separately: the id is given up once the child is reaped, the
 * pipe when it reaches its end or on Kill.
 */
#include "platform/base/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace fb {
namespace {

// The steady clock, so that a change of the system time cannot shorten or stretch a limit.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A line longer than this is cut into pieces of it, so a child cannot fill the game's memory.
constexpr size_t kMaxLine = 16 * 1024;
// Lines kept unread at most; older ones go first.
constexpr size_t kMaxLines = 4096;

}  // namespace

ChildProcess::~ChildProcess() { Kill(); }

std::string ChildProcess::SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, static_cast<size_t>(n));
}

double ChildProcess::Seconds() const { return started_ > 0 ? Now() - started_ : 0; }

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildLimits& limits, std::string& error) {
    // Kill marks a program that was still running as killed and ended, so the flags are cleared
    // after it, not before. A start that then fails leaves Started() false.
    Kill();
    pid_ = -1;
    pending_.clear();
    lines_.clear();
    ended_ = timedOut_ = killed_ = false;
    exitCode_ = -1;
    if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0) {
        error = (argv.empty() ? std::string("nothing to run") : argv[0] + ": " + std::strerror(errno));
        return false;
    }
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs the game starts; the copies dup2 makes
    // in the child lose that flag and survive the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (devNull >= 0) ::close(devNull);
        return false;
    }
    // A failed execv ends the child with 127, so the caller sees a successful Start and later an
    // ExitCode() of 127.
    if (pid == 0) {
        ::setpgid(0, 0);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close_range(3, ~0u, 0);
        if (limits.memoryBytes > 0) {
            const rlimit memory{limits.memoryBytes, limits.memoryBytes};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        // The processor time as a second fence behind the parent's clock.
        const rlim_t cpu = static_cast<rlim_t>(limits.seconds) + 5;
        const rlimit processor{cpu, cpu};
        ::setrlimit(RLIMIT_CPU, &processor);
        ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + limits.niceness);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that a kill right after the start reaches the group
    ::close(pipeFds[1]);
    if (devNull >= 0) ::close(devNull);
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    out_ = pipeFds[0];
    started_ = Now();
    limit_ = limits.seconds;
    return true;
}

void ChildProcess::Read() {
    if (out_ < 0) return;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            size_t start = 0;
            for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
                lines_.push_back(pending_.substr(start, nl - start));
            }
            // What follows the last newline waits for the next read: "ab\ncd" yields the line "ab"
            // and keeps "cd".
            pending_.erase(0, start);
            while (pending_.size() > kMaxLine) {
                lines_.push_back(pending_.substr(0, kMaxLine));
                pending_.erase(0, kMaxLine);
            }
            if (lines_.size() > kMaxLines) lines_.erase(lines_.begin(), lines_.end() - kMaxLines);
            continue;
        }
        // EAGAIN just means nothing more for now. End of file or a real error closes the pipe, and
        // a last line without its newline is handed over first.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            if (!pending_.empty()) lines_.push_back(pending_);
            pending_.clear();
            ::close(out_);
            out_ = -1;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

void ChildProcess::Reap(bool wait) {
    if (pid_ <= 0) return;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    if (r == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // What the program left behind in its group (the solver's forks) goes with it.
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
        ended_ = true;
    } else if (r < 0 && errno != EINTR) {
        // waitpid failed, as it does when there is no such child: treated as ended, with the exit
        // code left at -1.
        pid_ = -1;
        ended_ = true;
    }
}

bool ChildProcess::Poll() {
    Read();
    Reap(false);
    if (pid_ > 0 && limit_ > 0 && Seconds() > limit_) {
        timedOut_ = true;
        ::kill(-pid_, SIGKILL);
        Reap(true);
    }
    // The program may have written more between the Read above and its end, so the pipe is drained
    // once more.
    if (ended_) Read();
    return pid_ > 0;
}

std::vector<std::string> ChildProcess::TakeLines() {
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

// killed_ is set just for a program still running; after its end this merely closes the pipe.
// Lines already split off stay there for TakeLines.
void ChildProcess::Kill() {
    if (pid_ > 0) {
        killed_ = true;
        ::kill(-pid_, SIGKILL);
        Reap(true);
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

}  // namespace fb
