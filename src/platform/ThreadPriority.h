#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// Asks the scheduler to run the calling thread ahead of ordinary ones (round-robin real-time
// at a modest level), as MIDI and audio programs do for their timing threads: directly, which
// root and users with a real-time limit (the "audio" group when jackd2 set it up) are
// granted; otherwise through RealtimeKit on the system bus, which desktops run for everyone
// else. When neither grants it nothing changes. True when granted.
bool raiseToRealTimePriority();

// What RealtimeKit grants at most: a priority, and a limit on the CPU time a real-time thread
// may take without blocking, which the process must have set for itself beforehand.
struct RealtimeKitLimits {
    int maxPriority = 0;
    std::int64_t rtTimeUsecMax = 0;
};

// The requests raising the priority takes, to the system or, in tests, to a stand-in.
class RealTimeRequests {
  public:
    virtual ~RealTimeRequests() = default;

    // The calling thread's own request for round-robin at `priority`: true when granted.
    virtual bool setOwnPriority(int priority) = 0;
    // RealtimeKit's limits; nothing when it cannot be reached.
    virtual std::optional<RealtimeKitLimits> realtimeKitLimits() = 0;
    // The process's hard limit on real-time CPU time without blocking (RLIMIT_RTTIME), in µs;
    // UINT64_MAX when unlimited.
    virtual std::uint64_t rtTimeLimit() = 0;
    // Lowers that limit (soft and hard) to `usecs`: true when it took.
    virtual bool limitRtTime(std::uint64_t usecs) = 0;
    // Asks RealtimeKit to make the calling thread real-time at `priority`: true when granted.
    virtual bool askRealtimeKit(int priority) = 0;
};

// The decision behind raiseToRealTimePriority(), over `requests`: the thread's own request
// first, then RealtimeKit within its limits.
bool raiseToRealTimePriority(RealTimeRequests& requests);

}  // namespace kavrel
