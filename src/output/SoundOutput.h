#pragma once

#include <optional>

#include "AudioMixer.h"
#include "AudioSource.h"
#include "AudioStream.h"
#include "OutputError.h"

namespace kavrel {

// The program's one sound output, shared by the built-in synthesizer and the song: each is a
// source mixed at its own volume into one stream, which runs while any source is in.
// Any thread may add, remove and set volumes; none of it ever waits on the audio thread for
// longer than one block.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;

    // The most frames a source is asked for at once, for sources that prepare their blocks.
    static constexpr int kMaxBlockFrames = AudioMixer::kMaxBlockFrames;

    // Mixes `source` in from the next block, starting the stream when it is the first;
    // nothing on success, otherwise why not (the stream did not start, or no place was free).
    // The source must stay alive until removed.
    virtual std::optional<OutputError> add(AudioSource& source, float volume = 1.0F) = 0;
    // Returns once the audio thread no longer reads the source; the last one stops the stream.
    virtual void remove(AudioSource& source) = 0;
    virtual void setVolume(AudioSource& source, float volume) = 0;

    // Readies what the first add needs (a module to load) in the background and returns at
    // once: a song about to play need not wait for it after its own loading.
    virtual void prepare() {}

    // The stream's rate, known before it starts, so that sources can be made for it.
    virtual int sampleRate() const = 0;
    // The running stream, for its latency, clock and underruns; null while no source is in.
    // It stays the same while the caller's own source is in.
    virtual const AudioStream* stream() const = 0;
};

}  // namespace kavrel
