/*
 * Copies song frames towards the stretcher, going round the loop, and notes each jump as a run so
 * that input frames can be traced back to the song. Taking frames moves the song position and the
 * fed count on and adds runs to a ring, which the lookups search. Finished runs have to be dropped
 * as output is heard, because nothing more is given while all the ring's places are in use.
 */
#include "song/SongFeed.h"

#include <algorithm>
#include <limits>

namespace kavrel {

void SongFeed::startAt(const Song& song, std::int64_t songFrame, const SongTransport::Loop& loop) {
    position_ = std::clamp<std::int64_t>(songFrame, 0, song.totalFrames());
    // Noting the loop here keeps the first take() from seeing it as changed, which would pull a
    // start past its end back to A.
    loopSeen_ = loop;
    fed_ = 0;
    firstRun_ = 0;
    runCount_ = 0;
}

void SongFeed::startRun(std::int64_t songFrame, bool pastEnd) {
    if (runCount_ > 0) {
        const Run& last = run(runCount_ - 1);
        // Frames that follow on extend the last run: one that began at song frame 1000 and has had
        // 500 frames fed expects 1500 next.
        if (last.pastEnd == pastEnd &&
            (pastEnd || last.songStart + (fed_ - last.fedStart) == songFrame)) {
            return;  // no jump
        }
    }
    runs_[static_cast<std::size_t>((firstRun_ + runCount_) % kMaxRuns)] = {fed_, songFrame,
                                                                           pastEnd};
    ++runCount_;
}

int SongFeed::take(const Song& song, const SongTransport::Loop& loop, int frames, float* stereo) {
    const std::int64_t decoded = song.decodedFrames();
    const bool complete = song.isComplete();
    if (loop != loopSeen_) {
        loopSeen_ = loop;
        if (loop.plays() && position_ >= loop.end) {
            position_ = loop.start;
        }
    }
    int given = 0;
    while (given < frames && runCount_ < kMaxRuns) {
        float* target = stereo + static_cast<std::ptrdiff_t>(given) * Song::kChannels;
        if (complete && position_ >= decoded) {
            startRun(decoded, true);
            std::fill(target,
                      target + static_cast<std::ptrdiff_t>(frames - given) * Song::kChannels, 0.0F);
            fed_ += frames - given;
            return frames;
        }
        const bool looping = loop.plays() && position_ < loop.end;
        const std::int64_t limit = looping ? loop.end : std::numeric_limits<std::int64_t>::max();
        // At position 900 with the loop ending at 1000, a request for 1024 gets 100 frames here;
        // the next pass goes on from A as a new run.
        const auto run = static_cast<int>(
            std::min<std::int64_t>({frames - given, limit - position_, decoded - position_}));
        if (run <= 0) {
            break;  // decoding has not got this far yet
        }
        startRun(position_, false);
        song.read(position_, run, target);
        position_ += run;
        fed_ += run;
        given += run;
        if (looping && position_ == loop.end) {
            position_ = loop.start;
        }
    }
    return given;
}

const SongFeed::Run& SongFeed::runAt(double fedFrame) const {
    // Runs lie in order of fedStart, so the last one starting at or before the frame holds it; a
    // frame earlier than them all gets the first.
    int found = 0;
    for (int i = 1; i < runCount_ && static_cast<double>(run(i).fedStart) <= fedFrame; ++i) {
        found = i;
    }
    return run(found);
}

std::int64_t SongFeed::nextRunStart(double fedFrame) const {
    for (int i = 0; i < runCount_; ++i) {
        if (static_cast<double>(run(i).fedStart) > fedFrame) {
            return run(i).fedStart;
        }
    }
    return -1;
}

void SongFeed::dropRunsBefore(double fedFrame) {
    // The first run goes only once the second has begun by fedFrame, so the run holding that frame
    // stays and the ring never empties here.
    while (runCount_ > 1 && static_cast<double>(run(1).fedStart) <= fedFrame) {
        firstRun_ = (firstRun_ + 1) % kMaxRuns;
        --runCount_;
    }
}

}  // namespace kavrel
