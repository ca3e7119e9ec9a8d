/*
 * Turns a stereo song into mono samples at the note model's rate, chunk by chunk. A reader pulls
 * through readInto, which calls nextChunk whenever ready_ is used up; that mixes the next frames
 * and passes them through the resampler, or copies them when the rates already match. The position
 * in the song, the leftover samples and the end or failure state live in the object, so one object
 * gives one pass from start to end.
 */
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
        // The last piece is shorter: 150000 frames go as 65536, 65536 and 18928.
        const auto frames = std::min<std::int64_t>(kChunkFrames, total - first);
        mixInto(song, first,
                std::span(mono).subspan(static_cast<std::size_t>(first),
                                        static_cast<std::size_t>(frames)),
                stereo);
    }
    return mono;
}

SongModelAudio::SongModelAudio(const Song& song, Resampler& resampler)
    : song_(song),
      resampler_(resampler),
      resampling_(song.sampleRate() != NoteModel::kSampleRate),
      mono_(kChunkFrames) {
    const std::int64_t frames = song.decodedFrames();
    if (!resampling_) {
        expected_ = frames;
    } else if (resampler_.start(song.sampleRate(), NoteModel::kSampleRate)) {
        // Worked out from the frames decoded at this moment, while nextChunk asks for the total
        // afresh.
        expected_ = static_cast<std::int64_t>(
            std::llround(static_cast<double>(frames) * NoteModel::kSampleRate / song.sampleRate()));
    } else {
        // Ends the sound before it begins: the first readInto gives 0, and failure() tells this
        // from an ordinary end.
        ended_ = true;
        failure_ = "曲の音を解析用に変換できませんでした";
    }
}

bool SongModelAudio::nextChunk() {
    const std::int64_t total = song_.decodedFrames();
    if (ended_) {
        return false;
    }
    // An empty song still passes through here once, with no frames, and ends.
    const auto frames =
        static_cast<std::size_t>(std::clamp<std::int64_t>(total - mixed_, 0, kChunkFrames));
    const std::span<float> chunk = std::span(mono_).first(frames);
    mixInto(song_, mixed_, chunk, stereo_);
    mixed_ += static_cast<std::int64_t>(frames);
    // Set before the resampler runs, so that the final chunk is passed as the last and the
    // filter's remainder comes out with it.
    ended_ = mixed_ >= total;
    ready_.clear();
    readyFrom_ = 0;
    if (!resampling_) {
        ready_.assign(chunk.begin(), chunk.end());
    } else if (!resampler_.process(chunk, ended_, ready_)) {
        ended_ = true;
        failure_ = "曲の音を解析用に変換できませんでした";
        ready_.clear();
    }
    // True even after a failure: ready_ is empty then, so readInto asks again and gets false.
    return true;
}

std::size_t SongModelAudio::readInto(std::vector<float>& to, std::size_t most) {
    // A chunk may give nothing yet (the resampler's filter fills first), so take chunks until
    // one gives something or the song ends.
    while (readyFrom_ == ready_.size()) {
        if (!nextChunk()) {
            return 0;
        }
    }
    // What does not fit stays for the next call: of 65536 samples ready, a reader asking for 50000
    // at a time gets 50000, then 15536.
    const std::size_t count = std::min(most, ready_.size() - readyFrom_);
    to.insert(to.end(), ready_.begin() + static_cast<std::ptrdiff_t>(readyFrom_),
              ready_.begin() + static_cast<std::ptrdiff_t>(readyFrom_ + count));
    readyFrom_ += count;
    return count;
}

std::vector<float> modelInputOf(const Song& song, Resampler& resampler) {
    SongModelAudio audio(song, resampler);
    constexpr std::size_t kFilterRoom = 16384;
    std::vector<float> input;
    input.reserve(static_cast<std::size_t>(audio.expectedSamples()) + kFilterRoom);
    while (audio.readInto(input, kChunkFrames) > 0) {
    }
    // A failure midway drops what was already read, so a cut-off song is not taken for a whole
    // one.
    if (!audio.failure().empty()) {
        return {};
    }
    return input;
}

}  // namespace kavrel
