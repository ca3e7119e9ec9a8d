#include "LazySongBackend.h"

#include <utility>

#include "ModuleLoading.h"
#include "SongModuleEntry.h"
#include "song/SongOpenError.h"

namespace kavrel {

LazySongBackend::LazySongBackend(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

LazySongBackend::~LazySongBackend() = default;

std::vector<std::string> LazySongBackend::besideProgram() {
    return moduleCandidates(KAVREL_SONG_MODULE_NAME, KAVREL_SONG_MODULE_BUILT);
}

SongBackend* LazySongBackend::backend() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        const LoadedModule module =
            loadModule(candidates_, {kMakeSongBackendSymbol}, "Kavrel's song module");
        if (module.loaded()) {
            backend_.reset(reinterpret_cast<MakeSongBackend>(module.symbols[0])());
        } else {
            failure_ = module.errors;
        }
    }
    return backend_.get();
}

std::unique_ptr<SongDecoding> LazySongBackend::open(const std::string& path,
                                                    const SongLimits& limits) {
    if (SongBackend* loaded = backend()) {
        return loaded->open(path, limits);
    }
    std::lock_guard lock(mutex_);
    return std::make_unique<FailedSongDecoding>(
        SongOpenError{SongOpenError::Cause::ModuleMissing, path, failure_}.message());
}

std::unique_ptr<SongPlayback> LazySongBackend::play(std::shared_ptr<const Song> song,
                                                    int streamRate, int maxBlockFrames) {
    SongBackend* loaded = backend();
    return loaded ? loaded->play(std::move(song), streamRate, maxBlockFrames) : nullptr;
}

std::shared_ptr<OnsetDetection> LazySongBackend::onsetDetection() {
    SongBackend* loaded = backend();
    return loaded ? loaded->onsetDetection() : nullptr;
}

bool LazySongBackend::isLoaded() const {
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

}  // namespace kavrel
