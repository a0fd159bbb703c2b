#pragma once
// A private PostgreSQL cluster for the score service's tests: in its own temporary
// folder, on a unix socket there (nothing on the network), run as an unprivileged user
// when the tests run as root, and stopped when the owner goes (also if the test process
// dies: the engine gets a signal when its parent ends). The first cluster made by a user
// is kept as a template folder, so later test processes copy it instead of running
// initdb again. PostgreSQL is found through pg_config, whatever its version; scripts/setup
// installs it, and a test that needs it fails (never skips) without it.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fbtest {

// The folder of PostgreSQL's server programs, as pg_config tells; empty if there is none.
inline const std::string& PostgresBin() {
    static const std::string bin = [] {
        std::string out;
        if (FILE* p = popen("pg_config --bindir 2>/dev/null", "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        if (out.empty() || access((out + "/postgres").c_str(), X_OK) != 0) return std::string();
        return out;
    }();
    return bin;
}

// The user the engines run as: ourselves, or "nobody" when we are root (PostgreSQL will
// not run as root).
struct EngineUser {
    uid_t uid = getuid();
    gid_t gid = getgid();
    bool switchUser = false;

    static EngineUser Pick() {
        EngineUser u;
        if (geteuid() != 0) return u;
        if (const passwd* p = getpwnam("nobody")) {
            u.uid = p->pw_uid;
            u.gid = p->pw_gid;
            u.switchUser = true;
        }
        return u;
    }
    void Own(const std::filesystem::path& path) const {
        if (!switchUser) return;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            if (lchown(entry.path().c_str(), uid, gid) != 0) throw std::runtime_error("chown " + entry.path().string());
        }
        if (chown(path.c_str(), uid, gid) != 0) throw std::runtime_error("chown " + path.string());
    }
};

// Runs argv as the engine user; the child gets `deathSignal` when this process ends.
inline pid_t Spawn(const EngineUser& user, const std::vector<std::string>& args, const std::string& logFile,
                   int deathSignal = SIGTERM) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (user.switchUser) {
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(126);
        }
        // Set after the user change, which would clear it.
        prctl(PR_SET_PDEATHSIG, deathSignal);
        if (getppid() != parent) _exit(125);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline int WaitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder under the temporary directory that the engine user may enter.
inline std::filesystem::path EngineFolder(const std::string& what, const EngineUser& user) {
    static int counter = 0;
    auto path = std::filesystem::temp_directory_path() /
                ("fb-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    chmod(path.c_str(), 0700);
    user.Own(path);
    return path;
}

class PostgresCluster {
public:
    // Throws if PostgreSQL is not installed (run scripts/setup) or does not start.
    PostgresCluster() : user_(EngineUser::Pick()), bin_(PostgresBin()) {
        if (bin_.empty()) throw std::runtime_error("PostgreSQL is not installed (pg_config --bindir): run scripts/setup");
        folder_ = EngineFolder("pg", user_);
        CopyTemplate(folder_ / "data");
        Start();
    }
    ~PostgresCluster() {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // libpq connection string for a database (made if missing).
    std::string Conninfo(const std::string& database = "postgres") const {
        return "host=" + folder_.string() + " user=fb dbname=" + database;
    }
    std::string Url(const std::string& database) const {
        return "postgresql://fb@/" + database + "?host=" + folder_.string();
    }
    // A fresh database for one test: empty, or a copy of `from` (which nobody may be using).
    std::string NewDatabase(const std::string& from = "") {
        const std::string name = "fb_test_" + std::to_string(databases_++);
        Psql("postgres", "CREATE DATABASE " + name + (from.empty() ? "" : " TEMPLATE " + from));
        return name;
    }
    void Psql(const std::string& database, const std::string& sql) const {
        const std::string command = bin_ + "/psql -q -X -v ON_ERROR_STOP=1 -h " + folder_.string() + " -U fb -d " +
                                    database + " -c \"" + sql + "\" >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("psql failed: " + sql);
    }
    void PsqlFile(const std::string& database, const std::string& file) const {
        const std::string command = bin_ + "/psql -q -X -v ON_ERROR_STOP=1 -h " + folder_.string() + " -U fb -d " +
                                    database + " -f " + file + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("psql failed on " + file);
    }
    // What a query prints, unaligned: one line per row, columns split by "|".
    std::string Query(const std::string& database, const std::string& sql) const {
        const std::string command = bin_ + "/psql -q -X -A -t -v ON_ERROR_STOP=1 -h " + folder_.string() + " -U fb -d " +
                                    database + " -c \"" + sql + "\" 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            pclose(p);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    const std::string& Bin() const { return bin_; }
    // Stops it (fast shutdown); Start() brings it back on the same data.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        WaitFor(pid_);
        pid_ = -1;
    }
    void Start() {
        if (pid_ > 0) return;
        const auto data = folder_ / "data";
        // Durability is not under test here, only behaviour: no fsync keeps the suite quick.
        pid_ = Spawn(user_,
                     {bin_ + "/postgres", "-D", data.string(), "-k", folder_.string(), "-c", "listen_addresses=", "-c",
                      "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                      "max_connections=200", "-c", "shared_buffers=64MB"},
                     (folder_ / "postgres.log").string(), SIGINT);
        // Ready once it accepts connections on its socket.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Ready()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("PostgreSQL did not start: " + ReadAll((folder_ / "postgres.log").string()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    bool Ready() const {
        const std::string command = bin_ + "/pg_isready -q -h " + folder_.string() + " -U fb -d postgres";
        return std::system(command.c_str()) == 0;
    }
    // initdb once per user into a kept template; every cluster is a copy of it.
    void CopyTemplate(const std::filesystem::path& data) {
        const auto base = std::filesystem::temp_directory_path() / ("fb-pg-template-" + std::to_string(user_.uid));
        const auto lockFile = base.string() + ".lock";
        const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
        flock(lock, LOCK_EX);
        if (!std::filesystem::exists(base / "PG_VERSION")) {
            std::filesystem::remove_all(base);
            std::filesystem::create_directories(base);
            chmod(base.c_str(), 0700);
            user_.Own(base);
            const pid_t init = Spawn(user_,
                                     {bin_ + "/initdb", "-D", base.string(), "-U", "fb",
                                      "--auth=trust", "--no-sync", "-E", "UTF8", "--locale=C"},
                                     (folder_ / "initdb.log").string());
            if (WaitFor(init) != 0) {
                std::filesystem::remove_all(base);
                flock(lock, LOCK_UN);
                close(lock);
                throw std::runtime_error("initdb failed: " + ReadAll((folder_ / "initdb.log").string()));
            }
        }
        std::filesystem::copy(base, data, std::filesystem::copy_options::recursive);
        flock(lock, LOCK_UN);
        close(lock);
        chmod(data.c_str(), 0700);
        user_.Own(data);
    }

    EngineUser user_;
    std::string bin_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int databases_ = 0;
};

}  // namespace fbtest
