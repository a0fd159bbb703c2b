// A program run beside the game: its lines read while it runs, its exit code, and its limits: the
// clock kills it and everything it started, the memory cap stops an allocation, Kill ends it at once.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/ChildProcess.h"

namespace {

// Whether a process has ended: no longer there, or a zombie waiting for whoever adopted it.
bool Gone(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Polls until it has ended, or five seconds have passed.
std::vector<std::string> RunOut(fb::ChildProcess& child) {
    std::vector<std::string> lines;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (child.Poll() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const std::string& l : child.TakeLines()) lines.push_back(l);
    return lines;
}

TEST(ChildProcess, ReadsItsLinesBothStreamsAndItsExitCode) {
    fb::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "echo one; echo two >&2; printf three; exit 3"}, {5, 0, 0}, error)) << error;
    const std::vector<std::string> lines = RunOut(child);
    EXPECT_TRUE(child.Ended());
    EXPECT_EQ(child.ExitCode(), 3);
    EXPECT_FALSE(child.TimedOut());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart) {
    fb::ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start({"/nonexistent/fb-solve"}, {}, error));
    EXPECT_NE(error.find("/nonexistent/fb-solve"), std::string::npos) << error;
    EXPECT_FALSE(child.Started());
}

TEST(ChildProcess, ItsTimeUpKillsItAndWhatItStarted) {
    fb::ChildProcess child;
    std::string error;
    // The grandchild says its pid, then both sleep far past the limit.
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "sleep 60 & echo $!; sleep 60"}, {0.3, 0, 0}, error)) << error;
    const std::vector<std::string> lines = RunOut(child);
    EXPECT_TRUE(child.TimedOut());
    EXPECT_EQ(child.ExitCode(), -1);
    ASSERT_EQ(lines.size(), 1u);
    const pid_t grandchild = std::stoi(lines[0]);
    EXPECT_TRUE(Gone(grandchild)) << "the group went with it";
}

TEST(ChildProcess, TheMemoryCapStopsALargeAllocation) {
    fb::ChildProcess child;
    std::string error;
    // 200 MiB through a shell variable under a 64 MiB cap.
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "head -c 209715200 /dev/zero | tr '\\0' x | (read -r x; echo read)"},
                            {5, size_t{64} << 20, 0}, error))
        << error;
    const std::vector<std::string> lines = RunOut(child);
    EXPECT_TRUE(child.Ended());
    for (const std::string& l : lines) EXPECT_NE(l, "read");
}

TEST(ChildProcess, KillEndsItAtOnce) {
    fb::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"/bin/sleep", "60"}, {60, 0, 0}, error)) << error;
    EXPECT_TRUE(child.Poll());
    const auto before = std::chrono::steady_clock::now();
    child.Kill();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_TRUE(child.Killed());
    EXPECT_FALSE(child.Poll());
}

}  // namespace
