#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "song/WaveformOverview.h"

namespace kavrel {

// A decoded song, filled by its decoder while it is already being played. Samples are kept as
// 16-bit stereo: a five-minute song at 44.1 kHz takes 53 MB this way against 106 MB as floats,
// which would leave too little of the whole program's 150 MB, and 16 bits are what the
// compressed files it comes from carry audibly anyway.
//
// One thread appends (the decoder), any number read: the frames decoded so far are published
// with a release store, and storage comes in blocks that never move once made.
class Song {
  public:
    static constexpr int kChannels = 2;
    static constexpr std::int64_t kFramesPerBlock = 1 << 16;
    // libsndfile's float scale for 16-bit samples, so that 16-bit files round-trip exactly.
    static constexpr float kSampleScale = 32768.0F;

    // `expectedFrames` is what the file's header says (0: unknown); `maxFrames` bounds what
    // may be appended and sizes the tables up front.
    Song(int sampleRate, std::int64_t expectedFrames, std::int64_t maxFrames);
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    int sampleRate() const { return sampleRate_; }
    std::int64_t maxFrames() const { return maxFrames_; }
    // The header's length until decoding ends, then the frames there really were.
    std::int64_t totalFrames() const;
    std::int64_t decodedFrames() const { return decoded_.load(std::memory_order_acquire); }
    bool isComplete() const { return complete_.load(std::memory_order_acquire); }

    // Decoder side. Appends interleaved stereo floats (-1..1); returns the frames taken, fewer
    // than given only when maxFrames() is reached or storage cannot be had.
    std::int64_t append(const float* stereo, std::int64_t frames);
    // No more frames will come.
    void finish();

    // Interleaved stereo floats of frames [first, first + frames); frames not decoded (yet)
    // read as silence. Never allocates: safe on the audio thread.
    void read(std::int64_t first, int frames, float* stereo) const;
    // One sample as stored, for exact comparisons.
    std::int16_t sample(std::int64_t frame, int channel) const;

    const WaveformOverview& overview() const { return overview_; }

  private:
    const int sampleRate_;
    const std::int64_t expectedFrames_;
    const std::int64_t maxFrames_;
    std::unique_ptr<std::unique_ptr<std::int16_t[]>[]> blocks_;
    std::atomic<std::int64_t> decoded_{0};
    std::atomic<bool> complete_{false};
    WaveformOverview overview_;
};

}  // namespace kavrel
