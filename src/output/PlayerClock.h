#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kavrel {

// The time the preview player keeps its deadlines by. The window uses the steady clock; tests
// give the player a clock they move themselves, so note times are exact and never wait.
class PlayerClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~PlayerClock() = default;

    virtual TimePoint now() = 0;
    // Returns when `deadline` has come, or sooner once `cancelled` is set and wake() called:
    // false when it was cancelled.
    virtual bool waitUntil(TimePoint deadline, const std::atomic<bool>& cancelled) = 0;
    // Every wait looks at its flag again (call it after setting one).
    virtual void wake() = 0;
};

// Real time: std::chrono::steady_clock, waits on a condition variable.
class SteadyPlayerClock : public PlayerClock {
  public:
    TimePoint now() override;
    bool waitUntil(TimePoint deadline, const std::atomic<bool>& cancelled) override;
    void wake() override;

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
};

// The one real clock every player of the process shares.
PlayerClock& steadyPlayerClock();

}  // namespace kavrel
