#include "tools/solver/ForkedTries.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <list>
#include <map>
#include <system_error>
#include <type_traits>

#include "game/globals/GameGlobals.h"
#include "game/objects/Rotation2D.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"

namespace solver {

namespace fs = std::filesystem;
using game::GameGlobals;

namespace {

// Forks a child that dies with its parent, so a search stopped from outside leaves no
// tries running.
pid_t ForkChild() {
    // Taken before the fork for the child's check below. If the parent dies before prctl takes
    // effect, no signal comes, but getppid has changed and the child exits by itself.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    }
    return pid;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A holder and the search talk over a socket pair of whole messages: an action index one
// way, reports the other. A holder that is gone reads as the end, never as a signal.
bool Send(int fd, const void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(size);
    }
}

bool Receive(int fd, void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(size);
    }
}

// What a holder tells the search.
struct Report {
    enum Kind : int { Ready, Unplayable, Tried, Lost };
    Kind kind = Ready;
    int action = -1;
    Outcome outcome;
};
static_assert(std::is_trivially_copyable_v<Report>);

// Waits for any of `fds` to have something (or its end) to read; returns their indices.
std::vector<size_t> Readable(std::vector<pollfd>& fds) {
    std::vector<size_t> ready;
    while (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno != EINTR) return ready;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents != 0) ready.push_back(i);
    }
    return ready;
}

}  // namespace

ForkedTries::ForkedTries(const Setup& setup, const DistanceMap& map, const Pace& pace, fs::path work, int jobs)
    : setup_(setup), map_(map), pace_(pace), work_(std::move(work)), jobs_(jobs) {}

void ForkedTries::Holder(const Job& job, const fs::path& data, int channel) const {
    LevelPlay level(setup_, map_);
    const bool stands = level.Start(data) && level.Play(ScriptOf(*job.steps, pace_));
    Report hello;
    hello.kind = stands ? Report::Ready : Report::Unplayable;
    bool open = Send(channel, &hello, sizeof hello) && stands;
    struct Running {
        pid_t pid;
        int action;
    };
    std::map<int, Running> running;  // by the read end of the child's pipe
    while (open || !running.empty()) {
        std::vector<pollfd> fds;
        if (open) fds.push_back({channel, POLLIN, 0});
        for (const auto& [fd, child] : running) fds.push_back({fd, POLLIN, 0});
        const std::vector<size_t> ready = Readable(fds);
        if (ready.empty()) break;
        for (size_t i : ready) {
            const int fd = fds[i].fd;
            if (fd == channel) {
                int action = -1;
                if (!Receive(channel, &action, sizeof action) || action < 0 ||
                    static_cast<size_t>(action) >= job.actions->size()) {
                    open = false;  // the search wants no more
                    continue;
                }
                int out[2];
                const pid_t pid = ::pipe(out) == 0 ? ForkChild() : -1;
                if (pid == 0) {
                    ::close(out[0]);
                    ::close(channel);
                    for (const auto& [other, child] : running) ::close(other);
                    // Its own files beside the holder's, so two tries never write the same record.
                    const std::string own = "-" + std::to_string(::getpid()) + ".dat";
                    GameGlobals::FilePathLevelInfo = (data / ("Li" + own)).string();
                    GameGlobals::FilePathSettingsInfo = (data / ("Si" + own)).string();
                    GameGlobals::FilePathPlayerInfo = (data / ("Pi" + own)).string();
                    const Action& a = (*job.actions)[static_cast<size_t>(action)];
                    Outcome o;
                    if (job.tail) {
                        std::vector<Step> steps(1);
                        steps[0].action = a;
                        steps[0].waitFrames = job.waitFrames;
                        steps.insert(steps.end(), job.tail->begin(), job.tail->end());
                        o.launched = true;
                        o.completed = PlaySteps(level, steps, pace_);
                    } else {
                        o = Try(level, a, pace_, job.checkpoint);
                    }
                    WriteAll(out[1], &o, sizeof o);
                    std::error_code ec;
                    for (const std::string* f : {&GameGlobals::FilePathLevelInfo, &GameGlobals::FilePathSettingsInfo,
                                                 &GameGlobals::FilePathPlayerInfo}) {
                        if (fs::exists(*f, ec)) fs::remove(*f, ec);
                    }
                    ::_exit(0);
                }
                if (pid < 0) {
                    Report lost;
                    lost.kind = Report::Lost;
                    lost.action = action;
                    Send(channel, &lost, sizeof lost);
                    continue;
                }
                ::close(out[1]);
                running[out[0]] = {pid, action};
            } else {
                const auto it = running.find(fd);
                Report r;
                r.action = it->second.action;
                r.kind = ReadAll(fd, &r.outcome, sizeof r.outcome) ? Report::Tried : Report::Lost;
                ::close(fd);
                int status = 0;
                ::waitpid(it->second.pid, &status, 0);
                running.erase(it);
                if (!Send(channel, &r, sizeof r)) open = false;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    // The engine needs no tidying: the process ends here.
    ::_exit(0);
}

// Schedules replays and tries itself: at most `jobs_` of them work at once. A holder
// forks a try in about a third of the time a try takes, so it keeps at most
// `kTriesEachHolder` running: with few states, more holders replay the same state. The
// earliest job's tries go first, and the next job's replay starts while the last tries run.
void ForkedTries::Expand(const std::vector<Job>& jobs, const std::function<bool(size_t, const std::vector<Outcome>&)>& done) const {
    constexpr size_t kTriesEachHolder = 3;
    struct Holding {
        pid_t pid = -1;
        int channel = -1;
        size_t job = 0;
        bool ready = false;      // its replay is over
        size_t inFlight = 0;     // tries sent and not yet reported
    };
    struct Left {
        size_t next = 0;     // the next action to send
        size_t missing = 0;  // outcomes not yet in
        size_t starting = 0; // holders still replaying
    };
    const size_t slots = static_cast<size_t>(std::max(1, jobs_));
    const size_t mostHolders = 2 * slots;
    std::vector<std::vector<Outcome>> results(jobs.size());
    std::vector<Left> left(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        results[i].resize(jobs[i].actions->size());
        for (size_t k = 0; k < results[i].size(); ++k) results[i][k].action = static_cast<int>(k);
        left[i].missing = results[i].size();
    }
    std::list<Holding> holders;
    size_t started = 0, delivered = 0, busy = 0;

    auto actionsOf = [&](size_t i) { return jobs[i].actions->size(); };
    auto unsent = [&] {
        size_t n = 0;
        for (size_t i = delivered; i < started; ++i) n += actionsOf(i) - left[i].next;
        return n;
    };
    // No more tries for job `i`: its holders end once their running tries are in.
    auto closeJob = [&](size_t i) {
        left[i].next = actionsOf(i);
        for (Holding& h : holders) {
            if (h.job == i) ::shutdown(h.channel, SHUT_WR);
        }
    };
    // What is not tried keeps the outcome of a try that never launched.
    auto giveUp = [&](size_t i) {
        left[i].missing -= std::min(left[i].missing, actionsOf(i) - left[i].next);
        closeJob(i);
    };
    auto hold = [&](size_t i) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) return giveUp(i);
        const pid_t pid = ForkChild();
        if (pid == 0) {
            ::close(pair[0]);
            for (const Holding& h : holders) ::close(h.channel);
            Holder(jobs[i], work_ / ("data-" + std::to_string(i) + "-" + std::to_string(::getpid())), pair[1]);
        }
        ::close(pair[1]);
        if (pid < 0) {
            ::close(pair[0]);
            return giveUp(i);
        }
        holders.push_back({pid, pair[0], i});
        ++left[i].starting;
        ++busy;
    };
    auto reap = [&](std::list<Holding>::iterator it) {
        ::close(it->channel);
        int status = 0;
        ::waitpid(it->pid, &status, 0);
        holders.erase(it);
    };

    for (;;) {
        // Outcomes go out in the order of the jobs, so a stop falls at the same place for any `jobs`.
        bool stop = false;
        while (delivered < jobs.size() && delivered < started && left[delivered].missing == 0 && !stop) {
            stop = done(delivered, results[delivered]);
            ++delivered;
        }
        if (stop || delivered == jobs.size()) break;

        while (busy < slots) {
            Holding* best = nullptr;  // the ready holder with the fewest tries running, the earliest job first
            for (Holding& h : holders) {
                if (!h.ready || h.inFlight >= kTriesEachHolder || left[h.job].next >= actionsOf(h.job)) continue;
                if (!best || h.inFlight < best->inFlight || (h.inFlight == best->inFlight && h.job < best->job)) best = &h;
            }
            if (holders.size() < mostHolders && (!best || unsent() < slots)) {
                if (started < jobs.size()) {
                    const size_t i = started++;
                    if (left[i].missing > 0) hold(i);
                    continue;
                }
                if (!best) {
                    // Every job has its holder: another one for the earliest job with tries to share.
                    size_t i = delivered;
                    while (i < started && (left[i].starting > 0 || actionsOf(i) - left[i].next < 2 * kTriesEachHolder)) ++i;
                    if (i < started) {
                        hold(i);
                        continue;
                    }
                }
            }
            if (!best) break;
            const int action = static_cast<int>(left[best->job].next);
            if (!Send(best->channel, &action, sizeof action)) break;  // it is gone: its end says so below
            ++best->inFlight;
            ++busy;
            if (++left[best->job].next == actionsOf(best->job)) closeJob(best->job);
        }
        if (holders.empty()) continue;  // a job without tries, or a holder that could not start

        std::vector<pollfd> fds;
        std::vector<std::list<Holding>::iterator> of;
        for (auto it = holders.begin(); it != holders.end(); ++it) {
            fds.push_back({it->channel, POLLIN, 0});
            of.push_back(it);
        }
        for (size_t i : Readable(fds)) {
            Holding& h = *of[i];
            Left& job = left[h.job];
            Report r;
            if (!Receive(h.channel, &r, sizeof r)) {
                // Its end. Tries it did not report, and a job it could not finish, keep the
                // outcome of a try that never launched.
                busy -= h.inFlight + (h.ready ? 0 : 1);
                job.missing -= std::min(job.missing, h.inFlight);
                if (!h.ready) --job.starting;
                if (!h.ready || h.inFlight > 0) giveUp(h.job);
                reap(of[i]);
                continue;
            }
            switch (r.kind) {
                case Report::Ready:
                case Report::Unplayable:
                    if (h.ready) break;
                    h.ready = true;
                    --job.starting;
                    --busy;
                    if (r.kind == Report::Unplayable) giveUp(h.job);
                    break;
                case Report::Tried:
                case Report::Lost:
                    if (r.action < 0 || static_cast<size_t>(r.action) >= results[h.job].size() || h.inFlight == 0) break;
                    if (r.kind == Report::Tried) {
                        r.outcome.action = r.action;
                        results[h.job][static_cast<size_t>(r.action)] = r.outcome;
                    }
                    --h.inFlight;
                    --busy;
                    if (job.missing > 0) --job.missing;
                    break;
            }
        }
    }
    // Stopped: the jobs after the stop are not wanted (their tries die with their holders).
    for (Holding& h : holders) ::kill(h.pid, SIGKILL);
    while (!holders.empty()) reap(holders.begin());
}

Check ForkedTries::PlayHere(const std::string& script, DistanceMap* map, LevelFacts* facts, const std::string& trace) const {
    Check c;
    LevelPlay level(setup_, map ? *map : map_);
    c.loaded = level.Start(work_ / "fresh");
    if (!c.loaded) return c;
    level.ResetEvents();
    std::ofstream path;
    if (!trace.empty()) path.open(trace, std::ios::trunc);
    bool shown = false;
    level.Play(script, [&] {
        if (!path.is_open()) return;
        if (shown && !level.BallShown()) path << "\n";
        shown = level.BallShown();
        if (shown) path << level.Position().x << "," << level.Position().y << " ";
    });
    if (facts) *facts = LevelFacts::Of(level.Engine());
    if (map) {
        // Turning things (blades, platforms) stand anywhere later: the map goes around
        // fixed terrain only.
        for (game::Rotation2D* r : level.Engine().FindComponents<game::Rotation2D>(true)) {
            bool solid = false;
            for (fb::Collider2D* c : r->Object().GetComponentsInChildren<fb::Collider2D>(true)) solid = solid || !c->isTrigger.Get();
            if (solid) r->Object().SetActive(false);
        }
        map->Build(level.Engine());
    }
    c.completed = level.Portal();
    c.lives = level.Lives();
    const fb::Vec2 at = level.Position();
    c.x = at.x;
    c.y = at.y;
    c.currency = GameGlobals::PlayerData.MainCurrency;
    return c;
}

Check ForkedTries::PlayInChild(const std::string& script, const std::string& trace) const {
    Check c;
    int fds[2];
    if (::pipe(fds) != 0) return c;
    const pid_t pid = ForkChild();
    if (pid == 0) {
        ::close(fds[0]);
        const Check r = PlayHere(script, nullptr, nullptr, trace);
        WriteAll(fds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        ReadAll(fds[0], &c, sizeof c);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return c;
}

}  // namespace solver
