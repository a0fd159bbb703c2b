#pragma once
// The level manager's mode in a player's own level (levels/NAME.json, or the editor's test
// play): greets with the level's name and its maker, ends at the portal with the jumps against
// the player's best and the level's par, and keeps a new best (never from a test play, which
// tells that it is one). Menu and Play Again lead back where the level was opened from: the
// editor for a test play, the level list otherwise.
//
// Coins count for the run only: what the player holds on leaving is what they held on coming, so
// a level made of coins pays nothing and nothing bought in one is lost.
//
// A player's level carries it on its level manager's object with the maker and the par:
// `{"type": "PlayerLevelMode", "Maker": "Ann", "Par": 3}` (game/globals/PlayerLevels.h reads
// the same fields for the level list).

#include <string>
#include <vector>

#include "game/level/LevelMode.h"

namespace game {

struct EndFigure;

class PlayerLevelMode : public LevelMode {
public:
    static const fb::TypeInfo& StaticType();

    std::string Maker;
    int Par = 0;  // below 1: no par

    std::string Greeting() const override;
    void Portal(LevelRun& run) override;
    void Failed(LevelRun& run, EndGamePanel& panel) override;
    std::string PlayAgainTarget() const override { return _file; }
    std::string MenuTarget() const override;
    std::string LevelBest() const override { return _best < 1 ? "-" : std::to_string(_best); }

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    std::vector<EndFigure> Figures(int jumps) const;

    std::string _name;   // the level's (its file's) name
    std::string _file;   // the scene file it was loaded from
    bool _testPlay = false;
    int _best = 0;
    int _purseBefore = 0;  // the player's coins when the level began
};

}  // namespace game
