#include "song/SongPlayback.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kavrel {
namespace {

// A piece that only carries on the one before it adds nothing to the map.
bool continues(const PlaybackMap::Piece& before, const PlaybackMap::Piece& next) {
    if (before.streamFrame < 0 || before.songPerStream != next.songPerStream) {
        return false;
    }
    const double carried =
        before.songFrame +
        static_cast<double>(next.streamFrame - before.streamFrame) * before.songPerStream;
    return std::abs(carried - next.songFrame) < 1e-3;
}

}  // namespace

SongPlayback::SongPlayback(std::shared_ptr<const Song> song,
                           std::unique_ptr<TimeStretcher> stretcher, int streamRate,
                           int maxBlockFrames)
    : song_(std::move(song)),
      stretcherOwned_(std::move(stretcher)),
      stretcher_(*stretcherOwned_),
      streamRate_(streamRate) {
    const auto processSize = static_cast<std::size_t>(stretcher_.maxProcessSize());
    interleaved_.resize(processSize * Song::kChannels);
    for (auto& channel : input_) {
        channel.resize(processSize);
    }
    for (auto& channel : rendered_) {
        channel.resize(static_cast<std::size_t>(std::max(maxBlockFrames, 1)));
    }
    restart(0, transport_.speedPercent());
}

void SongPlayback::restart(std::int64_t songFrame, int speedPercent) {
    speedPercent_ = speedPercent;
    const double speed = speedPercent / 100.0;
    timeRatio_ = streamRate_ / (song_->sampleRate() * speed);
    stretcher_.reset(timeRatio_, static_cast<double>(song_->sampleRate()) / streamRate_);
    feedPosition_ = std::clamp<std::int64_t>(songFrame, 0, song_->totalFrames());
    fed_ = 0;
    output_ = 0;
    firstRun_ = 0;
    runCount_ = 0;
    ended_.store(false, std::memory_order_relaxed);

    std::fill(input_[0].begin(), input_[0].end(), 0.0F);
    std::fill(input_[1].begin(), input_[1].end(), 0.0F);
    const float* silence[] = {input_[0].data(), input_[1].data()};
    for (int pad = stretcher_.startPad(); pad > 0;) {
        const int frames = std::min(pad, stretcher_.maxProcessSize());
        stretcher_.process(silence, frames);
        pad -= frames;
    }
    toDiscard_ = stretcher_.startDelay();
}

void SongPlayback::startRun(std::int64_t songFrame, bool pastEnd) {
    if (runCount_ > 0) {
        const InputRun& last = runs_[(firstRun_ + runCount_ - 1) % kMaxRuns];
        if (last.pastEnd == pastEnd &&
            (pastEnd || last.songStart + (fed_ - last.fedStart) == songFrame)) {
            return;  // no jump
        }
    }
    runs_[(firstRun_ + runCount_) % kMaxRuns] = {fed_, songFrame, pastEnd};
    ++runCount_;
}

int SongPlayback::feed(int frames) {
    const SongTransport::Loop loop = transport_.loop();
    const std::int64_t decoded = song_->decodedFrames();
    const bool complete = song_->isComplete();
    int given = 0;
    while (given < frames && runCount_ < kMaxRuns) {
        float* target = interleaved_.data() + static_cast<std::ptrdiff_t>(given) * Song::kChannels;
        if (complete && feedPosition_ >= decoded) {
            startRun(decoded, true);
            std::fill(target,
                      target + static_cast<std::ptrdiff_t>(frames - given) * Song::kChannels, 0.0F);
            fed_ += frames - given;
            given = frames;
            break;
        }
        const bool looping = loop.plays() && feedPosition_ < loop.end;
        const std::int64_t limit = looping ? loop.end : std::numeric_limits<std::int64_t>::max();
        const auto run = static_cast<int>(std::min<std::int64_t>(
            {frames - given, limit - feedPosition_, decoded - feedPosition_}));
        if (run <= 0) {
            break;  // decoding has not got this far yet
        }
        startRun(feedPosition_, false);
        song_->read(feedPosition_, run, target);
        feedPosition_ += run;
        fed_ += run;
        given += run;
        if (looping && feedPosition_ == loop.end) {
            feedPosition_ = loop.start;
        }
    }
    for (int f = 0; f < given; ++f) {
        input_[0][static_cast<std::size_t>(f)] = interleaved_[static_cast<std::size_t>(f) * 2];
        input_[1][static_cast<std::size_t>(f)] = interleaved_[static_cast<std::size_t>(f) * 2 + 1];
    }
    return given;
}

const SongPlayback::InputRun& SongPlayback::runAt(double fedFrame) const {
    int found = 0;
    for (int i = 1; i < runCount_; ++i) {
        if (static_cast<double>(runs_[(firstRun_ + i) % kMaxRuns].fedStart) <= fedFrame) {
            found = i;
        }
    }
    return runs_[(firstRun_ + found) % kMaxRuns];
}

PlaybackMap::Piece SongPlayback::pieceAt(std::int64_t outputFrame, std::int64_t streamFrame) const {
    if (runCount_ == 0) {
        return {streamFrame, static_cast<double>(feedPosition_), 0};
    }
    const double fedFrame = static_cast<double>(outputFrame) / timeRatio_;
    const InputRun& run = runAt(fedFrame);
    if (run.pastEnd) {
        return {streamFrame, static_cast<double>(run.songStart), 0};
    }
    return {streamFrame,
            static_cast<double>(run.songStart) + (fedFrame - static_cast<double>(run.fedStart)),
            1.0 / timeRatio_};
}

void SongPlayback::publish(std::int64_t streamFrame, std::int64_t outputFrame, int frames) {
    // One piece per run of input the frames come from: a loop's jump may fall inside them.
    std::int64_t done = 0;
    while (done < frames) {
        const PlaybackMap::Piece piece = pieceAt(outputFrame + done, streamFrame + done);
        if (!continues(lastPublished_, piece)) {
            map_.add(piece);
            lastPublished_ = piece;
        }
        const double fedFrame = static_cast<double>(outputFrame + done) / timeRatio_;
        std::int64_t next = frames;
        for (int i = 0; i < runCount_; ++i) {
            const auto start = static_cast<double>(runs_[(firstRun_ + i) % kMaxRuns].fedStart);
            if (start > fedFrame) {
                next = std::min<std::int64_t>(
                    next, static_cast<std::int64_t>(std::ceil(start * timeRatio_)) - outputFrame);
                break;
            }
        }
        done = std::max(next, done + 1);
    }
}

void SongPlayback::publishStill(std::int64_t streamFrame) {
    PlaybackMap::Piece piece = pieceAt(output_, streamFrame);
    piece.songPerStream = 0;
    if (!continues(lastPublished_, piece)) {
        map_.add(piece);
        lastPublished_ = piece;
    }
}

void SongPlayback::dropRunsBefore(double fedFrame) {
    while (runCount_ > 1 &&
           static_cast<double>(runs_[(firstRun_ + 1) % kMaxRuns].fedStart) <= fedFrame) {
        firstRun_ = (firstRun_ + 1) % kMaxRuns;
        --runCount_;
    }
}

void SongPlayback::mixInto(float* out, int frames, std::int64_t firstFrame) {
    const std::int64_t seek = transport_.takeSeek();
    const int speedPercent = transport_.speedPercent();
    if (seek >= 0) {
        restart(seek, speedPercent);
    } else if (speedPercent != speedPercent_) {
        restart(static_cast<std::int64_t>(std::llround(pieceAt(output_, 0).songFrame)),
                speedPercent);
    }
    if (!transport_.playing() || ended()) {
        publishStill(firstFrame);
        return;
    }

    const float volume = transport_.volume();
    float* rendered[] = {rendered_[0].data(), rendered_[1].data()};
    const auto renderCapacity = static_cast<int>(rendered_[0].size());
    int done = 0;
    while (done < frames) {
        const int available = stretcher_.available();
        if (available > 0 && toDiscard_ > 0) {
            toDiscard_ -=
                stretcher_.retrieve(rendered, std::min({available, toDiscard_, renderCapacity}));
            continue;
        }
        if (available > 0) {
            const int got =
                stretcher_.retrieve(rendered, std::min({available, frames - done, renderCapacity}));
            publish(firstFrame + done, output_, got);
            float* target = out + static_cast<std::ptrdiff_t>(done) * 2;
            for (int f = 0; f < got; ++f) {
                target[static_cast<std::ptrdiff_t>(f) * 2] += volume * rendered[0][f];
                target[static_cast<std::ptrdiff_t>(f) * 2 + 1] += volume * rendered[1][f];
            }
            output_ += got;
            done += got;
            continue;
        }
        const int wanted = std::clamp(stretcher_.samplesRequired(), 1, stretcher_.maxProcessSize());
        const int given = feed(wanted);
        if (given == 0) {
            break;  // starved until decoding catches up: silence, the song held where it is
        }
        const float* input[] = {input_[0].data(), input_[1].data()};
        stretcher_.process(input, given);
    }
    if (done < frames) {
        publishStill(firstFrame + done);
    }
    const double heardFed = static_cast<double>(output_) / timeRatio_;
    dropRunsBefore(heardFed);
    if (runCount_ > 0 && runAt(heardFed).pastEnd) {
        ended_.store(true, std::memory_order_relaxed);
    }
}

}  // namespace kavrel
