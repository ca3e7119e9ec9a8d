#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "song/SongDecoding.h"
#include "song/SongOpenError.h"

namespace kavrel {

// A song file decoded with libsndfile (WAV, FLAC, Ogg Vorbis and Opus, MP3 and whatever else
// it reads) on a thread of its own, in chunks: a small first one so that playing can start at
// once, then larger ones. Mono plays on both sides; more than two channels are mixed to two.
class SongDecoder : public SongDecoding {
  public:
    static constexpr int kFirstChunkFrames = 4096;
    static constexpr int kChunkFrames = 65536;

    SongDecoder(std::string path, SongLimits limits);
    ~SongDecoder() override;
    SongDecoder(const SongDecoder&) = delete;
    SongDecoder& operator=(const SongDecoder&) = delete;

    State state() const override { return state_.load(std::memory_order_acquire); }
    double progress() const override { return progress_.load(std::memory_order_relaxed); }
    std::shared_ptr<Song> song() const override;
    std::string failure() const override;
    void cancel() override { cancelled_.store(true, std::memory_order_relaxed); }
    void wait() override;

  private:
    void run();
    void decode();
    void fail(const SongOpenError& error);
    void end(State state);

    const std::string path_;
    const SongLimits limits_;
    std::atomic<State> state_{State::Decoding};
    std::atomic<double> progress_{0};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // the song and the failure, which the window reads
    std::shared_ptr<Song> song_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace kavrel
