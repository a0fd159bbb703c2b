/*
 * Plays a shared level's proof in a child process and turns the way it ends into a result. Start
 * writes the scene and the proof into a new temporary folder and launches the game on them; the
 * caller then polls until the answer is no longer Running. folder_ doubles as the state: Poll
 * takes an empty one to mean that no replay is under way. A result, Cancel and the destructor each
 * delete the folder.
 */
#include "game/editor/ProofReplay.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/globals/PlayerLevels.h"
#include "platform/data/AtomicFile.h"

namespace game {
namespace {
namespace fs = std::filesystem;
}  // namespace

ProofReplay::~ProofReplay() { Cancel(); }

void ProofReplay::RemoveFolder() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
}

bool ProofReplay::Start(const SharedLevel& level, const std::string& game, const std::string& content, std::string& error,
                        double seconds) {
    // child_ and folder_ serve one replay at a time, so an earlier one is killed and its folder
    // deleted before they are used again.
    Cancel();
    seconds_ = seconds;
    std::string pattern = (fs::temp_directory_path() / "fb-proof-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so pattern holds the real folder's path afterwards.
    if (!::mkdtemp(pattern.data())) {
        error = "no folder to replay the proof in";
        return false;
    }
    folder_ = pattern;
    name_ = level.name;
    par_ = level.par;
    const std::string data = folder_ + "/data";
    const std::string scene = PlayerLevels::FileOf(data, level.name);
    const std::string proof = folder_ + "/proof.txt";
    if (!PlayerLevels::Save(data, level.name, level.scene, error) || !fb::AtomicFile::Write(proof, level.proof, error, false)) {
        RemoveFolder();
        return false;
    }
    // The frame limit leaves room after the longest proof allowed: 36000 + 600 = 36600 frames.
    const std::vector<std::string> argv = {game,       "--headless",  "--data-dir", data,
                                           "--content", content,       "--scene",    scene,
                                           "--script",  proof,         "--seed",     std::to_string(ShareFile::kProofSeed),
                                           "--size",    ShareFile::PROOF_SIZE, "--frames",
                                           std::to_string(ShareFile::kMaxProofFrames + 600)};
    if (!child_.Start(argv, {seconds_, kMemoryBytes, 10}, error)) {
        RemoveFolder();
        return false;
    }
    return true;
}

ProofReplay::Result ProofReplay::Poll(std::string& why) {
    if (folder_.empty()) {
        why = "no proof is being replayed";
        return Result::Failed;
    }
    if (child_.Poll()) return Result::Running;
    std::string last;
    for (const std::string& line : child_.TakeLines()) {
        if (!line.empty()) last = line;
    }
    // The best is read from the replay's data folder, so this has to come before RemoveFolder.
    const int jumps = PlayerLevels::Best(folder_ + "/data", name_);
    RemoveFolder();
    // Asked before the exit code, so a replay that ran out of time is reported with its limit and
    // not as a stopped one.
    if (child_.TimedOut()) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", seconds_);
        why = std::string("its proof did not finish within ") + limit + " s";
        return Result::Failed;
    }
    if (child_.ExitCode() != 0) {
        why = "its proof stopped the replay" + (last.empty() ? std::string() : ": " + last);
        return Result::Failed;
    }
    if (jumps < 1) {
        why = "its proof does not complete it";
        return Result::Failed;
    }
    // Fewer jumps fail as well as more: a proof of 2 jumps for a par of 3 is refused.
    if (jumps != par_) {
        why = "its proof takes " + std::to_string(jumps) + " jumps, not its par of " + std::to_string(par_);
        return Result::Failed;
    }
    return Result::Completed;
}

void ProofReplay::Cancel() {
    child_.Kill();
    RemoveFolder();
}

}  // namespace game
