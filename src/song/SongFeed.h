#pragma once

#include <array>
#include <cstdint>

#include "song/Song.h"
#include "song/SongTransport.h"

namespace kavrel {

// Song frames on their way into the time stretcher: where the next one comes from, round the
// A–B loop, and which song frame every input frame was (runs without a jump, counted from the
// stretcher's start), so that the stretcher's output can be traced back to the song.
class SongFeed {
  public:
    struct Run {
        std::int64_t fedStart = 0;  // the input frame the run starts at
        std::int64_t songStart = 0;
        bool pastEnd = false;  // silence after the song's end
    };
    static constexpr int kMaxRuns = 256;

    // Starts over from `songFrame` (held within the song) under `loop`: a start past its B
    // plays on.
    void startAt(const Song& song, std::int64_t songFrame, const SongTransport::Loop& loop);
    // Up to `frames` interleaved stereo frames into `stereo`: fewer where decoding has not got
    // that far (or the runs are all in use), silence after the song's end. A loop that changed
    // since the last take and plays takes over from A at once where the feed is past its B:
    // B is marked where the song is heard, which the feed has already passed.
    int take(const Song& song, const SongTransport::Loop& loop, int frames, float* stereo);

    std::int64_t position() const { return position_; }
    bool started() const { return runCount_ > 0; }
    // The run input frame `fedFrame` came from; started() must hold.
    const Run& runAt(double fedFrame) const;
    // Where the first run after `fedFrame` starts, or -1.
    std::int64_t nextRunStart(double fedFrame) const;
    // Forgets the runs that ended before `fedFrame`.
    void dropRunsBefore(double fedFrame);

  private:
    const Run& run(int index) const {
        return runs_[static_cast<std::size_t>((firstRun_ + index) % kMaxRuns)];
    }
    void startRun(std::int64_t songFrame, bool pastEnd);

    std::int64_t position_ = 0;
    std::int64_t fed_ = 0;
    SongTransport::Loop loopSeen_;
    std::array<Run, kMaxRuns> runs_{};
    int firstRun_ = 0;
    int runCount_ = 0;
};

}  // namespace kavrel
