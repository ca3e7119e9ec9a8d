/*
 * Mixes the sources on the audio thread while other threads change the set of places through
 * atomics. The changing threads take turns on a mutex that the mixing pass leaves alone, and the
 * pass counter tells remove when a running pass is over.
 */
#include "AudioMixer.h"

#include <algorithm>
#include <thread>

namespace kavrel {

AudioMixer::AudioMixer() : scratch_(std::size_t{2} * kMaxBlockFrames) {}

AudioMixer::Place* AudioMixer::placeOf(const AudioSource& source) {
    for (Place& place : places_) {
        if (place.source.load() == &source) {
            return &place;
        }
    }
    return nullptr;
}

bool AudioMixer::add(AudioSource& source, float volume) {
    std::lock_guard lock(changes_);
    if (placeOf(source)) {
        return false;
    }
    for (Place& place : places_) {
        if (!place.source.load()) {
            // The volume goes in before the pointer, so a pass that finds the new source does not
            // apply the gain left by the place's previous one.
            place.volume.store(volume);
            place.source.store(&source);
            return true;
        }
    }
    return false;
}

bool AudioMixer::remove(AudioSource& source) {
    std::lock_guard lock(changes_);
    Place* place = placeOf(source);
    if (!place) {
        return false;
    }
    place->source.store(nullptr);
    // A pass that began before the store may still be mixing the source: wait for its end,
    // which is a block's rendering away.
    const std::uint64_t pass = passes_.load();
    // A count of 7 means a pass is running. Both 8 and 9 end the wait, because a pass that begins
    // after the store finds null here.
    while (pass % 2 == 1 && passes_.load() == pass) {
        std::this_thread::yield();
    }
    return true;
}

void AudioMixer::setVolume(AudioSource& source, float volume) {
    std::lock_guard lock(changes_);
    if (Place* place = placeOf(source)) {
        place->volume.store(volume);
    }
}

void AudioMixer::mixInto(float* out, int frames, std::int64_t firstFrame) {
    passes_.fetch_add(1);
    for (Place& place : places_) {
        AudioSource* source = place.source.load();
        if (!source) {
            continue;
        }
        const float volume = place.volume.load(std::memory_order_relaxed);
        for (int done = 0; done < frames;) {
            const int chunk = std::min(frames - done, kMaxBlockFrames);
            // Sources add to what the buffer holds, so each chunk starts from silence. A block of
            // 2500 frames goes as 1024, 1024 and 452.
            std::fill_n(scratch_.begin(), 2 * chunk, 0.0F);
            source->mixInto(scratch_.data(), chunk, firstFrame + done);
            float* target = out + 2 * static_cast<std::ptrdiff_t>(done);
            for (int i = 0; i < 2 * chunk; ++i) {
                target[i] += volume * scratch_[static_cast<std::size_t>(i)];
            }
            done += chunk;
        }
    }
    passes_.fetch_add(1);
}

}  // namespace kavrel
