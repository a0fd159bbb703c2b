/*
 * Turns a difficulty into a bat count, a speed range and a respawn delay, then spawns the bats
 * once. OnCreate copies the matching tuning row into the fields that OnStart reads, so it has to
 * run first. OnStart collects the zone bounds, then instantiates and sets up the bats one by one.
 */
#include "game/objects/BatSmashManager.h"

#include "game/objects/Monster.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"

namespace game {
namespace {

struct BatTuning {
    GameGlobals::BatSmashDifficulty difficulty;
    int bats;
    float respawnDelay;
    float minSpeed;
    float maxSpeed;
};

// Values follow the order of BatTuning: Medium means 10 bats, a respawn delay of 2 and speeds from
// 2 to 3.
constexpr BatTuning kBatTunings[] = {
    {GameGlobals::BatSmashDifficulty::Easy, 6, 3, 1, 2},
    {GameGlobals::BatSmashDifficulty::Medium, 10, 2, 2, 3},
    {GameGlobals::BatSmashDifficulty::Hard, 16, 1, 3, 4},
};

}  // namespace

const fb::TypeInfo& BatSmashManager::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<BatSmashManager>("BatSmashManager")
            .Enum("Difficulty", &BatSmashManager::Difficulty, "BatSmashDifficulty",
                  {{"Easy", 0}, {"Medium", 1}, {"Hard", 2}})
            .Field("MonsterBatsObjectTemplates", &BatSmashManager::MonsterBatsObjectTemplates)
            .Field("RespawnZones", &BatSmashManager::RespawnZones)
            .Field("Duration", &BatSmashManager::Duration)
            .Private("_respawnZoneBounds", &BatSmashManager::_respawnZoneBounds)
            .Private("_maxMonsterBats", &BatSmashManager::_maxMonsterBats)
            .Private("_respawnDelay", &BatSmashManager::_respawnDelay)
            .Private("_minMonsterBatSpeed", &BatSmashManager::_minMonsterBatSpeed)
            .Private("_maxMonsterBatSpeed", &BatSmashManager::_maxMonsterBatSpeed);
    return type;
}

void BatSmashManager::OnCreate() {
    // Any other difficulty keeps the values above.
    for (const BatTuning& t : kBatTunings) {
        if (t.difficulty != Difficulty) continue;
        _maxMonsterBats = t.bats;
        _respawnDelay = t.respawnDelay;
        _minMonsterBatSpeed = t.minSpeed;
        _maxMonsterBatSpeed = t.maxSpeed;
    }
}

void BatSmashManager::OnStart() {
    _respawnZoneBounds.clear();
    for (const fb::Ref<fb::GameObject>& zone : RespawnZones) {
        const fb::GameObject* object = zone.get();
        const fb::Renderer* renderer = object ? object->GetComponent<fb::Renderer>() : nullptr;
        // A zone without an object or a renderer is skipped, so this list can be shorter than
        // RespawnZones.
        if (renderer) _respawnZoneBounds.push_back(renderer->Bounds());
    }

    fb::Engine& engine = GetEngine();
    // Matches no index, so the first draw is free to pick any template.
    int last = -1;
    for (int i = 0; i < _maxMonsterBats; ++i) {
        last = GenerateMonsterBatTemplate(last);
        if (last < 0) return;
        const fb::TemplateRef& templ = MonsterBatsObjectTemplates[static_cast<size_t>(last)];
        fb::GameObject* bat = engine.Instantiate(templ);
        // A failed bat still uses up its turn, here and when it holds no Monster, so fewer than
        // _maxMonsterBats may appear.
        if (!bat) continue;
        Monster* monster = bat->GetComponentInChildren<Monster>(true);
        if (!monster) {
            engine.Destroy(bat);
            continue;
        }
        monster->CanRespawn = true;
        monster->Speed = engine.Rand().Range(_minMonsterBatSpeed, _maxMonsterBatSpeed);
        monster->RespawnZoneBounds = _respawnZoneBounds;
        monster->RespawnDelay = _respawnDelay;
        // Comes last: it takes no arguments, so the fields must be set by now, and its zone and
        // point draws have to follow the speed draw.
        monster->Respawn();
    }
}

// Redraws until the index differs: with three templates and 1 used last, only 0 or 2 can come
// back. Each redraw takes another value from the shared random source, which shifts the draws
// after it.
int BatSmashManager::GenerateMonsterBatTemplate(int lastMonsterBatTemplate) {
    const int count = static_cast<int>(MonsterBatsObjectTemplates.size());
    if (count == 0) return -1;
    fb::Random& random = GetEngine().Rand();
    int next = random.Range(0, count);
    // With one template there is nothing else to draw.
    while (count > 1 && next == lastMonsterBatTemplate) next = random.Range(0, count);
    return next;
}

}  // namespace game
