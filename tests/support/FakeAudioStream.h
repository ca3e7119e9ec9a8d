#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "output/AudioStream.h"
#include "output/PublishedClock.h"

namespace kavrel::testing {

// An audio stream without a sound server: the test pulls each block itself, as the audio
// thread would, and sets the clock readings the stream would report.
class FakeAudioStream : public AudioStream {
  public:
    explicit FakeAudioStream(int sampleRate = 48000, int latencyFrames = 480)
        : sampleRate_(sampleRate), latencyFrames_(latencyFrames) {}

    std::optional<OutputError> start(AudioSource& renderer) override {
        renderer_ = &renderer;
        position_ = 0;
        failure_.reset();
        return std::nullopt;
    }
    // A stream stopped has no reading, like a stream that never played.
    void stop() override {
        renderer_ = nullptr;
        clock_.clear();
    }
    int sampleRate() const override { return sampleRate_; }
    int latencyFrames() const override { return latencyFrames_; }
    std::optional<AudioClockReading> clock() const override { return clock_.latest(); }
    std::optional<OutputError> failure() const override { return failure_; }
    std::int64_t underruns() const override { return underruns_; }

    // The next block of `frames` interleaved stereo frames; silence when not started.
    std::vector<float> pull(int frames) {
        std::vector<float> block(2 * static_cast<std::size_t>(frames), 0.0F);
        if (renderer_) {
            renderer_->mixInto(block.data(), frames, position_);
        }
        position_ += frames;
        return block;
    }
    // Stream frame `frame` heard at `heardAt`.
    void setClock(std::int64_t frame, AudioClockReading::TimePoint heardAt) {
        clock_.publish({frame, heardAt, sampleRate_});
    }
    void countUnderrun() { ++underruns_; }
    // The sound server went away: nothing is pulled any more, and the last reading stays.
    void fail() {
        renderer_ = nullptr;
        failure_ = OutputError{OutputError::Cause::SoundServerGone, {}, "Connection terminated"};
    }
    std::int64_t position() const { return position_; }

  private:
    int sampleRate_;
    int latencyFrames_;
    AudioSource* renderer_ = nullptr;
    std::int64_t position_ = 0;
    PublishedClock clock_;
    std::int64_t underruns_ = 0;
    std::optional<OutputError> failure_;
};

}  // namespace kavrel::testing
