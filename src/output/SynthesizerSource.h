#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AudioSource.h"
#include "AudioStream.h"
#include "PlayerClock.h"
#include "ShortMessage.h"
#include "SingleProducerQueue.h"

namespace kavrel {

// A software synthesizer that renders on demand, as the stream's source drives it.
class Synthesizer {
  public:
    virtual ~Synthesizer() = default;

    virtual void apply(const ShortMessage& message) = 0;
    // Every note on every channel stops at once.
    virtual void silence() = 0;
    // Writes (does not add) `frames` interleaved stereo frames.
    virtual void render(float* out, int frames) = 0;
};

// A synthesizer as a source of the audio stream. A message sent at steady time t takes effect
// at the stream frame heard at t plus a fixed latency, the block split there, so that notes
// keep the spacing of their sends; never before the message sent before it, and at the
// block's start when its frame has already gone. Senders may be any threads; the audio thread
// takes the messages without a lock.
class SynthesizerSource : public AudioSource {
  public:
    explicit SynthesizerSource(Synthesizer& synthesizer, PlayerClock& clock = steadyPlayerClock());

    // The stream whose clock places the messages, with its latency added to it; it may be
    // set while the stream already pulls this source. Without a stream messages go at the
    // next block's start.
    void follow(const AudioStream* stream);

    // False when the queue is full (thousands of messages nobody rendered).
    bool send(const ShortMessage& message);
    bool silence();
    // Applies whatever is queued at once: for when no audio thread pulls the source.
    void applyQueued();

    void mixInto(float* out, int frames, std::int64_t firstFrame) override;

    // Messages that came after the block holding their frame had been rendered and went at
    // the next block's start: a latency too short for this machine shows here.
    std::int64_t lateMessages() const { return lateMessages_; }

  private:
    struct TimedMessage {
        PlayerClock::TimePoint sentAt{};
        ShortMessage message;
        bool silence = false;
    };
    static constexpr std::size_t kQueueMessages = 4096;
    static constexpr int kScratchFrames = 1024;

    bool queue(const TimedMessage& message);
    void apply(const TimedMessage& message);
    void renderAdding(float* out, int frames);

    Synthesizer& synthesizer_;
    PlayerClock& clock_;
    std::atomic<const AudioStream*> stream_{nullptr};
    std::mutex senders_;  // the queue takes one producer at a time
    SingleProducerQueue<TimedMessage, kQueueMessages> queue_;
    std::atomic<std::uint64_t> followings_{0};  // how often follow() was called
    std::uint64_t seenFollowing_ = 0;           // the audio thread's last look at it
    std::int64_t earliestFrame_ = 0;            // where the last message went
    std::atomic<std::int64_t> lateMessages_{0};
    std::vector<float> scratch_;
};

}  // namespace kavrel
