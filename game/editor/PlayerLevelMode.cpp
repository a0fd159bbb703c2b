/*
 * Runs a player-made level from greeting to end panel. OnCreate settles whether this is a test
 * play, and that choice then decides the file to replay, the menu target, the greeting and whether
 * a best is kept. Portal ends a completed run and books a better result, while Failed only shows
 * the figures. The player's coins are noted in OnCreate and put back in OnDestroyed.
 */
#include "game/editor/PlayerLevelMode.h"

#include <algorithm>

#include "game/editor/EditorSession.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerLevels.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"

namespace game {

using namespace leveltext;

const fb::TypeInfo& PlayerLevelMode::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PlayerLevelMode>(PlayerLevels::MODE_COMPONENT)
                                         .Field(PlayerLevels::MAKER_FIELD, &PlayerLevelMode::Maker)
                                         .Field(PlayerLevels::PAR_FIELD, &PlayerLevelMode::Par)
                                         .Private("_name", &PlayerLevelMode::_name)
                                         .Private("_file", &PlayerLevelMode::_file)
                                         .Private("_testPlay", &PlayerLevelMode::_testPlay)
                                         .Private("_best", &PlayerLevelMode::_best)
                                         .Private("_purseBefore", &PlayerLevelMode::_purseBefore);
    return type;
}

void PlayerLevelMode::OnCreate() {
    fb::Engine& engine = GetEngine();
    _name = engine.SceneName();
    const EditorSession& session = EditorSession::Current();
    _testPlay = session.TestPlaying();
    const std::string& data = engine.Config().dataDir;
    // A test play runs from the session's own file, so Play Again must reload that one and not a
    // level found by scene name.
    _file = _testPlay ? session.testPlayFile : PlayerLevels::FileOf(data, _name);
    // A best of 0 stands for none. A test play starts with it and never changes it, so its panel
    // shows "-".
    _best = _testPlay ? 0 : PlayerLevels::Best(data, _name);
    _purseBefore = GameGlobals::PlayerData.MainCurrency;
}

void PlayerLevelMode::OnDestroyed() {
    PlayerInfo& player = GameGlobals::PlayerData;
    // Coins gained and coins spent are both undone; an unchanged purse needs no save.
    if (player.MainCurrency == _purseBefore) return;
    player.MainCurrency = _purseBefore;
    GameGlobals::SavePlayerInfo();  // a failed save is logged there
}

std::string PlayerLevelMode::Greeting() const {
    std::string greeting = _name;
    if (!Maker.empty()) greeting += " by " + Maker;
    return _testPlay ? Cat({greeting, NL, "(test play)"}) : greeting;
}

std::string PlayerLevelMode::MenuTarget() const { return _testPlay ? PlayerLevels::EDITOR_SCENE : "LevelsScene"; }

void PlayerLevelMode::Portal(LevelRun& run) {
    // When EndRun returns false, nothing is booked and no panel is shown.
    if (!run.EndRun()) return;
    // A completion without a launch counts as one jump, as a numbered level's does.
    const int jumps = std::max(1, run.JumpsCount());
    std::string result;
    bool newBest = false;
    if (_testPlay) {
        result = Format("Test play : {0} jumps", std::to_string(jumps));
    } else if (_best < 1 || jumps < _best) {
        newBest = true;
        result = Format("<color=yellow>New best : {0} jumps !!!</color>", std::to_string(jumps));
        std::string error;
        // A best that cannot be written is only logged; the player still sees the new best for
        // this run.
        if (!PlayerLevels::BookBest(GetEngine().Config().dataDir, _name, jumps, error)) {
            fb::Log::Line("the best of " + _name + " is not kept: " + error);
        }
        _best = jumps;
    } else {
        result = Cat({Format("Best : {0} jumps", std::to_string(_best)), NL,
                      Format("Your attempt : {0} jumps", std::to_string(jumps))});
    }
    EndGamePanel* panel = run.EndPanel();
    if (!panel) return;
    // Comes after _best has been updated, so the "Best" figure already shows the new number.
    std::vector<EndFigure> figures = Figures(jumps);
    // Index 1 is the "Best" entry in the order Figures builds; reordering that list would move the
    // flourish to another figure.
    figures[1].flourish = newBest;
    panel->SetFigures(std::move(figures));
    panel->ShowLevelEnd(Cat({"Congratulations!", NL, "Level completed!", NL, NL, result}), 0, true, run.JumpsCount());
}

void PlayerLevelMode::Failed(LevelRun& run, EndGamePanel& panel) {
    // The count is used as it is, without Portal's minimum of one, so failing before any launch
    // shows 0 jumps.
    panel.SetFigures(Figures(run.JumpsCount()));
    panel.ShowLevelEnd(FailedText("Level Failed..."), 0, false, run.JumpsCount());
}

std::vector<EndFigure> PlayerLevelMode::Figures(int jumps) const {
    // Best and par below 1 mean there is none, and are shown as "-".
    return {{"Jumps", std::to_string(jumps)},
            {"Best", _best < 1 ? "-" : std::to_string(_best)},
            {"Par", Par < 1 ? "-" : std::to_string(Par)}};
}

}  // namespace game
