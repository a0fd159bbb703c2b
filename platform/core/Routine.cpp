/*
 * Each wait stores its due time or frame in the coroutine's promise.
 */
#include "platform/core/Routine.h"

#include "platform/core/Engine.h"

namespace fb {

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wakeTime = Engine::Current().Time().time + seconds;
    p.unscaled = false;
    // The promise outlives each wait, so this clears an earlier frame target.
    p.wakeFrame = -1;
}

void WaitSecondsUnscaled::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wakeTime = Engine::Current().Time().unscaledTime + seconds;
    p.unscaled = true;
    p.wakeFrame = -1;
}

void WaitFrames::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    // At frame 10, 0 or 1 gives 11, 3 gives 13.
    p.wakeFrame = Engine::Current().Time().frameCount + (frames < 1 ? 1 : frames);
}

}  // namespace fb
