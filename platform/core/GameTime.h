#pragma once
// The engine's clocks. Game time and frame time are scaled by the time scale
// (0 = paused); unscaled values are real time (or the runner's virtual clock).

namespace fb {

struct GameTime {
    double time = 0;               // game time since start, seconds (scaled)
    float deltaTime = 0;           // this frame's game time
    double unscaledTime = 0;       // real time since start
    float unscaledDeltaTime = 0;   // this frame's real time (capped at 1/3 s)
    float fixedDeltaTime = 0.02f;  // one physics step of game time
    float timeScale = 1;
    long frameCount = 0;           // frames begun so far
    long stepCount = 0;            // physics steps run so far

    float Now() const { return static_cast<float>(time); }
};

}  // namespace fb
