#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "AudioMixer.h"
#include "SoundOutput.h"

namespace kavrel {

// A sound output over one mixer and a stream made on first need: the stream starts with the
// first source and stops with the last, so that nothing holds the sound server while nothing
// plays. A stream that ran is started again, keeping what it learned of the machine (the
// buffer it grew to); one that failed to start, or failed while it ran (its server went away),
// is made afresh at the next add, since a sound server may have come up since. A failed stream
// takes no new source while others are in: they leave first, so that each source's stream
// stays the same while it is in.
class SharedSoundOutput : public SoundOutput {
  public:
    using MakeStream = std::function<std::unique_ptr<AudioStream>()>;

    SharedSoundOutput(int sampleRate, MakeStream makeStream);
    ~SharedSoundOutput() override;
    SharedSoundOutput(const SharedSoundOutput&) = delete;
    SharedSoundOutput& operator=(const SharedSoundOutput&) = delete;

    std::optional<OutputError> add(AudioSource& source, float volume = 1.0F) override;
    void remove(AudioSource& source) override;
    void setVolume(AudioSource& source, float volume) override;
    int sampleRate() const override { return sampleRate_; }
    const AudioStream* stream() const override;

  private:
    const int sampleRate_;
    MakeStream makeStream_;
    AudioMixer mixer_;
    mutable std::mutex mutex_;  // the sources' count and the stream's start and stop
    int sources_ = 0;
    std::unique_ptr<AudioStream> stream_;  // set once one started
    bool running_ = false;
};

}  // namespace kavrel
