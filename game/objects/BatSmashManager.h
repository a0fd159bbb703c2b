#pragma once
// The Dir Odedo arena: fills the arena with bats at start-up, their number, speed and
// respawn delay set by the difficulty, and gives a run its length, which the level
// manager reads. Smashed bats come back by themselves (Monster), so nothing happens
// after start-up.
//
// The draws come in a fixed order per bat (template, speed, then the bat's zone and
// point), all from the engine's seeded random source, so a seed gives one layout.
// Consecutive bats differ in template when there are two or more; with one, every bat
// uses it; with none, or a template that holds no Monster, no bat is made for it.

#include <vector>

#include "game/globals/GameGlobals.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace game {

class BatSmashManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::BatSmashDifficulty Difficulty = GameGlobals::BatSmashDifficulty::Easy;
    std::vector<fb::TemplateRef> MonsterBatsObjectTemplates;
    std::vector<fb::Ref<fb::GameObject>> RespawnZones;  // each one's renderer bounds is a zone
    float Duration = 120;  // seconds of game time

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    // A template index that differs from `lastMonsterBatTemplate` whenever it can; -1 without templates.
    int GenerateMonsterBatTemplate(int lastMonsterBatTemplate);

    std::vector<fb::Box2> _respawnZoneBounds;
    int _maxMonsterBats = 4;
    float _respawnDelay = 1;
    float _minMonsterBatSpeed = 1;
    float _maxMonsterBatSpeed = 1;
};

}  // namespace game
