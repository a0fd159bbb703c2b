#pragma once
// A shipped scene played headless as the runner plays it (no rendering, the null audio
// backend, 1/60 s frames), with the ball in flight: thrown again from its first resting
// place every 80 frames.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace benchmark {
class State;
}
namespace fb {
class Engine;
class GameObject;
class RigidBody2D;
}  // namespace fb
namespace game {
class Ball;
}

namespace bench {

class ThrownBallLevel {
public:
    // Loads `scene` with `checkpoint` bought and runs it until the ball shows; `prepare`
    // then runs once. `Error()` says what went wrong, if anything did.
    ThrownBallLevel(const std::string& scene, int checkpoint, const std::function<void(fb::Engine&)>& prepare = nullptr);
    // The level, or nullptr once `state` has been told why it could not start.
    static std::unique_ptr<ThrownBallLevel> Open(benchmark::State& state, const std::string& scene, int checkpoint,
                                                 const std::function<void(fb::Engine&)>& prepare);
    ~ThrownBallLevel();
    ThrownBallLevel(const ThrownBallLevel&) = delete;
    ThrownBallLevel& operator=(const ThrownBallLevel&) = delete;

    const std::string& Error() const { return error_; }
    fb::Engine& Engine() { return *engine_; }
    game::Ball& Ball() { return *ball_; }

    // One frame; the ball is thrown first when 80 frames have passed. True when this
    // frame threw it.
    bool Frame();
    long Frames() const { return frames_; }
    long Airborne() const { return airborne_; }

private:
    std::filesystem::path data_;
    std::unique_ptr<fb::Engine> engine_;
    game::Ball* ball_ = nullptr;
    fb::RigidBody2D* body_ = nullptr;
    float startX_ = 0, startY_ = 0, startZ_ = 0;
    long frames_ = 0;
    long airborne_ = 0;
    std::string error_;
};

}  // namespace bench
