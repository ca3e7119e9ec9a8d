/*
 * Lets several sources share one stream by feeding it from a mixer. The first add makes or reuses
 * the stream and starts it before the source enters the mixer; the remove that takes the last
 * source out stops it but keeps the object. The mutex makes the count, the running flag and the
 * start or stop change together.
 */
#include "SharedSoundOutput.h"

#include <utility>

namespace kavrel {

SharedSoundOutput::SharedSoundOutput(int sampleRate, MakeStream makeStream)
    : sampleRate_(sampleRate), makeStream_(std::move(makeStream)) {}

SharedSoundOutput::~SharedSoundOutput() {
    if (running_) {
        stream_->stop();
    }
}

std::optional<OutputError> SharedSoundOutput::add(AudioSource& source, float volume) {
    std::lock_guard lock(mutex_);
    std::optional<OutputError> failed = stream_ ? stream_->failure() : std::nullopt;
    if (failed && running_) {
        return failed;
    }
    if (!running_) {
        if (failed) {
            stream_.reset();  // its server went away: a new one connects afresh
        }
        if (!stream_) {
            stream_ = makeStream_();
        }
        if (!stream_) {
            return OutputError{OutputError::Cause::SoundServer, {}, {}};
        }
        if (auto failure = stream_->start(mixer_)) {
            stream_.reset();
            return failure;
        }
        running_ = true;
    }
    if (!mixer_.add(source, volume)) {
        // With no source in, this call started the stream itself, so it stops it again; no remove
        // would.
        if (sources_ == 0) {
            stream_->stop();
            running_ = false;
        }
        return OutputError{OutputError::Cause::SoundServer, {}, "no free place in the mixer"};
    }
    ++sources_;
    return std::nullopt;
}

void SharedSoundOutput::remove(AudioSource& source) {
    std::lock_guard lock(mutex_);
    // When the mixer reports nothing removed, the count stays, so a repeated remove does not stop
    // the stream under other sources.
    if (!running_ || !mixer_.remove(source)) {
        return;
    }
    if (--sources_ == 0) {
        stream_->stop();
        running_ = false;
    }
}

void SharedSoundOutput::setVolume(AudioSource& source, float volume) {
    mixer_.setVolume(source, volume);
}

const AudioStream* SharedSoundOutput::stream() const {
    std::lock_guard lock(mutex_);
    return running_ ? stream_.get() : nullptr;
}

}  // namespace kavrel
