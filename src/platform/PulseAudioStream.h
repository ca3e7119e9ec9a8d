#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "output/AudioStream.h"
#include "output/PublishedClock.h"

namespace kavrel {

// The buffer asked for: `periods` requests of `periodFrames` frames each at the start. Each
// time the server runs dry the buffer doubles, up to `mostPeriods` requests: a thread without
// real-time priority on a loaded machine misses its turn now and then, and a few longer waits
// before a note or a seek is heard beat a song full of gaps. A stream started again starts at
// the size the last one grew to: the machine that made it grow is the same one.
struct PulseBufferRequest {
    int periodFrames = 256;  // 128 underran often on a busy machine; 256 keeps under 16 ms
    int periods = 3;
    int mostPeriods = 16;  // 85 ms at 48 kHz
};
// How the stream's clock is read: libpulse's smoothed time, interpolated to the moment asked
// (pa_stream_get_time), or the server's last timing report as it stands, the frame it was
// playing at the moment it answered.
enum class PulseClock { Interpolated, TimingReport };

// What the server granted, in frames.
struct PulseGrantedBuffer {
    int targetFrames = 0;   // the length it keeps filled
    int requestFrames = 0;  // how much it asks for at a time at least
};

// The audio output through libpulse's asynchronous API, which PulseAudio and PipeWire's
// PulseAudio server both answer: float32 stereo, pulled on libpulse's own thread (raised to
// real-time priority where the system grants it) with a small buffer the server sizes to our
// request, grown after an underrun. It never starts a server of its own.
class PulseAudioStream : public AudioStream {
  public:
    explicit PulseAudioStream(int sampleRate = 48000, PulseBufferRequest request = {},
                              std::string name = "Kavrel",
                              PulseClock clockReading = PulseClock::Interpolated);
    ~PulseAudioStream() override;
    PulseAudioStream(const PulseAudioStream&) = delete;
    PulseAudioStream& operator=(const PulseAudioStream&) = delete;

    std::optional<OutputError> start(AudioSource& renderer) override;
    void stop() override;
    int sampleRate() const override { return sampleRate_; }
    int latencyFrames() const override;
    std::optional<AudioClockReading> clock() const override;
    std::optional<OutputError> failure() const override;
    std::int64_t underruns() const override;

    // Zero until started; larger once the buffer has grown.
    PulseGrantedBuffer granted() const;
    // Whether the audio thread runs at real-time priority; false until it first ran.
    bool realTime() const { return realTime_; }

  private:
    struct State;
    int sampleRate_;
    // Read by any thread while libpulse's thread writes them, the stream's own as it starts.
    PublishedClock clock_;
    std::atomic<std::int64_t> underruns_{0};
    std::atomic<int> latencyFrames_{0};
    std::atomic<int> targetFrames_{0};
    std::atomic<int> requestFrames_{0};
    std::atomic<bool> realTime_{false};
    std::atomic<int> grownPeriods_{0};  // what the buffer grew to, for the next start
    // libpulse's error code once the context or the stream failed, else kPlaying.
    static constexpr int kPlaying = -1;
    std::atomic<int> failedWith_{kPlaying};
    PulseBufferRequest request_;
    std::string name_;
    PulseClock clockReading_;
    std::unique_ptr<State> state_;
};

}  // namespace kavrel
