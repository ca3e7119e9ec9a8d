#include "SongModelInput.h"

#include <algorithm>
#include <cstdint>

#include "pitch/NoteModel.h"
#include "pitch/Resampler.h"
#include "song/Song.h"

namespace kavrel {

std::vector<float> monoMix(const Song& song) {
    constexpr int kChunkFrames = 1 << 16;
    const std::int64_t total = song.decodedFrames();
    std::vector<float> mono(static_cast<std::size_t>(total));
    std::vector<float> stereo(2 * static_cast<std::size_t>(kChunkFrames));
    for (std::int64_t first = 0; first < total; first += kChunkFrames) {
        const auto frames = static_cast<int>(std::min<std::int64_t>(kChunkFrames, total - first));
        song.read(first, frames, stereo.data());
        for (int f = 0; f < frames; ++f) {
            mono[static_cast<std::size_t>(first + f)] =
                0.5F * (stereo[2 * static_cast<std::size_t>(f)] +
                        stereo[2 * static_cast<std::size_t>(f) + 1]);
        }
    }
    return mono;
}

std::vector<float> modelInputOf(const Song& song, Resampler& resampler) {
    std::vector<float> mono = monoMix(song);
    if (song.sampleRate() == NoteModel::kSampleRate) {
        return mono;
    }
    return resampler.resample(mono, song.sampleRate(), NoteModel::kSampleRate);
}

}  // namespace kavrel
