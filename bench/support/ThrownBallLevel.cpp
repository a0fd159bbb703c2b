/*
 * Sets up an engine on a temporary data directory, loads a scene, runs it for 60 frames and notes
 * where the ball then lies. A failure leaves a message in error_ and ends the constructor early,
 * so the ball may be used only when Error() is empty; Open makes that check. After that, Frame
 * steps the engine and throws the ball again from the noted place.
 */
#include "bench/support/ThrownBallLevel.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/RigidBody2D.h"

namespace bench {

ThrownBallLevel::ThrownBallLevel(const std::string& scene, int checkpoint, const std::function<void(fb::Engine&)>& prepare)
    : data_(std::filesystem::temp_directory_path() / ("fb-bench-" + std::to_string(::getpid()) + "-" + scene)) {
    std::filesystem::create_directories(data_);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data_.string());
    game::GameGlobals::LoadAllData();
    // Set after loading, which could replace it, and before the scene starts.
    game::GameGlobals::PlayerData.Checkpoint = checkpoint;
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.dataDir = data_.string();
    engine_ = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine_, fb::AudioBackendKind::Null);
    if (!engine_->LoadSceneNow(scene)) {
        error_ = "the scene was refused";
        return;
    }
    for (int i = 0; i < 60; ++i) engine_->Frame(1.0 / 60);  // the ball shows after half a second
    if (prepare) prepare(*engine_);
    ball_ = engine_->FindComponent<game::Ball>();
    body_ = ball_ ? ball_->Object().GetComponent<fb::RigidBody2D>() : nullptr;
    // Covers both a missing ball and a ball without a body.
    if (!body_) {
        error_ = "no ball in the scene";
        return;
    }
    const fb::Vec3 start = ball_->Object().Position();
    startX_ = start.x;
    startY_ = start.y;
    startZ_ = start.z;
}

std::unique_ptr<ThrownBallLevel> ThrownBallLevel::Open(benchmark::State& state, const std::string& scene, int checkpoint,
                                                       const std::function<void(fb::Engine&)>& prepare) {
    auto level = std::make_unique<ThrownBallLevel>(scene, checkpoint, prepare);
    if (level->Error().empty()) return level;
    state.SkipWithError(level->Error().c_str());
    return nullptr;
}

ThrownBallLevel::~ThrownBallLevel() {
    // The engine goes first, as it works on the directory removed below. The error code keeps a
    // failed removal from throwing out of the destructor.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

bool ThrownBallLevel::Frame() {
    // The old count is tested, so frames 0, 80, 160 and so on throw.
    const bool thrown = frames_++ % 80 == 0;
    if (thrown) {
        ball_->Object().SetActive(true);
        ball_->Object().SetPosition({startX_, startY_, startZ_});
        body_->SetVelocity({9, 9});
    }
    engine_->Frame(1.0 / 60);
    if (!ball_->IsGrounded()) ++airborne_;
    return thrown;
}

}  // namespace bench
