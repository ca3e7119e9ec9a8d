/*
 * Makes the module's sound output once, either on a background thread started by prepare() or
 * within the first add(). Both run make(), whose mutex lets one of them do the work while the
 * other waits and finds it done. The remaining calls read the published pointer and do nothing
 * while it is null.
 */
#include "LazySoundOutput.h"

#include "PulseSoundOutput.h"

namespace kavrel {

LazySoundOutput::LazySoundOutput(MidiModule& module) : module_(module) {}

LazySoundOutput::~LazySoundOutput() {
    // The thread works on this object's members, so it must end before they are destroyed.
    if (preparing_.joinable()) {
        preparing_.join();
    }
}

std::optional<OutputError> LazySoundOutput::make() {
    std::lock_guard lock(makeMutex_);
    if (!output_) {
        const MidiModule::Entries* entries = module_.load();
        if (!entries) {
            return module_.failure();
        }
        output_.reset(entries->makeSoundOutput());
        made_.store(output_.get(), std::memory_order_release);
    }
    return std::nullopt;
}

void LazySoundOutput::prepare() {
    // A finished thread stays joinable until joined, so a second prepare() never starts another. A
    // failure there is dropped; the next add() calls make() itself and returns it.
    if (!preparing_.joinable() && !made()) {
        preparing_ = std::thread([this] { make(); });
    }
}

std::optional<OutputError> LazySoundOutput::add(AudioSource& source, float volume) {
    if (auto failure = make()) {
        return failure;
    }
    return output_->add(source, volume);
}

void LazySoundOutput::remove(AudioSource& source) {
    if (SoundOutput* output = made()) {
        output->remove(source);
    }
}

void LazySoundOutput::setVolume(AudioSource& source, float volume) {
    if (SoundOutput* output = made()) {
        output->setVolume(source, volume);
    }
}

int LazySoundOutput::sampleRate() const {
    return kSoundOutputRate;  // the module's, known without loading it
}

const AudioStream* LazySoundOutput::stream() const {
    const SoundOutput* output = made();
    return output ? output->stream() : nullptr;
}

}  // namespace kavrel
