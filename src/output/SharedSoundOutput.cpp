#include "SharedSoundOutput.h"

#include <utility>

namespace kavrel {

SharedSoundOutput::SharedSoundOutput(int sampleRate, MakeStream makeStream)
    : sampleRate_(sampleRate), makeStream_(std::move(makeStream)) {}

SharedSoundOutput::~SharedSoundOutput() {
    if (stream_) {
        stream_->stop();
    }
}

std::optional<OutputError> SharedSoundOutput::add(AudioSource& source, float volume) {
    std::lock_guard lock(mutex_);
    if (!stream_) {
        auto stream = makeStream_();
        if (!stream) {
            return OutputError{OutputError::Cause::SoundServer, {}, {}};
        }
        if (auto failure = stream->start(mixer_)) {
            return failure;
        }
        stream_ = std::move(stream);
    }
    if (!mixer_.add(source, volume)) {
        if (sources_ == 0) {
            stream_->stop();
            stream_.reset();
        }
        return OutputError{OutputError::Cause::SoundServer, {}, "no free place in the mixer"};
    }
    ++sources_;
    return std::nullopt;
}

void SharedSoundOutput::remove(AudioSource& source) {
    std::lock_guard lock(mutex_);
    if (!stream_ || !mixer_.remove(source)) {
        return;
    }
    if (--sources_ == 0) {
        stream_->stop();
        stream_.reset();
    }
}

void SharedSoundOutput::setVolume(AudioSource& source, float volume) {
    mixer_.setVolume(source, volume);
}

const AudioStream* SharedSoundOutput::stream() const {
    std::lock_guard lock(mutex_);
    return stream_.get();
}

}  // namespace kavrel
