#pragma once
// Debian's chromium, headless, driven over the DevTools protocol on a pipe (JSON messages
// ended by NUL on descriptors 3 and 4: no port, no websocket). Started as an unprivileged
// user when the tests run as root (a browser will not run sandboxed as root), in a profile
// folder of its own that goes with it; it gets SIGKILL when the test process ends.
// Found on PATH; scripts/setup installs it, and a test that needs it fails without it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ServiceEngines.h"

namespace fbtest {

class HeadlessChromium {
public:
    using json = nlohmann::json;
    using Clock = std::chrono::steady_clock;

    // One page of its own: a target with its session, at a viewport size and colour scheme.
    struct Tab {
        std::string target;
        std::string session;
    };

    HeadlessChromium() : user_(EngineUser::Pick()) {
        const std::string binary = FindOnPath("chromium");
        if (binary.empty()) throw std::runtime_error("chromium is not on PATH: run scripts/setup");
        folder_ = EngineFolder("chromium", user_);
        int toBrowser[2], fromBrowser[2];
        if (pipe2(toBrowser, O_CLOEXEC) != 0 || pipe2(fromBrowser, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        const std::string log = (folder_ / "chromium.log").string();
        const std::vector<std::string> args = {
            binary, "--headless", "--remote-debugging-pipe", "--user-data-dir=" + (folder_ / "profile").string(),
            "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
            "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-breakpad",
            "--metrics-recording-only", "--mute-audio", "--hide-scrollbars", "--force-color-profile=srgb",
            "--font-render-hinting=none", "--lang=en-GB", "--password-store=basic", "about:blank"};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Out of the way first, so that neither end lands on the other's number.
            const int reads = fcntl(toBrowser[0], F_DUPFD_CLOEXEC, 10);
            const int writes = fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
            dup2(reads, 3);
            dup2(writes, 4);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (user_.switchUser && (setgroups(0, nullptr) != 0 || setgid(user_.gid) != 0 || setuid(user_.uid) != 0)) {
                _exit(126);
            }
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(125);
            setenv("HOME", folder_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toBrowser[0]);
        close(fromBrowser[1]);
        out_ = toBrowser[1];
        in_ = fromBrowser[0];
        Call("Target.setDiscoverTargets", {{"discover", false}});
    }
    ~HeadlessChromium() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitFor(pid_);
        }
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // One command, answered; events that come meanwhile are kept for WaitForEvent.
    json Call(const std::string& method, const json& params = json::object(), const std::string& session = {},
              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const int id = nextId_++;
        json message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.empty()) message["sessionId"] = session;
        std::string text = message.dump();
        text.push_back('\0');
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(out_, text.data() + done, text.size() - done);
            if (n <= 0) throw std::runtime_error("chromium went away: " + Log());
            done += static_cast<std::size_t>(n);
        }
        const auto deadline = Clock::now() + limit;
        for (;;) {
            json m = Next(deadline, method);
            if (m.value("id", -1) == id) {
                if (m.contains("error")) throw std::runtime_error(method + " failed: " + m["error"].dump());
                return m.value("result", json::object());
            }
            if (m.contains("method")) events_.push_back(std::move(m));
        }
    }

    // The first event of this name (on this session) since the last one taken.
    json WaitForEvent(const std::string& method, const std::string& session = {},
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if ((*it)["method"] == method && (session.empty() || it->value("sessionId", "") == session)) {
                    json params = (*it)["params"];
                    events_.erase(it);
                    return params;
                }
            }
            json m = Next(deadline, method);
            if (m.contains("method")) events_.push_back(std::move(m));
        }
    }
    // Every event kept so far of one session, and forgets them.
    std::vector<json> TakeEvents(const std::string& session) {
        std::vector<json> taken;
        for (auto it = events_.begin(); it != events_.end();) {
            if (it->value("sessionId", "") == session) {
                taken.push_back(std::move(*it));
                it = events_.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    // A new page of `width` x `height` CSS pixels (one device pixel each), in the light or
    // dark scheme, with its network events on.
    Tab NewTab(int width, int height, bool dark) {
        Tab tab;
        tab.target = Call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
        tab.session = Call("Target.attachToTarget", {{"targetId", tab.target}, {"flatten", true}})["sessionId"];
        Call("Page.enable", json::object(), tab.session);
        Call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, tab.session);
        Call("Network.enable", json::object(), tab.session);
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}}, tab.session);
        Call("Emulation.setEmulatedMedia",
             {{"features", json::array({{{"name", "prefers-color-scheme"}, {"value", dark ? "dark" : "light"}}})}},
             tab.session);
        return tab;
    }
    void CloseTab(const Tab& tab) { Call("Target.closeTarget", {{"targetId", tab.target}}); }

    // Goes to `url` and waits until the page and everything it links to has loaded, or
    // with `settle` until nothing more was asked for half a second (the icon comes after).
    void Navigate(const Tab& tab, const std::string& url, bool settle = false) {
        TakeEvents(tab.session);
        const json r = Call("Page.navigate", {{"url", url}}, tab.session);
        if (r.contains("errorText")) throw std::runtime_error("cannot load " + url + ": " + r["errorText"].dump());
        WaitForLoad(tab, settle);
    }
    // Reloads as a reader does (F5: the page asked again, what it links to from the cache
    // while still good), and waits as Navigate does.
    void Reload(const Tab& tab, bool settle = false) {
        TakeEvents(tab.session);
        Call("Page.reload", {{"ignoreCache", false}}, tab.session);
        WaitForLoad(tab, settle);
    }
    void WaitForLoad(const Tab& tab, bool settle) {
        if (!settle) {
            WaitForEvent("Page.loadEventFired", tab.session);
            return;
        }
        // Lifecycle events are kept for TakeEvents: they are looked at here, not taken.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        for (std::size_t seen = 0;;) {
            for (; seen < events_.size(); ++seen) {
                const json& e = events_[seen];
                if (e["method"] == "Page.lifecycleEvent" && e.value("sessionId", "") == tab.session &&
                    e["params"].value("name", "") == "networkIdle") {
                    return;
                }
            }
            json m = Next(deadline, "networkIdle");
            if (m.contains("method")) events_.push_back(std::move(m));
        }
    }
    // The value of a script run in the page (the test's, not the page's: the page runs none).
    json Evaluate(const Tab& tab, const std::string& expression) {
        const json r = Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, tab.session);
        if (r.contains("exceptionDetails")) throw std::runtime_error("script failed: " + r["exceptionDetails"].dump());
        return r["result"].value("value", json());
    }
    // The viewport as PNG bytes.
    std::string Screenshot(const Tab& tab) {
        const json r = Call("Page.captureScreenshot", {{"format", "png"}, {"fromSurface", true}}, tab.session);
        return Base64Decoded(r.value("data", ""));
    }
    // Presses one key with its text (Tab, Enter ...) as a keyboard would.
    void Press(const Tab& tab, const std::string& key, int keyCode, const std::string& text = {}) {
        json down{{"type", "keyDown"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}};
        if (!text.empty()) down["text"] = text;
        Call("Input.dispatchKeyEvent", down, tab.session);
        Call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}},
             tab.session);
    }
    void Type(const Tab& tab, const std::string& text) { Call("Input.insertText", {{"text", text}}, tab.session); }

    std::string Log() const { return ReadAll((folder_ / "chromium.log").string()); }

private:
    static std::string FindOnPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        std::size_t at = 0;
        while (at <= dirs.size()) {
            std::size_t colon = dirs.find(':', at);
            if (colon == std::string::npos) colon = dirs.size();
            const std::string candidate = dirs.substr(at, colon - at) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            at = colon + 1;
        }
        return {};
    }

    static std::string Base64Decoded(const std::string& text) {
        auto value = [](char c) -> int {
            if (c >= 'A' && c <= 'Z') return c - 'A';
            if (c >= 'a' && c <= 'z') return c - 'a' + 26;
            if (c >= '0' && c <= '9') return c - '0' + 52;
            if (c == '+') return 62;
            if (c == '/') return 63;
            return -1;
        };
        std::string out;
        int bits = 0, have = 0;
        for (char c : text) {
            const int v = value(c);
            if (v < 0) continue;
            bits = (bits << 6) | v;
            have += 6;
            if (have >= 8) {
                have -= 8;
                out.push_back(static_cast<char>((bits >> have) & 0xFF));
            }
        }
        return out;
    }

    // The next whole message from the browser.
    json Next(Clock::time_point deadline, const std::string& waitingFor) {
        for (;;) {
            const auto end = buffer_.find('\0');
            if (end != std::string::npos) {
                json m = json::parse(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
                return m;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) throw std::runtime_error("chromium did not answer " + waitingFor + " in time: " + Log());
            pollfd p{in_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[65536];
            const ssize_t n = read(in_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("chromium went away: " + Log());
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    EngineUser user_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    int nextId_ = 1;
    std::string buffer_;
    std::deque<json> events_;
};

}  // namespace fbtest
