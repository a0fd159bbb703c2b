#pragma once
// The engine's link to the score service: owns the client and delivers its answers once a
// frame, paused or not, so a board fills while its dialog holds the game still.

#include <memory>

#include "platform/backend/ServiceClient.h"
#include "platform/core/EngineSystem.h"

namespace fb {
class Engine;
}

namespace game {

class ScoreService : public fb::EngineSystem {
public:
    explicit ScoreService(std::unique_ptr<fb::backend::ServiceClient> client) : client_(std::move(client)) {}
    fb::backend::ServiceClient* Client() const { return client_.get(); }
    void OnFrameEnd(fb::Engine&) override {
        if (client_) client_->Poll();
    }

private:
    std::unique_ptr<fb::backend::ServiceClient> client_;
};

ScoreService& InstallScoreService(fb::Engine& engine, std::unique_ptr<fb::backend::ServiceClient> client);

}  // namespace game
