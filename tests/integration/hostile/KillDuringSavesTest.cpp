// SIGKILL at random moments while the records are saved over and over: afterwards every file is a
// whole record, the one before or the one being written, never damaged or empty. 200 kills in the
// suite; FB_KILL_RUNS=1000 for more by hand.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "game/globals/GameGlobals.h"
#include "platform/base/Log.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;

TEST(KillDuringSavesTest, EveryFileIsTheOldOrTheNewRecord) {
    const char* env = std::getenv("FB_KILL_RUNS");
    const int runs = env ? std::atoi(env) : 200;
    fbtest::TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    fb::Log::StartCapture();
    fb::Log::SetQuiet(true);
    // The first records, as a first start writes them: from here on there is always an old one.
    GameGlobals::Initialise(data);
    GameGlobals::LoadAllData();

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(0, 12000);
    int lastCurrency = 0;
    int lastBest = 0;
    int changed = 0;
    const std::string helper = std::string(FB_BINARY_DIR) + "/tests/integration/hostile/save_loop";
    for (int run = 0; run < runs; ++run) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(started[1], STDOUT_FILENO);
            ::close(started[0]);
            ::close(started[1]);
            const std::string first = std::to_string(lastCurrency + 1);
            ::execl(helper.c_str(), helper.c_str(), data.c_str(), first.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(started[1]);
        // Aim at the loop, not at the process start, however loaded the machine is.
        char mark = 0;
        const bool inLoop = ::read(started[0], &mark, 1) == 1;
        ::close(started[0]);
        ASSERT_TRUE(inLoop) << "the save loop did not start, run " << run;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended on its own, status " << status << " (run " << run << ")";

        // A fresh load, as the next start would do it.
        GameGlobals::Initialise(data);
        ASSERT_TRUE(GameGlobals::LoadPlayerInfo()) << "run " << run;
        ASSERT_TRUE(GameGlobals::LoadLevelInfo()) << "run " << run;
        ASSERT_FALSE(std::filesystem::exists(data + "/Pi.dat.corrupt")) << "run " << run;
        ASSERT_FALSE(std::filesystem::exists(data + "/Li.dat.corrupt")) << "run " << run;
        const int currency = GameGlobals::PlayerData.MainCurrency;
        ASSERT_GE(currency, lastCurrency) << "an older record came back, run " << run;
        ASSERT_EQ(GameGlobals::PlayerData.PlayerName.size(), static_cast<size_t>(currency % 97)) << "run " << run;
        // The level file is saved after the player file: never ahead of it, never going back.
        const int best = GameGlobals::Levels.at(0).BestJumpsCount;
        ASSERT_LE(best, currency) << "run " << run;
        ASSERT_GE(best, lastBest) << "an older level record came back, run " << run;
        lastBest = best;
        changed += currency != lastCurrency;
        lastCurrency = currency;
    }
    fb::Log::TakeCaptured();
    fb::Log::SetQuiet(false);
    // Every run saved at least its first pair before the kill.
    EXPECT_EQ(changed, runs);
}

}  // namespace
