#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pitch/ModelAudio.h"

namespace kavrel {

class Resampler;
class Song;

// The mean of the two channels of the frames of `song` decoded so far.
std::vector<float> monoMix(const Song& song);

// What the note model hears of `song`: its mono mix at the model's rate, mixed and resampled a
// chunk at a time as it is read. `song` and `resampler` outlive it.
class SongModelAudio : public ModelAudio {
  public:
    SongModelAudio(const Song& song, Resampler& resampler);

    std::size_t readInto(std::vector<float>& to, std::size_t most) override;
    std::int64_t expectedSamples() const override { return expected_; }
    std::string failure() const override { return failure_; }

  private:
    // The next chunk of the song into ready_; false at the end or on failure.
    bool nextChunk();

    const Song& song_;
    Resampler& resampler_;
    const bool resampling_;
    std::int64_t expected_ = 0;
    std::int64_t mixed_ = 0;  // song frames mixed so far
    bool ended_ = false;
    std::string failure_;
    std::vector<float> ready_;  // samples at the model's rate not yet read
    std::size_t readyFrom_ = 0;
    std::vector<float> mono_;
    std::vector<float> stereo_;
};

// All of it at once, for tools and tests.
std::vector<float> modelInputOf(const Song& song, Resampler& resampler);

}  // namespace kavrel
