#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "song/SongDecoding.h"

namespace kavrel {

// A song file decoded with libsndfile (WAV, FLAC, Ogg Vorbis and Opus, MP3 and whatever else
// it reads) on a thread of its own, in chunks: a small first one so that playing can start at
// once, then larger ones. Mono plays on both sides; more than two channels are mixed to two.
// Only regular files are opened, never so that a FIFO or a device makes it wait. The thread
// and what it decodes into are shared, so that dropping the decoder cancels it without waiting
// for the thread, which ends by itself after the read it is in.
class SongDecoder : public SongDecoding {
  public:
    static constexpr int kFirstChunkFrames = 4096;
    static constexpr int kChunkFrames = 65536;

    // For tests: runs on the decoding thread after each chunk taken in, given the frames
    // decoded so far; one that blocks stands for a read that does not return.
    using ChunkHook = std::function<void(std::int64_t decodedFrames)>;

    SongDecoder(std::string path, SongLimits limits, ChunkHook afterChunk = {});
    ~SongDecoder() override;
    SongDecoder(const SongDecoder&) = delete;
    SongDecoder& operator=(const SongDecoder&) = delete;

    State state() const override;
    double progress() const override;
    std::shared_ptr<Song> song() const override;
    std::string failure() const override;
    std::string notice() const override;
    void cancel() override;
    void wait() override;

  private:
    struct Decoding;

    std::shared_ptr<Decoding> decoding_;
};

}  // namespace kavrel
