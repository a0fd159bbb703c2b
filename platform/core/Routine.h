#pragma once
// Delayed routines that read like straight-line code (C++20 coroutines):
//
//   fb::Routine MainManager::SpawnNewBall(float delay) {
//       ball->SetActive(false);
//       co_await fb::WaitSeconds(delay);   // game time: stands still while paused
//       ...
//   }
//   StartRoutine(SpawnNewBall(0.5f));
//
// A routine runs at once up to its first wait, then the engine resumes it in the
// delayed-call phase of the frame in which its wait is over. It belongs to the
// component that started it and ends when that component is destroyed.

#include <coroutine>
#include <exception>
#include <utility>

namespace fb {

class Routine {
public:
    struct promise_type {
        double wakeTime = 0;   // game time, or unscaled time when `unscaled`
        long wakeFrame = -1;   // frame count, when waiting for frames
        bool unscaled = false;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Waits the given seconds of game time (scaled; frozen while the time scale is 0).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits the given seconds of real (unscaled) time.
struct WaitSecondsUnscaled {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the given number of frames have begun (1 = the next frame).
struct WaitFrames {
    int frames = 1;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace fb
