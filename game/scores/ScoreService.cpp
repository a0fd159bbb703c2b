#include "game/scores/ScoreService.h"

#include "platform/core/Engine.h"

namespace game {

ScoreService& InstallScoreService(fb::Engine& engine, std::unique_ptr<fb::backend::ServiceClient> client) {
    auto service = std::make_unique<ScoreService>(std::move(client));
    ScoreService& installed = *service;
    engine.AddSystem(std::move(service));
    return installed;
}

}  // namespace game
