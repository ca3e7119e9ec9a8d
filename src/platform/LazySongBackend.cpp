/*
 * Forwards song calls to a backend taken from the song module, which is loaded through backend()
 * on demand. A failed load takes a different form for each caller: open() returns a decoding that
 * carries the failure message, while play() and onsetDetection() return null.
 */
#include "LazySongBackend.h"

#include <utility>

#include "SongModuleEntry.h"
#include "song/SongOpenError.h"

namespace kavrel {

LazySongBackend::LazySongBackend(std::vector<std::string> candidates)
    : module_(std::move(candidates), {kMakeSongBackendSymbol}, "Kavrel's song module") {}

LazySongBackend::~LazySongBackend() = default;

std::vector<std::string> LazySongBackend::besideProgram() {
    return moduleCandidates(KAVREL_SONG_MODULE_NAME, KAVREL_SONG_MODULE_BUILT);
}

SongBackend* LazySongBackend::backend() {
    return module_.get([](const std::vector<void*>& entries) {
        // Index 0 is the single symbol named in the constructor; the cast must match that
        // function's real type.
        return reinterpret_cast<MakeSongBackend>(entries[0])();
    });
}

std::unique_ptr<SongDecoding> LazySongBackend::open(const std::string& path,
                                                    const SongLimits& limits) {
    if (SongBackend* loaded = backend()) {
        return loaded->open(path, limits);
    }
    // The failure travels inside the decoding, so a missing module reaches the caller the same way
    // as an unreadable song.
    return std::make_unique<FailedSongDecoding>(
        SongOpenError{SongOpenError::Cause::ModuleMissing, path, module_.failure()}.message());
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
    return module_.isLoaded();
}

}  // namespace kavrel
