#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "song/Song.h"

namespace kavrel {

// What a song file may hold before it is refused rather than decoded: the samples of a
// 20-minute song at 48 kHz, 16-bit stereo, are 230 MB.
struct SongLimits {
    std::int64_t maxSeconds = std::int64_t{20} * 60;
    std::int64_t maxSampleBytes = std::int64_t{256} << 20;
};

// A song file being decoded on a thread of its own. The window asks for progress and for the
// song, which it may play from the first chunk on; nothing here blocks but wait(), not even
// the destructor: a decoding dropped while its thread is stuck in a read ends on its own.
class SongDecoding {
  public:
    enum class State { Decoding, Done, Failed, Cancelled };

    virtual ~SongDecoding() = default;

    virtual State state() const = 0;
    // 0 to 1; 1 once done.
    virtual double progress() const = 0;
    // Once the first chunk is in, the song as decoded so far; nothing after a failure or a
    // cancel, so that no half-made song is ever kept.
    virtual std::shared_ptr<Song> song() const = 0;
    // Why it failed, in the user's words.
    virtual std::string failure() const = 0;
    // Once done, what the user should still know about the song (that it was cut short), in
    // their words; empty when nothing.
    virtual std::string notice() const = 0;
    // Stops at the next chunk.
    virtual void cancel() = 0;
    // Until it is no longer decoding.
    virtual void wait() = 0;
};

// A decoding that failed before it began, for a backend that could not even start one.
class FailedSongDecoding : public SongDecoding {
  public:
    explicit FailedSongDecoding(std::string failure) : failure_(std::move(failure)) {}

    State state() const override { return State::Failed; }
    double progress() const override { return 0; }
    std::shared_ptr<Song> song() const override { return nullptr; }
    std::string failure() const override { return failure_; }
    std::string notice() const override { return {}; }
    void cancel() override {}
    void wait() override {}

  private:
    std::string failure_;
};

}  // namespace kavrel
