#include "game/scores/ScoreService.h"

#include <chrono>

#include "platform/core/Engine.h"

namespace game {

void ScoreService::OnFrameEnd(fb::Engine&) {
    if (!client_) return;
    client_->Poll();
    // Each wait ends with an answer or with a request's time-out, which Poll then answers.
    while (awaitAnswers_ && client_->PendingCount() > 0) {
        client_->WaitForAnswer(std::chrono::milliseconds(100));
        client_->Poll();
    }
}

ScoreService& InstallScoreService(fb::Engine& engine, std::unique_ptr<fb::backend::ServiceClient> client,
                                  bool awaitAnswers) {
    auto service = std::make_unique<ScoreService>(std::move(client), awaitAnswers);
    ScoreService& installed = *service;
    engine.AddSystem(std::move(service));
    return installed;
}

}  // namespace game
