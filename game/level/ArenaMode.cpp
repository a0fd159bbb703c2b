/*
 * Runs a timed arena in which kills are counted until the clock is out. Start looks up the arena
 * object, its difficulty row and the stored best; Step then derives the time left and calls TimeUp
 * at zero. TimeUp and Failed both fill the end panel and book the run through RunBooking, but only
 * TimeUp counts as a completion. The kill count lives in GameGlobals::SmashTemp, not in the mode.
 */
#include "game/level/ArenaMode.h"

#include <algorithm>
#include <cfloat>

#include "game/ball/Ball.h"
#include "game/globals/RunBooking.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"
#include "game/objects/BatSmashManager.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/core/Engine.h"

namespace game {

using namespace leveltext;

const fb::TypeInfo& ArenaMode::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<ArenaMode>("ArenaMode")
                                         .Private("_cameraSize", &ArenaMode::_cameraSize)
                                         .Private("_stateDurationIncrease", &ArenaMode::_stateDurationIncrease)
                                         .Private("_batSmashManager", &ArenaMode::_batSmashManager)
                                         .Private("_smashStartTime", &ArenaMode::_smashStartTime)
                                         .Private("_smashTimeRemaining", &ArenaMode::_smashTimeRemaining)
                                         .Private("_batSmashLevelBest", &ArenaMode::_batSmashLevelBest)
                                         .Private("_batSmashLevelName", &ArenaMode::_batSmashLevelName);
    return type;
}

void ArenaMode::Tune(float cameraSize, float stateDurationIncrease) {
    _cameraSize = cameraSize;
    _stateDurationIncrease = stateDurationIncrease;
}

// Without the arena component nothing is set, so _batSmashManager stays empty and Step and
// SmashTimeRemaining treat the mode as having no clock.
void ArenaMode::Start(LevelRun& run) {
    fb::GameObject* arena = GetEngine().Find("BatSmashManager");
    BatSmashManager* bats = arena ? arena->GetComponent<BatSmashManager>() : nullptr;
    if (!bats) return;  // no arena: no zoom, no spike ball, no clock
    _batSmashManager = bats->Self<BatSmashManager>();
    // The row belongs to a static table, so the pointer never needs freeing; it is null for a
    // difficulty outside the table, and later uses allow for that.
    _difficulty = FindArenaDifficulty(bats->Difficulty);
    _batSmashLevelName = _difficulty ? _difficulty->name : "";
    _batSmashLevelBest = RunBooking::ArenaBest(_difficulty);

    run.ZoomCamera(_cameraSize);
    _smashStartTime = Time().Now();
    if (Ball* ball = run.RunBall()) {
        ball->StateDurationIncrease = _stateDurationIncrease;
        ball->DefaultNormalState = Ball::BallStateTypes::Spike;
        ball->ActivateStateNormal();
    }
}

void ArenaMode::Step(LevelRun& run) {
    const BatSmashManager* bats = _batSmashManager.get();
    if (!bats) return;
    const float elapsed = Time().Now() - _smashStartTime;
    // Time left is computed from the start time rather than counted down, so frame lengths add no
    // error: with a Duration of 60 and 45 seconds gone it is 15, and at 61 it is held at 0.
    _smashTimeRemaining = std::clamp(bats->Duration - elapsed, 0.0f, FLT_MAX);
    if (_smashTimeRemaining <= 0) TimeUp(run);
}

std::optional<float> ArenaMode::SmashTimeRemaining() const {
    if (!_batSmashManager) return std::nullopt;
    return _smashTimeRemaining;
}

void ArenaMode::MonsterKilled() { ++GameGlobals::SmashTemp; }

void ArenaMode::TimeUp(LevelRun& run) {
    // Step calls this on every step while the time left is 0, so EndRun's answer decides whether
    // the run is ended and booked here.
    if (!run.EndRun()) return;
    const int s = GameGlobals::SmashTemp;
    // "Easy Dir Odedo best"; a difficulty outside the table has no name to show.
    const std::string name = _batSmashLevelName.empty() ? "" : Cat({_batSmashLevelName, " "});
    std::string text = Cat({NL, NL});
    // Without a difficulty there is no best to beat or keep.
    if (_difficulty && s > _batSmashLevelBest) {
        // Raised before Figures is called, so the panel's "Best" already shows the new record.
        _batSmashLevelBest = s;
        text += Cat({"<color=yellow>New ", name, "Dir Odedo best: ", std::to_string(s), "</color>"});
    } else {
        text += Cat({name, "Dir Odedo best: ", std::to_string(_batSmashLevelBest), NL, "Bats Smashed : ",
                     std::to_string(s)});
    }
    // Built before BookArena adds the run to the total; afterwards the same sum would count it
    // twice. With 50 stored and 12 smashed it shows 62.
    text += Cat({NL, "Total Smash : ", std::to_string(GameGlobals::PlayerData.Smash + s)});
    EndGamePanel* panel = run.EndPanel();
    if (!panel) return;
    panel->SetFigures(Figures(s));
    if (RunBooking::BookArena(_difficulty, true, s)) SocialManagerFlags::Synchronise_BatSmashScore = true;
    panel->ShowSmashEnd(Cat({"Dir Odedo Completed!", text}), true);
}

void ArenaMode::Failed(LevelRun&, EndGamePanel& panel) {
    panel.SetFigures(Figures(GameGlobals::SmashTemp));
    // Booked as not completed, so the kills enter neither best nor total and the call only saves
    // the player record. The panel still shows how many were smashed.
    RunBooking::BookArena(_difficulty, false, 0);
    panel.ShowSmashEnd(FailedText("Failed..."), false);
}

std::vector<EndFigure> ArenaMode::Figures(int smashed) const {
    return {{"Smashed", std::to_string(smashed)}, {"Best", std::to_string(_batSmashLevelBest)}};
}

std::string ArenaMode::PlayAgainTarget() const {
    return _difficulty ? std::string(_difficulty->scene) : GetEngine().SceneName();
}

}  // namespace game
