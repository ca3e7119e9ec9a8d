#include "PlayerClock.h"

namespace kavrel {

PlayerClock::TimePoint SteadyPlayerClock::now() {
    return std::chrono::steady_clock::now();
}

bool SteadyPlayerClock::waitUntil(TimePoint deadline, const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    return !woken_.wait_until(lock, deadline, [&] { return cancelled.load(); });
}

void SteadyPlayerClock::wake() {
    // Taking the lock orders this after a waiter's look at its flag: no wake-up is lost.
    { std::lock_guard lock(mutex_); }
    woken_.notify_all();
}

PlayerClock& steadyPlayerClock() {
    static SteadyPlayerClock clock;
    return clock;
}

}  // namespace kavrel
