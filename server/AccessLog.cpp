/*
 * Formats answered requests and refused connections as JSON lines, gathers them in pending_ and
 * writes them out in batches. Request threads touch just the buffer and the counters, under
 * mutex_; the writer thread and Flush() swap the buffer out, let go of mutex_ and only then take
 * writeMutex_ to use the descriptor. The two locks are thus not held together, and a slow write
 * does not hold up a request thread. Refusals pass a token bucket first; those it turns away are
 * counted and reported as one line.
 */
#include "server/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace fb::service {

namespace {

// Client addresses are ours (printed by the network library), but a line must stay one
// JSON object whatever comes in.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

AccessLog::AccessLog(Options options)
    : options_(std::move(options)), tokens_(options_.refusalBurst), refilled_(std::chrono::steady_clock::now()) {
    fd_ = Open();
    ownsFd_ = options_.where != "-";
    writer_ = std::thread([this] { WriterLoop(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
    // Lines appended during the writer's last round are still in pending_. With the writer joined,
    // nothing else of the log uses the descriptor when it is closed.
    Flush();
    if (ownsFd_ && fd_ >= 0) close(fd_);
}

int AccessLog::Open() const {
    if (options_.where == "-") return 2;
    const int fd = open(options_.where.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) throw std::runtime_error("cannot open the access log " + options_.where + ": " + std::strerror(errno));
    return fd;
}

std::string AccessLog::TimeText(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

// Tokens come back with the time passed, up to the burst. With the defaults, 100 refusals may pass
// at once and then one more every 50 ms (0.05 s * 20 = 1). Fractions are kept, so frequent calls
// lose no credit.
bool AccessLog::TakeRefusal(std::chrono::steady_clock::time_point now) {
    // The caller holds mutex_.
    const double elapsed = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min(options_.refusalBurst, tokens_ + elapsed * options_.refusalsPerSecond);
    refilled_ = now;
    if (tokens_ >= 1) {
        tokens_ -= 1;
        return true;
    }
    ++suppressed_;
    return false;
}

void AccessLog::Answered(std::string_view client, RequestKind kind, int code, std::chrono::nanoseconds took) {
    if (code >= 400) {
        std::lock_guard lock(mutex_);
        if (!TakeRefusal(std::chrono::steady_clock::now())) return;
    }
    std::string line = "{\"time\":\"" + TimeText(std::chrono::system_clock::now()) + "\",\"client\":";
    AppendJsonString(line, client);
    line.append(",\"kind\":\"").append(KindName(kind)).append("\",\"code\":").append(std::to_string(code));
    char ms[32];
    // 420000 ns comes out as "ms":0.420.
    std::snprintf(ms, sizeof ms, ",\"ms\":%.3f}\n", std::chrono::duration<double, std::milli>(took).count());
    line += ms;
    Append(std::move(line));
}

void AccessLog::RefusedConnection(std::string_view client, std::string_view reason) {
    {
        std::lock_guard lock(mutex_);
        if (!TakeRefusal(std::chrono::steady_clock::now())) return;
    }
    std::string line = "{\"time\":\"" + TimeText(std::chrono::system_clock::now()) + "\",\"client\":";
    AppendJsonString(line, client);
    line += ",\"kind\":\"connection\",\"code\":0,\"reason\":";
    AppendJsonString(line, reason);
    line += "}\n";
    Append(std::move(line));
}

// Adds to pending_ directly, since Append() would lock mutex_ a second time and it is not
// recursive.
void AccessLog::NoteSuppressed() {
    // The caller holds mutex_.
    pending_ += "{\"time\":\"" + TimeText(std::chrono::system_clock::now()) +
                "\",\"suppressed\":" + std::to_string(suppressed_) + "}\n";
    suppressed_ = 0;
}

void AccessLog::Append(std::string line) {
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        pending_ += line;
        full = pending_.size() >= 64 * 1024;
    }
    // The size here must match the one in WriterLoop()'s wait condition, or the woken writer would
    // go back to sleep.
    if (full) wake_.notify_one();
}

void AccessLog::Reopen() {
    {
        std::lock_guard lock(mutex_);
        reopen_ = true;
    }
    wake_.notify_one();
}

void AccessLog::WriterLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Also returns when flushEvery has passed with the condition false, which is how small
        // batches get written.
        wake_.wait_for(lock, options_.flushEvery,
                       [this] { return stopping_ || reopen_ || pending_.size() >= 64 * 1024; });
        const auto now = std::chrono::steady_clock::now();
        if (suppressed_ > 0 && now - suppressedSaid_ >= std::chrono::seconds(1)) {
            NoteSuppressed();
            suppressedSaid_ = now;
        }
        std::string text;
        text.swap(pending_);
        // Cleared before the lock is let go, so a Reopen() that comes during the write is kept for
        // the next round.
        const bool reopen = std::exchange(reopen_, false);
        lock.unlock();
        {
            std::lock_guard writing(writeMutex_);
            if (reopen && ownsFd_) {
                try {
                    // The new file is opened before the old one is closed: if Open() throws, fd_
                    // still works and the lines keep going to the old file. The exception has to
                    // be caught here, as one leaving the thread would end the process.
                    const int fresh = Open();
                    close(fd_);
                    fd_ = fresh;
                } catch (const std::exception& e) {
                    const std::string said = std::string("flingball-server: ") + e.what() + "\n";
                    [[maybe_unused]] auto n = write(2, said.data(), said.size());
                }
            }
            WriteOut(text);
        }
        lock.lock();
    }
}

void AccessLog::Flush() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (suppressed_ > 0) NoteSuppressed();
        text.swap(pending_);
    }
    std::lock_guard writing(writeMutex_);
    WriteOut(text);
}

void AccessLog::WriteOut(std::string& text) {
    // The caller holds writeMutex_.
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take part of the text: if 60 of 100 bytes go out, the next one starts at
        // byte 60.
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!failed_) {
                const std::string said = "flingball-server: cannot write the access log: " +
                                         std::string(std::strerror(errno)) + "; its lines are dropped until it can\n";
                [[maybe_unused]] auto w = ::write(2, said.data(), said.size());
            }
            failed_ = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    failed_ = false;
}

}  // namespace fb::service
