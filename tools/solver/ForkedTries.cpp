/*
 * Runs tries in parallel through two levels of processes. Expand forks one holder per job; the
 * holder replays the job's steps once and forks a child for each action. An outcome travels from
 * child to holder through a pipe, and from holder to Expand through a file, after which `done`
 * hears it. Outcome and Check cross these borders as raw bytes, so they must hold plain data
 * without pointers or owning members. PlayHere and PlayInChild instead play one whole script from
 * a fresh start.
 */
#include "tools/solver/ForkedTries.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <system_error>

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

// write may take fewer bytes than asked, so the loop goes on with the rest.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A read of 0 means the writer has gone. It counts as failure, so a child that died early is not
// mistaken for a result.
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ForkedTries::ForkedTries(const Setup& setup, const DistanceMap& map, fs::path work, int jobs)
    : setup_(setup), map_(map), work_(std::move(work)), jobs_(jobs) {}

// Plays the job's script once, then forks a child per action, `children` at a time.
std::vector<Outcome> ForkedTries::Holder(const Job& job, int children, const fs::path& data) const {
    const std::vector<Action>& actions = *job.actions;
    std::vector<Outcome> results(actions.size());
    // Set before anything can fail: a level that does not start or a child that dies leaves a
    // default outcome in its place. The result therefore has one entry per action, in the same
    // order.
    for (size_t i = 0; i < actions.size(); ++i) results[i].action = static_cast<int>(i);
    LevelPlay level(setup_, map_);
    if (!level.Start(data) || !level.Play(ScriptOf(*job.steps))) return results;
    struct Running {
        int fd;
        size_t index;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;
    // Children end in any order, so the pid leads back to the pipe and the action. The pipe is
    // read only after the child has exited, which means an Outcome must fit into the pipe's
    // buffer; otherwise the child would block in write and never end.
    auto reap = [&] {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        if (it == running.end()) return;
        Outcome o;
        if (ReadAll(it->second.fd, &o, sizeof o)) {
            o.action = static_cast<int>(it->second.index);
            results[it->second.index] = o;
        }
        ::close(it->second.fd);
        running.erase(it);
    };
    // Starts children while there are free slots, and otherwise waits for one to end.
    while (next < actions.size() || !running.empty()) {
        if (next < actions.size() && static_cast<int>(running.size()) < children) {
            int fds[2];
            if (::pipe(fds) != 0) break;
            const pid_t pid = ForkChild();
            if (pid == 0) {
                ::close(fds[0]);
                // Its own files, so two tries never write the same record.
                const fs::path slot = data.string() + "-t" + std::to_string(::getpid());
                std::error_code ec;
                fs::create_directories(slot, ec);
                // These globals change in the child's copy of memory only; the holder and the
                // other tries keep their own paths.
                GameGlobals::FilePathLevelInfo = (slot / "Li.dat").string();
                GameGlobals::FilePathSettingsInfo = (slot / "Si.dat").string();
                GameGlobals::FilePathPlayerInfo = (slot / "Pi.dat").string();
                // The try plays on in the forked copy of the level, so the holder's level stays at
                // the end of the script for the next fork.
                Outcome o = Try(level, actions[next], job.checkpoint);
                WriteAll(fds[1], &o, sizeof o);
                fs::remove_all(slot, ec);
                ::_exit(0);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                break;
            }
            running[pid] = {fds[0], next++};
        } else {
            reap();
        }
    }
    while (!running.empty()) reap();
    return results;
}

void ForkedTries::Expand(const std::vector<Job>& jobs, const std::function<bool(size_t, const std::vector<Outcome>&)>& done) const {
    const int holders = std::max(1, std::min<int>(jobs_, static_cast<int>(jobs.size())));
    // One more child than cores: the holder's own replay and the forks then hide behind the others.
    const int jobsEach = std::max(1, jobs_ / holders) + 1;
    std::map<pid_t, size_t> running;
    size_t next = 0;
    bool stop = false;
    auto file = [this](size_t i) { return work_ / ("holder-" + std::to_string(i) + ".bin"); };
    auto reap = [&] {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        if (it == running.end()) return;
        const size_t i = it->second;
        running.erase(it);
        // A holder that died without writing leaves this empty, and `done` still hears of the job,
        // with no outcomes.
        std::vector<Outcome> results;
        {
            std::ifstream in(file(i), std::ios::binary);
            Outcome o;
            while (in.read(reinterpret_cast<char*>(&o), sizeof o)) results.push_back(o);
        }
        std::error_code ec;
        fs::remove(file(i), ec);
        // `done` stands left of the || so that it is called for each holder that ends, also after
        // an earlier one has asked to stop.
        stop = done(i, results) || stop;
    };
    // After a stop no new holder starts, but those running are waited for and reported.
    while ((next < jobs.size() && !stop) || !running.empty()) {
        if (next < jobs.size() && !stop && static_cast<int>(running.size()) < holders) {
            const size_t i = next++;
            const pid_t pid = ForkChild();
            if (pid == 0) {
                // Each job needs its own data folder because LevelPlay::Start empties the one it
                // is given.
                const std::vector<Outcome> r = Holder(jobs[i], jobsEach,
                                                      work_ / ("data-" + std::to_string(i)));
                std::ofstream out(file(i), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size() * sizeof(Outcome)));
                // Closed by hand because _exit runs no destructors, and bytes still buffered would
                // be lost.
                out.close();
                ::_exit(0);
            }
            if (pid < 0) break;
            running[pid] = i;
        } else {
            reap();
        }
    }
}

// A map passed in also serves the play itself, before Build has filled it; only after the script
// has run is it built from the level.
Check ForkedTries::PlayHere(const std::string& script, DistanceMap* map, LevelFacts* facts) const {
    Check c;
    LevelPlay level(setup_, map ? *map : map_);
    c.loaded = level.Start(work_ / "fresh");
    if (!c.loaded) return c;
    level.ResetEvents();
    level.Play(script);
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

// If the pipe or the fork fails, or the child dies before answering, the default Check comes back
// with `loaded` false.
Check ForkedTries::PlayInChild(const std::string& script) const {
    Check c;
    int fds[2];
    if (::pipe(fds) != 0) return c;
    const pid_t pid = ForkChild();
    if (pid == 0) {
        ::close(fds[0]);
        const Check r = PlayHere(script);
        WriteAll(fds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        // Read before the wait, so the child cannot hang on a full pipe.
        ReadAll(fds[0], &c, sizeof c);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return c;
}

}  // namespace solver
