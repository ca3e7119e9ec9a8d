/*
 * Turns messages queued by other threads into sound at chosen frames within the blocks the audio
 * thread asks for. Senders stamp a message with the clock's time and push it; mixInto converts
 * that time to a stream frame, renders up to it, applies the message and goes on from there. A
 * message not yet due stays at the front of the queue and holds back those behind it.
 */
#include "SynthesizerSource.h"

#include <algorithm>
#include <limits>

#include "FramePlacement.h"

namespace kavrel {

SynthesizerSource::SynthesizerSource(Synthesizer& synthesizer, PlayerClock& clock)
    : synthesizer_(synthesizer), clock_(clock), scratch_(std::size_t{2} * kScratchFrames) {}

void SynthesizerSource::follow(const AudioStream* stream) {
    // Stored before the counter is raised: mixInto reads the counter first, so once it sees the
    // new count it also sees this stream.
    stream_.store(stream);
    // A shared stream may already be pulling this source: the audio thread itself restarts
    // the placement when it sees a new stream, which counts its frames from zero.
    followings_.fetch_add(1, std::memory_order_release);
}

bool SynthesizerSource::queue(const TimedMessage& message) {
    std::lock_guard lock(senders_);
    return queue_.push(message);
}

bool SynthesizerSource::send(const ShortMessage& message) {
    return queue({clock_.now(), message, false});
}

bool SynthesizerSource::silence() {
    return queue({clock_.now(), {}, true});
}

void SynthesizerSource::apply(const TimedMessage& message) {
    if (message.silence) {
        synthesizer_.silence();
    } else {
        synthesizer_.apply(message.message);
    }
}

void SynthesizerSource::applyQueued() {
    while (const TimedMessage* message = queue_.front()) {
        apply(*message);
        // Popped only after use, since the pointer leads into the ring and a producer may
        // overwrite a freed slot.
        queue_.pop();
    }
}

void SynthesizerSource::renderAdding(float* out, int frames) {
    for (int done = 0; done < frames;) {
        // The scratch buffer holds 1024 stereo frames, so 2500 frames are rendered as 1024, 1024
        // and 452.
        const int chunk = std::min(frames - done, kScratchFrames);
        synthesizer_.render(scratch_.data(), chunk);
        float* target = out + 2 * static_cast<std::ptrdiff_t>(done);
        for (int i = 0; i < 2 * chunk; ++i) {
            target[i] += scratch_[static_cast<std::size_t>(i)];
        }
        done += chunk;
    }
}

void SynthesizerSource::mixInto(float* out, int frames, std::int64_t firstFrame) {
    const std::uint64_t following = followings_.load(std::memory_order_acquire);
    if (following != seenFollowing_) {
        seenFollowing_ = following;
        earliestFrame_ = 0;
    }
    const AudioStream* stream = stream_.load(std::memory_order_acquire);
    const auto reading = stream ? stream->clock() : std::nullopt;
    const double latency = stream ? stream->latencyFrames() : 0;
    std::int64_t rendered = 0;  // frames of this block rendered so far
    while (const TimedMessage* message = queue_.front()) {
        const double due = reading ? reading->frameHeardAt(message->sentAt) + latency
                                   : -std::numeric_limits<double>::infinity();
        const auto frame = frameInBlock(due, firstFrame, frames, earliestFrame_);
        if (!frame) {
            break;  // due in a later block, like every message behind it
        }
        if (reading && due < static_cast<double>(firstFrame)) {
            lateMessages_.fetch_add(1, std::memory_order_relaxed);
        }
        // In a block of 512 frames starting at 1000, a single message placed at 1200 has 200
        // frames rendered before it and 312 after.
        const std::int64_t offset = *frame - firstFrame;
        renderAdding(out + 2 * rendered, static_cast<int>(offset - rendered));
        rendered = offset;
        apply(*message);
        queue_.pop();
        earliestFrame_ = *frame;
    }
    renderAdding(out + 2 * rendered, static_cast<int>(frames - rendered));
}

}  // namespace kavrel
