#pragma once
// The changes waiting for a store's one writer thread. Callers add; the writer takes
// everything waiting when its next commit starts (or one at a time without group
// commit). Once stopped, new changes are answered at once with the store's refusal.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "server/ScoreStore.h"

namespace fb::service {

class ChangeQueue {
public:
    struct Job {
        StoreChange change;
        ScoreStore::ChangeDone done;
    };

    // Queues the change, or, after Stop(), answers it with `refusal()`.
    void Add(StoreChange change, ScoreStore::ChangeDone done, std::exception_ptr (*refusal)()) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                jobs_.push_back(Job{std::move(change), std::move(done)});
                added_.notify_one();
                return;
            }
        }
        StoreResult refused;
        refused.error = refusal();
        if (done) done(refused);
    }

    // Waits until a change waits, `alsoWake` (read under the lock) says so, or the queue
    // stops; moves the next group into the empty `group`. False once stopped and drained.
    bool Take(std::vector<Job>& group, bool all, const std::function<bool()>& alsoWake = {}) {
        std::unique_lock lock(mutex_);
        added_.wait(lock, [&] { return stopping_ || !jobs_.empty() || (alsoWake && alsoWake()); });
        if (jobs_.empty() && stopping_) return false;
        if (all) {
            group.swap(jobs_);
        } else if (!jobs_.empty()) {
            group.push_back(std::move(jobs_.front()));
            jobs_.erase(jobs_.begin());
        }
        return true;
    }

    // Wakes a writer waiting in Take, to look at its `alsoWake` again.
    void Wake() {
        std::lock_guard lock(mutex_);
        added_.notify_one();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        added_.notify_all();
    }

    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<Job> jobs_;
    bool stopping_ = false;
};

}  // namespace fb::service
