#include "SongModelInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pitch/NoteModel.h"
#include "pitch/Resampler.h"
#include "song/Song.h"

namespace kavrel {

namespace {

constexpr int kChunkFrames = 1 << 16;

// Frames [first, first + mono.size()) of `song` as the mean of its two channels.
void mixInto(const Song& song, std::int64_t first, std::span<float> mono,
             std::vector<float>& stereo) {
    const auto frames = static_cast<int>(mono.size());
    stereo.resize(2 * mono.size());
    song.read(first, frames, stereo.data());
    for (std::size_t f = 0; f < mono.size(); ++f) {
        mono[f] = 0.5F * (stereo[2 * f] + stereo[2 * f + 1]);
    }
}

}  // namespace

std::vector<float> monoMix(const Song& song) {
    const std::int64_t total = song.decodedFrames();
    std::vector<float> mono(static_cast<std::size_t>(total));
    std::vector<float> stereo;
    for (std::int64_t first = 0; first < total; first += kChunkFrames) {
        const auto frames = std::min<std::int64_t>(kChunkFrames, total - first);
        mixInto(song, first,
                std::span(mono).subspan(static_cast<std::size_t>(first),
                                        static_cast<std::size_t>(frames)),
                stereo);
    }
    return mono;
}

std::vector<float> modelInputOf(const Song& song, Resampler& resampler) {
    if (song.sampleRate() == NoteModel::kSampleRate) {
        return monoMix(song);
    }
    // A chunk at a time: the whole mix at the song's rate would be twice the size of the input
    // at the model's, beside it.
    if (!resampler.start(song.sampleRate(), NoteModel::kSampleRate)) {
        return {};
    }
    const std::int64_t total = song.decodedFrames();
    constexpr std::size_t kFilterRoom = 16384;
    std::vector<float> input;
    input.reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(total) *
                                                     NoteModel::kSampleRate / song.sampleRate())) +
                  kFilterRoom);
    std::vector<float> mono(kChunkFrames);
    std::vector<float> stereo;
    std::int64_t first = 0;
    do {
        const auto frames =
            static_cast<std::size_t>(std::min<std::int64_t>(kChunkFrames, total - first));
        const std::span<float> chunk = std::span(mono).first(frames);
        mixInto(song, first, chunk, stereo);
        first += static_cast<std::int64_t>(frames);
        if (!resampler.process(chunk, first >= total, input)) {
            return {};
        }
    } while (first < total);
    return input;
}

}  // namespace kavrel
