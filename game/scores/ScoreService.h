#pragma once
// The engine's link to the score service: owns the client and delivers its answers once a
// frame, paused or not, so a board fills while its dialog holds the game still.
//
// A headless run keeps to its virtual clock, which outruns the network by far: with
// AwaitAnswers the frame that sent requests waits (in real time, up to the client's own
// time-out) until they and the requests their answers send are answered, so a script reads
// the same board whatever the machine's load.

#include <memory>

#include "platform/backend/ServiceClient.h"
#include "platform/core/EngineSystem.h"

namespace fb {
class Engine;
}

namespace game {

class ScoreService : public fb::EngineSystem {
public:
    explicit ScoreService(std::unique_ptr<fb::backend::ServiceClient> client, bool awaitAnswers = false)
        : client_(std::move(client)), awaitAnswers_(awaitAnswers) {}
    fb::backend::ServiceClient* Client() const { return client_.get(); }
    void OnFrameEnd(fb::Engine&) override;

private:
    std::unique_ptr<fb::backend::ServiceClient> client_;
    bool awaitAnswers_;
};

ScoreService& InstallScoreService(fb::Engine& engine, std::unique_ptr<fb::backend::ServiceClient> client,
                                  bool awaitAnswers = false);

}  // namespace game
