#include "SongDecoder.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "model/RegularFile.h"
#include "song/SongOpenError.h"

namespace kavrel {

// What the decoding thread and the decoder share; the thread holds it until it ends.
struct SongDecoder::Decoding {
    Decoding(std::string file, SongLimits limit, ChunkHook hook)
        : path(std::move(file)), limits(limit), afterChunk(std::move(hook)) {}

    void run();
    void decode();
    void fail(const SongOpenError& error);
    void end(State ended);

    const std::string path;
    const SongLimits limits;
    const ChunkHook afterChunk;
    std::atomic<State> state{State::Decoding};
    std::atomic<double> progress{0};
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;  // the song, the failure and the notice, which the window reads
    std::condition_variable ended;
    std::shared_ptr<Song> song;
    std::string failure;
    std::string notice;
};

namespace {

using Cause = SongOpenError::Cause;

constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
constexpr int kMaxChannels = 64;
// What an MP3 header's length may be off by, so that the song's tables take it in and a
// shorter end is not taken for a cut.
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

// Why a path that could not be opened as a regular file is no song.
SongOpenError notOpened(const std::string& path, const RegularFile& file) {
    switch (file.error()) {
        case 0:
            return file.kind() == FileKind::Folder
                       ? SongOpenError{Cause::Folder, path}
                       : SongOpenError{Cause::NotAFile, path, fileKindName(file.kind())};
        case ENOENT:
        case ENOTDIR:
            return {Cause::Missing, path};
        case EACCES:
        case EPERM:
            return {Cause::NoPermission, path};
        default:
            return {Cause::ReadFailed, path, std::strerror(file.error())};
    }
}

// The first bytes of a file, read without moving its offset.
std::string headOf(int fd) {
    constexpr std::size_t kHeadBytes = 512;
    std::string head(kHeadBytes, '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

// The format a file's first bytes announce, for saying what a damaged song was meant to be;
// libsndfile's own words are English, and for a file cut inside its header they guess wrong
// ("not a regular file (possibly a pipe?)").
std::string announcedFormat(std::string_view head) {
    const auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
    };
    if (startsWith("RIFF") || startsWith("RIFX") || startsWith("RF64")) {
        return startsWith("WAVE", 8) || head.size() < 12 ? "WAV" : "RIFF";
    }
    if (startsWith("FORM")) {
        return "AIFF";
    }
    if (startsWith("fLaC")) {
        return "FLAC";
    }
    if (startsWith("OggS")) {
        return "Ogg";
    }
    const bool frameSync = head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                           (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
    if (startsWith("ID3") || frameSync) {
        return "MP3";
    }
    return "";
}

// Characters only: printable ASCII, white space, or the bytes of a wider encoding.
bool looksLikeText(std::string_view head) {
    return !head.empty() && std::all_of(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
    }) && std::any_of(head.begin(), head.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
}

// Why libsndfile would not open a regular file that is not empty, starting with `head`.
SongOpenError notDecodable(const std::string& path, int code, std::string_view head) {
    if (code == SF_ERR_UNSUPPORTED_ENCODING) {
        return {Cause::BadFormat, path};
    }
    const std::string format = announcedFormat(head);
    if (!format.empty()) {
        return {Cause::Damaged, path, format};
    }
    return {looksLikeText(head) ? Cause::Text : Cause::Unreadable, path};
}

}  // namespace

SongDecoder::SongDecoder(std::string path, SongLimits limits, ChunkHook afterChunk)
    : decoding_(std::make_shared<Decoding>(std::move(path), limits, std::move(afterChunk))) {
    std::thread([decoding = decoding_] { decoding->run(); }).detach();
}

SongDecoder::~SongDecoder() {
    cancel();
}

SongDecoding::State SongDecoder::state() const {
    return decoding_->state.load(std::memory_order_acquire);
}

double SongDecoder::progress() const {
    return decoding_->progress.load(std::memory_order_relaxed);
}

std::shared_ptr<Song> SongDecoder::song() const {
    std::lock_guard lock(decoding_->mutex);
    return decoding_->song;
}

std::string SongDecoder::failure() const {
    std::lock_guard lock(decoding_->mutex);
    return decoding_->failure;
}

std::string SongDecoder::notice() const {
    std::lock_guard lock(decoding_->mutex);
    return decoding_->notice;
}

void SongDecoder::cancel() {
    decoding_->cancelled.store(true, std::memory_order_relaxed);
}

void SongDecoder::wait() {
    std::unique_lock lock(decoding_->mutex);
    decoding_->ended.wait(lock, [this] { return state() != State::Decoding; });
}

void SongDecoder::Decoding::run() {
    try {
        decode();
    } catch (const std::bad_alloc&) {
        fail({Cause::OutOfMemory, path});
    }
}

void SongDecoder::Decoding::fail(const SongOpenError& error) {
    {
        std::lock_guard lock(mutex);
        song.reset();
        failure = error.message();
    }
    end(State::Failed);
}

void SongDecoder::Decoding::end(State ended) {
    std::lock_guard lock(mutex);
    if (ended == State::Cancelled) {
        song.reset();
    }
    state.store(ended, std::memory_order_release);
    this->ended.notify_all();
}

void SongDecoder::Decoding::decode() {
    RegularFile opened = RegularFile::open(path);
    if (!opened.isOpen()) {
        return fail(notOpened(path, opened));
    }
    if (opened.size() == 0) {
        return fail({Cause::Empty, path});
    }
    const std::string head = headOf(opened.fd());
    SF_INFO info{};
    // libsndfile closes the descriptor, whether it opens the file or not.
    SndfileHandle file(sf_open_fd(opened.release(), SFM_READ, &info, SF_TRUE));
    if (!file) {
        return fail(notDecodable(path, sf_error(nullptr), head));
    }
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate || info.channels < 1 ||
        info.channels > kMaxChannels) {
        return fail({Cause::BadFormat, path,
                     std::to_string(info.samplerate) + " Hz、" + std::to_string(info.channels) +
                         " チャンネル"});
    }

    const std::int64_t rate = info.samplerate;
    const std::int64_t bytesPerFrame = Song::kChannels * sizeof(std::int16_t);
    const std::int64_t maxFrames =
        std::min(limits.maxSeconds * rate, limits.maxSampleBytes / bytesPerFrame);
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    if (lengthKnown && info.frames > maxFrames) {
        if (info.frames > limits.maxSeconds * rate) {
            return fail({Cause::TooLong, path, "", info.frames / rate, limits.maxSeconds});
        }
        return fail({Cause::TooBig, path, "", info.frames * bytesPerFrame, limits.maxSampleBytes});
    }
    const std::int64_t expected = lengthKnown ? info.frames : 0;
    const std::int64_t capacity =
        lengthKnown ? std::min(maxFrames, expected + kLengthSlackSeconds * rate) : maxFrames;
    auto decoded = std::make_shared<Song>(info.samplerate, expected, capacity);

    std::vector<float> read(static_cast<std::size_t>(kChunkFrames) * info.channels);
    std::vector<float> stereo(static_cast<std::size_t>(kChunkFrames) * Song::kChannels);
    int chunk = kFirstChunkFrames;
    while (!cancelled.load(std::memory_order_relaxed)) {
        const sf_count_t got = sf_readf_float(file.get(), read.data(), chunk);
        if (got <= 0) {
            break;
        }
        toStereo(read.data(), info.channels, got, stereo.data());
        const std::int64_t taken = decoded->append(stereo.data(), got);
        if (taken < got) {
            if (decoded->decodedFrames() >= capacity && capacity == maxFrames) {
                return fail({Cause::TooLong, path, "", (decoded->decodedFrames() + rate - 1) / rate,
                             limits.maxSeconds});
            }
            if (decoded->decodedFrames() < capacity) {
                return fail({Cause::OutOfMemory, path});
            }
            break;  // the header was short by more than the slack: keep what fits
        }
        if (chunk == kFirstChunkFrames) {
            std::lock_guard lock(mutex);
            song = decoded;  // playable from here on
        }
        if (expected > 0) {
            progress.store(std::min(0.99, static_cast<double>(decoded->decodedFrames()) /
                                              static_cast<double>(expected)),
                           std::memory_order_relaxed);
        }
        if (afterChunk) {
            afterChunk(decoded->decodedFrames());
        }
        chunk = kChunkFrames;
    }
    if (cancelled.load(std::memory_order_relaxed)) {
        return end(State::Cancelled);
    }
    const int readError = sf_error(file.get());
    if (decoded->decodedFrames() == 0) {
        return readError != SF_ERR_NO_ERROR ? fail({Cause::Damaged, path, announcedFormat(head)})
                                            : fail({Cause::NoSound, path});
    }
    // A read that ends early looks like the end of the file; the length in the header, or
    // the error libsndfile keeps, tells them apart (MP3 lengths are estimates, so a little).
    const std::int64_t slack =
        (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? kLengthSlackSeconds * rate : 0;
    const bool cutShort = readError != SF_ERR_NO_ERROR ||
                          (expected > 0 && decoded->decodedFrames() + slack < expected);
    decoded->finish();
    {
        std::lock_guard lock(mutex);
        song = decoded;
        if (cutShort) {
            notice = songCutShortMessage(path, decoded->decodedFrames(), info.samplerate);
        }
    }
    progress.store(1.0, std::memory_order_relaxed);
    end(State::Done);
}

}  // namespace kavrel
