#pragma once

#include <cstdint>
#include <optional>

#include "AudioClock.h"
#include "AudioSource.h"
#include "OutputError.h"

namespace kavrel {

// The one audio output: a thread of its own pulls the renderer (the mixer) a block at a time
// and hands the block to the sound server.
class AudioStream {
  public:
    virtual ~AudioStream() = default;

    // Starts pulling `renderer`, which must outlive the stream's running; nothing when it
    // plays, otherwise what failed.
    virtual std::optional<OutputError> start(AudioSource& renderer) = 0;
    // Returns once the renderer is no longer pulled.
    virtual void stop() = 0;

    virtual int sampleRate() const = 0;
    // How many frames ahead of the frame being heard the renderer is pulled at most: what the
    // server granted for the buffer, with its own latency.
    virtual int latencyFrames() const = 0;
    // The latest reading of what is heard; nothing before the stream has played. Any thread,
    // the audio thread too: it never waits.
    virtual std::optional<AudioClockReading> clock() const = 0;
    // Why the stream stopped being heard after it started (its sound server went away);
    // nothing while it plays. It stays until the next start. Any thread: it never waits.
    virtual std::optional<OutputError> failure() const = 0;
    // How often the server ran out of what the stream had given it since it started.
    virtual std::int64_t underruns() const = 0;
};

}  // namespace kavrel
