#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "output/PlayerClock.h"

namespace kavrel::testing {

// A player clock in virtual time that starts at zero. Free-running (the default), every wait
// jumps to its deadline at once, so a whole preview plays in no time with exact note times.
// Holding, a wait lasts until the test moves the time past its deadline: the test sees the
// player mid-note and acts there.
class ManualClock : public PlayerClock {
  public:
    // Milliseconds since the clock's zero.
    static int64_t ms(TimePoint t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - TimePoint{}).count();
    }

    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    int64_t nowMs() { return ms(now()); }

    bool waitUntil(TimePoint deadline, const std::atomic<bool>& cancelled) override {
        std::unique_lock lock(mutex_);
        waits_.push_back(deadline);
        changed_.notify_all();
        changed_.wait(lock, [&] { return cancelled || !holding_ || now_ >= deadline; });
        waits_.erase(std::find(waits_.begin(), waits_.end(), deadline));
        if (cancelled) {
            return false;
        }
        now_ = std::max(now_, deadline);
        return true;
    }

    void wake() override {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    // Waits from now on hold until the time passes their deadline.
    void holdWaits() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }

    // The deadline of the next wait that holds, in ms, once the player has got there; nothing
    // when none came (the bound only keeps a broken player from hanging the test).
    std::optional<int64_t> nextDeadlineMs() {
        std::unique_lock lock(mutex_);
        const auto holds = [&] {
            return std::any_of(waits_.begin(), waits_.end(),
                               [&](TimePoint deadline) { return deadline > now_; });
        };
        if (!changed_.wait_for(lock, std::chrono::seconds(30), holds)) {
            return std::nullopt;
        }
        TimePoint next = TimePoint::max();
        for (TimePoint deadline : waits_) {
            if (deadline > now_) {
                next = std::min(next, deadline);
            }
        }
        return ms(next);
    }

    // Moves the time on to `ms` from zero (never back); the waits it reaches return.
    void advanceToMs(int64_t ms) {
        {
            std::lock_guard lock(mutex_);
            now_ = std::max(now_, TimePoint{} + std::chrono::milliseconds(ms));
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_{};
    bool holding_ = false;
    std::vector<TimePoint> waits_;
};

}  // namespace kavrel::testing
