#pragma once

#include <atomic>
#include <cstdint>

namespace kavrel {

// What the window asks of the song's playback, read by the audio thread without locks: every
// setting is an atomic and the loop's three values change together under a sequence count.
// The speed is kept here as chosen; the playback takes it on through a stretcher of its own
// (SongPlayback::setSpeedPercent), as it does a seek.
class SongTransport {
  public:
    static constexpr int kSlowestPercent = 50;
    static constexpr int kFastestPercent = 100;
    static constexpr int kPercentStep = 5;

    struct Loop {
        std::int64_t start = 0;  // A, in song frames
        std::int64_t end = 0;    // B
        bool on = false;

        // Only a loop with B after A plays as one.
        bool plays() const { return on && end > start; }
        friend bool operator==(const Loop&, const Loop&) = default;
    };

    // Window side.
    void setPlaying(bool playing) { playing_.store(playing, std::memory_order_relaxed); }
    // Rounded to the nearest 5 % step within 50–100 %; returns the speed taken. This only
    // records the choice: the window sets the speed through SongPlayback::setSpeedPercent,
    // which also readies a stretcher for it.
    int setSpeedPercent(int percent);
    // `percent` rounded to the nearest step within the slowest and the fastest speed.
    static int steppedSpeed(int percent);
    void setVolume(float volume);
    // A and B in either order: the earlier becomes A.
    void setLoop(std::int64_t a, std::int64_t b, bool on);
    void setLoopOn(bool on);

    // Either side.
    bool playing() const { return playing_.load(std::memory_order_relaxed); }
    int speedPercent() const { return speedPercent_.load(std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    Loop loop() const;

  private:
    std::atomic<bool> playing_{false};
    std::atomic<int> speedPercent_{kFastestPercent};
    std::atomic<float> volume_{1.0F};
    std::atomic<std::uint32_t> loopSequence_{0};  // odd while the window writes
    std::atomic<std::int64_t> loopStart_{0};
    std::atomic<std::int64_t> loopEnd_{0};
    std::atomic<bool> loopOn_{false};
};

}  // namespace kavrel
