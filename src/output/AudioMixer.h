#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AudioSource.h"

namespace kavrel {

// Sums its sources, each at its own volume, into the stream's block. Sources come, go and
// change volume from other threads while the audio thread mixes; the audio thread itself
// takes no lock and allocates nothing.
class AudioMixer : public AudioSource {
  public:
    static constexpr int kMaxSources = 8;
    // The most frames a source is asked for at once, however large the stream's block.
    static constexpr int kMaxBlockFrames = 1024;

    AudioMixer();

    // False when every place is taken or the source is in already.
    bool add(AudioSource& source, float volume = 1.0F);
    // Returns once the audio thread no longer reads the source, so it may go away at once;
    // false when it was not in.
    bool remove(AudioSource& source);
    // Gain applied to the source's samples; nothing when it is not in.
    void setVolume(AudioSource& source, float volume);

    void mixInto(float* out, int frames, std::int64_t firstFrame) override;

  private:
    struct Place {
        std::atomic<AudioSource*> source{nullptr};
        std::atomic<float> volume{1.0F};
    };

    Place* placeOf(const AudioSource& source);

    std::array<Place, kMaxSources> places_;
    // Counts the audio thread's passes over the places: odd while it is in one.
    std::atomic<std::uint64_t> passes_{0};
    std::mutex changes_;  // among the threads that add and remove; never the audio thread's
    std::vector<float> scratch_;
};

}  // namespace kavrel
