// What a proof's replay makes of the game that plays it, with stand-ins for the game: a proof that
// books the level's best in its par completes it; one that books none, books another number of
// jumps, stops the game or runs past its time does not, and says so.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "game/editor/ProofReplay.h"
#include "game/editor/ShareFile.h"
#include "tests/support/TempDir.h"

namespace {

// A game that runs `body` (sh), with the data folder it was given as $data.
std::string StandIn(fbtest::TempDir& dir, const std::string& body) {
    const std::string file = dir.Write("game.sh", "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --data-dir ] && data=$2; shift; done\n" + body);
    ::chmod(file.c_str(), 0755);
    return file;
}

game::ProofReplay::Result Replay(const std::string& game, std::string& why, double seconds = 5) {
    game::SharedLevel level;
    level.name = "Hop";
    level.par = 1;
    level.scene = "{\"objects\": []}\n";
    level.proof = game::ShareFile::Proof("Hop", level.scene, 1, "wait 1\n");
    game::ProofReplay replay;
    std::string error;
    EXPECT_TRUE(replay.Start(level, game, "content", error, seconds)) << error;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    game::ProofReplay::Result result;
    while ((result = replay.Poll(why)) == game::ProofReplay::Result::Running && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
}

TEST(ProofReplay, CompletesTheLevelOnlyWhenTheGameBooksItsBestInThePar) {
    const struct {
        const char* what;
        const char* body;
        game::ProofReplay::Result result;
        const char* why;
    } cases[] = {
        {"the best in the par", "printf '{\"Hop\": 1}' > \"$data/level-bests.json\"\n", game::ProofReplay::Result::Completed, ""},
        {"no best", "exit 0\n", game::ProofReplay::Result::Failed, "its proof does not complete it"},
        {"a best of more jumps", "printf '{\"Hop\": 3}' > \"$data/level-bests.json\"\n", game::ProofReplay::Result::Failed,
         "its proof takes 3 jumps, not its par of 1"},
        {"the game refusing the level", "echo 'Hop.json: /objects/0: no such template'\nexit 2\n",
         game::ProofReplay::Result::Failed, "its proof stopped the replay: Hop.json: /objects/0: no such template"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fbtest::TempDir dir;
        std::string why;
        EXPECT_EQ(Replay(StandIn(dir, c.body), why), c.result);
        EXPECT_EQ(why, c.why);
    }
}

TEST(ProofReplay, AProofThatDoesNotFinishIsStoppedAtItsTime) {
    fbtest::TempDir dir;
    std::string why;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Replay(StandIn(dir, "sleep 30\n"), why, 0.3), game::ProofReplay::Result::Failed);
    EXPECT_EQ(why, "its proof did not finish within 0.3 s");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
