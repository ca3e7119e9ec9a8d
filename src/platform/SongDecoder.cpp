#include "SongDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

namespace kavrel {
namespace {

constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
constexpr int kMaxChannels = 64;
// What an MP3 header's length may be short by, so that the song's tables take it in.
constexpr std::int64_t kLengthSlackSeconds = 2;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Two channels from `channels`: the first two as left and right, the rest shared by both at
// half weight and everything scaled back so that the sum cannot clip.
void toStereo(const float* from, int channels, std::int64_t frames, float* to) {
    const float scale =
        channels > 2 ? 1.0F / (1.0F + 0.5F * static_cast<float>(channels - 2)) : 1.0F;
    for (std::int64_t f = 0; f < frames; ++f) {
        const float* frame = from + f * channels;
        float shared = 0;
        for (int c = 2; c < channels; ++c) {
            shared += 0.5F * frame[c];
        }
        const float left = frame[0];
        const float right = channels > 1 ? frame[1] : frame[0];
        to[f * 2] = (left + shared) * scale;
        to[f * 2 + 1] = (right + shared) * scale;
    }
}

}  // namespace

SongDecoder::SongDecoder(std::string path, SongLimits limits)
    : path_(std::move(path)), limits_(limits), thread_([this] { run(); }) {}

SongDecoder::~SongDecoder() {
    cancel();
    wait();
}

std::shared_ptr<Song> SongDecoder::song() const {
    std::lock_guard lock(mutex_);
    return song_;
}

std::string SongDecoder::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void SongDecoder::wait() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void SongDecoder::run() {
    try {
        decode();
    } catch (const std::bad_alloc&) {
        fail({SongOpenError::Cause::OutOfMemory, path_});
    }
}

void SongDecoder::fail(const SongOpenError& error) {
    {
        std::lock_guard lock(mutex_);
        song_.reset();
        failure_ = error.message();
    }
    end(State::Failed);
}

void SongDecoder::end(State state) {
    if (state == State::Cancelled) {
        std::lock_guard lock(mutex_);
        song_.reset();
    }
    state_.store(state, std::memory_order_release);
}

void SongDecoder::decode() {
    using Cause = SongOpenError::Cause;
    std::error_code error;
    const auto status = std::filesystem::status(path_, error);
    if (!std::filesystem::exists(status)) {
        return fail({Cause::Missing, path_, error ? error.message() : ""});
    }
    if (std::filesystem::is_directory(status)) {
        return fail({Cause::Folder, path_});
    }
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path_, error) == 0) {
        return fail({Cause::Empty, path_});
    }

    SF_INFO info{};
    SndfileHandle file(sf_open(path_.c_str(), SFM_READ, &info));
    if (!file) {
        return fail({Cause::Unreadable, path_, std::string("libsndfile: ") + sf_strerror(nullptr)});
    }
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate || info.channels < 1 ||
        info.channels > kMaxChannels) {
        return fail({Cause::BadFormat, path_,
                     std::to_string(info.samplerate) + " Hz、" + std::to_string(info.channels) +
                         " チャンネル"});
    }

    const std::int64_t rate = info.samplerate;
    const std::int64_t bytesPerFrame = Song::kChannels * sizeof(std::int16_t);
    const std::int64_t maxFrames =
        std::min(limits_.maxSeconds * rate, limits_.maxSampleBytes / bytesPerFrame);
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    if (lengthKnown && info.frames > maxFrames) {
        if (info.frames > limits_.maxSeconds * rate) {
            return fail({Cause::TooLong, path_, "", info.frames / rate, limits_.maxSeconds});
        }
        return fail(
            {Cause::TooBig, path_, "", info.frames * bytesPerFrame, limits_.maxSampleBytes});
    }
    const std::int64_t expected = lengthKnown ? info.frames : 0;
    const std::int64_t capacity =
        lengthKnown ? std::min(maxFrames, expected + kLengthSlackSeconds * rate) : maxFrames;
    auto song = std::make_shared<Song>(info.samplerate, expected, capacity);

    std::vector<float> read(static_cast<std::size_t>(kChunkFrames) * info.channels);
    std::vector<float> stereo(static_cast<std::size_t>(kChunkFrames) * Song::kChannels);
    int chunk = kFirstChunkFrames;
    while (!cancelled_.load(std::memory_order_relaxed)) {
        const sf_count_t got = sf_readf_float(file.get(), read.data(), chunk);
        if (got <= 0) {
            break;
        }
        toStereo(read.data(), info.channels, got, stereo.data());
        const std::int64_t taken = song->append(stereo.data(), got);
        if (taken < got) {
            if (song->decodedFrames() >= capacity && capacity == maxFrames) {
                return fail({Cause::TooLong, path_, "", (song->decodedFrames() + rate - 1) / rate,
                             limits_.maxSeconds});
            }
            if (song->decodedFrames() < capacity) {
                return fail({Cause::OutOfMemory, path_});
            }
            break;  // the header was short by more than the slack: keep what fits
        }
        if (chunk == kFirstChunkFrames) {
            std::lock_guard lock(mutex_);
            song_ = song;  // playable from here on
        }
        if (expected > 0) {
            progress_.store(std::min(0.99, static_cast<double>(song->decodedFrames()) /
                                               static_cast<double>(expected)),
                            std::memory_order_relaxed);
        }
        chunk = kChunkFrames;
    }
    if (cancelled_.load(std::memory_order_relaxed)) {
        return end(State::Cancelled);
    }
    if (song->decodedFrames() == 0) {
        const int code = sf_error(file.get());
        return fail(
            {Cause::NoSound, path_,
             code != SF_ERR_NO_ERROR ? std::string("libsndfile: ") + sf_error_number(code) : ""});
    }
    song->finish();
    {
        std::lock_guard lock(mutex_);
        song_ = song;
    }
    progress_.store(1.0, std::memory_order_relaxed);
    end(State::Done);
}

}  // namespace kavrel
