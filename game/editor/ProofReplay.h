#pragma once
// A shared level's proof played where it cannot harm the game: another copy of the game, headless,
// in a fresh folder of its own (the scene as levels/NAME.json, an empty data folder), with the
// proof as its script, seed and size from the proof's header, within a time, memory and priority
// limit. The proof completes the level when that game books the level's best, in the par's jumps.

#include <string>

#include "game/editor/ShareFile.h"
#include "platform/base/ChildProcess.h"

namespace game {

class ProofReplay {
public:
    static constexpr double kSeconds = 60;
    static constexpr size_t kMemoryBytes = size_t{3} << 30;

    ProofReplay() = default;
    ProofReplay(const ProofReplay&) = delete;
    ProofReplay& operator=(const ProofReplay&) = delete;
    ~ProofReplay();

    // `game` is the game's binary, `content` its content folder; the replay ends after `seconds`.
    // False with why when it cannot start.
    bool Start(const SharedLevel& level, const std::string& game, const std::string& content, std::string& error,
               double seconds = kSeconds);

    enum class Result { Running, Completed, Failed };
    // Completed or Failed once the other game has ended; `why` says why it failed.
    Result Poll(std::string& why);
    void Cancel();

private:
    void RemoveFolder();

    fb::ChildProcess child_;
    std::string folder_;
    std::string name_;
    int par_ = 0;
    double seconds_ = kSeconds;
};

}  // namespace game
