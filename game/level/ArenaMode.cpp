/*
 * Runs the timed bat-smashing mode. Start finds the arena's manager and stores it in the
 * MainManager together with the difficulty's name, its best and the start time; Step works out the
 * time left from these and reports completion at zero. Kills gather in GameGlobals::SmashTemp,
 * which TimeUp reads to build the result text before booking it through RunBooking and opening the
 * end panel. Failed books nothing new but still has the player record saved.
 */
#include "game/level/ArenaMode.h"

#include <algorithm>
#include <cfloat>

#include "game/ball/Ball.h"
#include "game/globals/RunBooking.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"
#include "game/level/MainManager.h"
#include "game/objects/BatSmashManager.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"

namespace game {

using namespace leveltext;

void ArenaMode::Start(MainManager& manager) {
    fb::Engine& engine = manager.GetEngine();
    fb::GameObject* arena = engine.Find("BatSmashManager");
    BatSmashManager* bats = arena ? arena->GetComponent<BatSmashManager>() : nullptr;
    if (!bats) return;  // no arena: no zoom, no spike ball, no clock
    manager._batSmashManager = bats->Self<BatSmashManager>();
    // Null for a difficulty outside the table; the name then becomes empty and the best 0, and
    // later steps accept the missing row.
    _difficulty = FindArenaDifficulty(bats->Difficulty);
    manager._batSmashLevelName = _difficulty ? _difficulty->name : "";
    manager._batSmashLevelBest = RunBooking::ArenaBest(_difficulty);

    if (fb::Camera* camera = manager.MainCamera()) {
        camera->size = manager.ArenaCameraSize;
        camera->Object().SetLocalScale(manager._originalScale);
    }
    manager.SizeTouchArea(manager.ArenaCameraSize);
    manager._smashStartTime = manager.Time().Now();
    if (Ball* ball = manager._ball.get()) {
        ball->StateDurationIncrease = manager.ArenaStateDurationIncrease;
        // Set before ActivateStateNormal, so that the normal state being activated is already the
        // spike ball.
        ball->DefaultNormalState = Ball::BallStateTypes::Spike;
        ball->ActivateStateNormal();
    }
}

void ArenaMode::Step(MainManager& manager) {
    const BatSmashManager* bats = manager._batSmashManager.get();
    if (!bats) return;
    const float elapsed = manager.Time().Now() - manager._smashStartTime;
    // Derived from the start time rather than counted down, so frame lengths add no error. With a
    // Duration of 60, 12.5 seconds elapsed leave 47.5, and 60.2 are held at 0.
    manager._smashTimeRemaining = std::clamp(bats->Duration - elapsed, 0.0f, FLT_MAX);
    if (manager._smashTimeRemaining <= 0) manager.BatSmashCompleted();
}

void ArenaMode::MonsterKilled() { ++GameGlobals::SmashTemp; }

void ArenaMode::TimeUp(MainManager& manager) {
    // When EndRun refuses, no text is built and nothing is booked.
    if (!manager.EndRun()) return;
    const int s = GameGlobals::SmashTemp;
    // "Easy Dir Odedo best"; a difficulty outside the table has no name to show.
    const std::string name = manager._batSmashLevelName.empty() ? "" : Cat({manager._batSmashLevelName, " "});
    std::string text = Cat({NL, NL});
    // Without a difficulty there is no best to beat or keep.
    if (_difficulty && s > manager._batSmashLevelBest) {
        manager._batSmashLevelBest = s;
        text += Cat({"<color=yellow>New ", name, "Dir Odedo best: ", std::to_string(s), "</color>"});
    } else {
        text += Cat({name, "Dir Odedo best: ", std::to_string(manager._batSmashLevelBest), NL, "Bats Smashed : ",
                     std::to_string(s)});
    }
    // Must be worked out before BookArena adds `s` to Smash: 100 stored and 25 smashed show 125,
    // but after booking the same sum would give 150.
    text += Cat({NL, "Total Smash : ", std::to_string(GameGlobals::PlayerData.Smash + s)});
    EndGamePanel* panel = manager._endGameDialog.get();
    if (!panel) return;
    if (RunBooking::BookArena(_difficulty, true, s)) SocialManagerFlags::Synchronise_BatSmashScore = true;
    panel->ShowSmashEnd(Cat({"Dir Odedo Completed!", text}), true);
}

void ArenaMode::Failed(MainManager&, EndGamePanel& panel) {
    // With `completed` false the count of 0 is ignored and only the save takes place.
    RunBooking::BookArena(_difficulty, false, 0);
    panel.ShowSmashEnd(FailedText("Failed..."), false);
}

std::string ArenaMode::PlayAgainTarget(const MainManager& manager) const {
    return _difficulty ? std::string(_difficulty->scene) : manager.GetEngine().SceneName();
}

}  // namespace game
