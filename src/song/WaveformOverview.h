#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace kavrel {

// The lowest and highest sample of every block of kFramesPerPeak frames, both channels
// together: enough to draw the whole song at any width a window has. It grows as the song
// is decoded; one thread adds, any thread reads the peaks published so far.
class WaveformOverview {
  public:
    static constexpr std::int64_t kFramesPerPeak = 256;

    struct Peak {
        std::int16_t low = 0;
        std::int16_t high = 0;
    };

    explicit WaveformOverview(std::int64_t maxFrames);

    // Peaks complete so far (the last, partial block only once finish() ran).
    std::int64_t peakCount() const { return published_.load(std::memory_order_acquire); }
    Peak peak(std::int64_t index) const;
    // The lowest and highest of the peaks covering frames [first, first + frames).
    Peak range(std::int64_t first, std::int64_t frames) const;
    // The largest magnitude among the peaks published so far (0 for silence).
    int loudest() const { return loudest_.load(std::memory_order_acquire); }

    void add(const std::int16_t* stereo, std::int64_t frames);
    void finish();

  private:
    void closePeak();

    std::int64_t capacity_ = 0;
    std::unique_ptr<Peak[]> peaks_;  // written before published_ counts them
    std::atomic<std::int64_t> published_{0};
    std::atomic<int> loudest_{0};
    std::int64_t framesInOpenPeak_ = 0;
    Peak open_;
};

}  // namespace kavrel
