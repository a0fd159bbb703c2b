#pragma once
// A program run beside the game (the solver, a headless replay of a shared level's proof), in
// its own process group and within limits: a wall-clock time, an address-space cap and a lower
// priority. What it writes to its standard output and error is read without blocking, line by
// line, while the game's frames go on; the whole group is killed when the time is up, on
// Kill(), and when the ChildProcess goes.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fb {

struct ChildLimits {
    double seconds = 60;     // wall clock, from the start; then the group is killed
    size_t memoryBytes = 0;  // the address space of each process of it (0: no cap)
    int niceness = 10;       // added to the game's
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `argv` (argv[0] a path to the program); false with why when it cannot start.
    bool Start(const std::vector<std::string>& argv, const ChildLimits& limits, std::string& error);
    // Reads what it wrote and whether it has ended (reaped); kills it once its time is up.
    // True while it runs.
    bool Poll();
    // The whole lines it wrote since the last call.
    std::vector<std::string> TakeLines();
    void Kill();

    bool Started() const { return pid_ > 0 || ended_; }
    bool Ended() const { return ended_; }
    bool TimedOut() const { return timedOut_; }
    bool Killed() const { return killed_; }
    int ExitCode() const { return exitCode_; }  // -1 when a signal ended it
    double Seconds() const;                     // since the start

    // This program's own file (/proc/self/exe), for running another copy of it.
    static std::string SelfPath();

private:
    void Read();
    void Reap(bool wait);

    pid_t pid_ = -1;
    int out_ = -1;
    double started_ = 0;
    double limit_ = 0;
    std::string pending_;
    std::vector<std::string> lines_;
    bool ended_ = false, timedOut_ = false, killed_ = false;
    int exitCode_ = -1;
};

}  // namespace fb
