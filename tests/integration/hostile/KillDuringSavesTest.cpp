// SIGKILL at random moments while the records are saved over and over: afterwards every file is a
// whole record, the one before or the one being written, never damaged or empty. 200 kills of a
// save loop and 200 of the real game in the suite; FB_KILL_RUNS and FB_GAME_KILL_RUNS for more.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The real game, killed at random moments while it plays Level 2 over and over (each run ends
// in a save of both records, and each adds the level's coins to the currency): every kill leaves
// files that load whole, never a damaged one, and the currency never goes back. 200 kills in the
// suite; FB_GAME_KILL_RUNS=1000 for more by hand.
TEST(KillDuringSavesTest, TheRealGameKilledMidSaveLeavesWholeRecords) {
    const char* env = std::getenv("FB_GAME_KILL_RUNS");
    const int runs = env ? std::atoi(env) : 200;
    fbtest::TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    // The level's replay, looped: each time through the loading scene back into the level.
    std::ifstream replay(std::string(FB_SOURCE_DIR) + "/tests/replays/Level2.txt");
    std::string body, line;
    while (std::getline(replay, line) && !line.starts_with("dump")) {
        if (!line.empty() && line[0] != '#') body += line + "\n";
    }
    std::string loop;
    for (int i = 0; i < 100; ++i) loop += body + "goto Level2\ntimescale 1\nwait 2\n";
    const std::string script = dir.Write("loop.txt", loop);
    const std::string game = std::string(FB_BINARY_DIR) + "/flingball";

    fb::Log::StartCapture();
    fb::Log::SetQuiet(true);
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    // Each save replaces the file by a rename: a new inode says one is done.
    auto inode = [&data] {
        struct stat st {};
        return ::stat((data + "/Pi.dat").c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    int lastCurrency = 0;
    int grew = 0, midSave = 0;
    for (int run = 0; run < runs; ++run) {
        const ino_t before = inode();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(game.c_str(), game.c_str(), "--headless", "--seed", "1", "--size", "1280x720", "--scene", "Level2",
                    "--data-dir", data.c_str(), "--script", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Aim at the saves, however loaded the machine is: from the first one of this run on.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (inode() == before && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended on its own, status " << status << " (run " << run << ")";
        midSave += std::filesystem::exists(data + "/Pi.dat.tmp") || std::filesystem::exists(data + "/Li.dat.tmp");

        // A fresh load, as the next start does it: whole records, nothing set aside.
        GameGlobals::Initialise(data);
        if (run > 0 || std::filesystem::exists(data + "/Pi.dat")) {
            ASSERT_TRUE(GameGlobals::LoadPlayerInfo()) << "run " << run;
        }
        if (std::filesystem::exists(data + "/Li.dat")) {
            ASSERT_TRUE(GameGlobals::LoadLevelInfo()) << "run " << run;
        }
        for (const char* name : {"/Pi.dat.corrupt", "/Li.dat.corrupt", "/Si.dat.corrupt"}) {
            ASSERT_FALSE(std::filesystem::exists(data + name)) << name << ", run " << run;
        }
        const std::vector<std::string> said = fb::Log::TakeCaptured();
        for (const std::string& l : said) ASSERT_EQ(l.find("damaged"), std::string::npos) << l << " (run " << run << ")";
        const int currency = GameGlobals::PlayerData.MainCurrency;
        ASSERT_GE(currency, lastCurrency) << "an older record came back, run " << run;
        grew += currency > lastCurrency;
        lastCurrency = currency;
    }
    fb::Log::SetQuiet(false);
    // Every kill came after a save of its run, which added the level's coins (but for the first
    // run, whose first save may be the first start's defaults).
    EXPECT_GE(grew, runs - 1);
    RecordProperty("kills_leaving_a_temporary_file", midSave);
    std::printf("%d kills, %d after a save that grew the currency, %d leaving a temporary file\n", runs, grew, midSave);
}

}  // namespace
