#pragma once

#include <atomic>
#include <cstdint>

namespace kavrel {

// A metronome in the song's own time: beat k lies at song frame anchor + k · period, and a
// click sounds wherever the song as heard crosses a beat, so that the clicks keep to the song
// at any speed and through a loop's jumps (a beat at A clicks on every pass). The window sets
// the beat; the audio thread reads it without a lock and renders without allocating.
class BeatClicks {
  public:
    static constexpr double kClickHz = 1760.0;
    static constexpr double kClickSeconds = 0.03;
    static constexpr float kLevel = 0.5F;

    // Window side. A period of no frames stops the clicks.
    void start(double anchorFrame, double periodFrames);
    void stop();
    bool on() const { return period_.load(std::memory_order_relaxed) > 0; }

    // Audio side: adds the clicks of `frames` stream frames, whose song frames go from
    // `songFrame` on by `songPerStream` a frame (0: the song stands still and nothing clicks).
    void mixInto(float* out, int frames, double songFrame, double songPerStream, int streamRate);

  private:
    struct Beat {
        double anchor = 0;
        double period = 0;
    };
    Beat beat() const;

    std::atomic<std::uint32_t> sequence_{0};  // odd while the window writes
    std::atomic<double> anchor_{0};
    std::atomic<double> period_{0};

    // The audio thread's own: the beat the last frame heard lay in, and the click sounding.
    std::int64_t lastBeat_ = 0;
    double lastSongFrame_ = -1;
    int clickFrame_ = -1;  // frames into the click, -1 when none sounds
};

}  // namespace kavrel
