#include "song/SongPlayback.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kavrel {
namespace {

// The song frame `piece` has got to at `streamFrame`. A piece before any of the stream's (from
// the stream before) stands still where that stream left the song.
double carriedTo(const PlaybackMap::Piece& piece, std::int64_t streamFrame) {
    if (piece.streamFrame < 0) {
        return piece.songFrame;
    }
    return piece.songFrame +
           static_cast<double>(streamFrame - piece.streamFrame) * piece.songPerStream;
}

// A piece that only carries on the one before it adds nothing to the map.
bool continues(const PlaybackMap::Piece& before, const PlaybackMap::Piece& next) {
    if (before.streamFrame < 0 || before.songPerStream != next.songPerStream) {
        return false;
    }
    return std::abs(carriedTo(before, next.streamFrame) - next.songFrame) < 1e-3;
}

// A piece that starts elsewhere in the song than where the one before it had got to: a loop's
// jump or a seek. Less is no jump: a new speed replays the few milliseconds rendered while its
// stretcher was readied.
constexpr double kLeastJumpSeconds = 0.1;

// Interleaved stereo into the two channels the stretcher takes.
void deinterleave(const std::vector<float>& stereo, int frames,
                  std::array<std::vector<float>, 2>& channels) {
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
        channels[0][f] = stereo[f * 2];
        channels[1][f] = stereo[f * 2 + 1];
    }
}

}  // namespace

SongPlayback::SongPlayback(std::shared_ptr<const Song> song, Stretchers stretchers, int streamRate,
                           int maxBlockFrames)
    : song_(std::move(song)),
      stretchers_(std::move(stretchers)),
      streamRate_(streamRate),
      silence_(static_cast<std::size_t>(stretchers_[0]->maxProcessSize()), 0.0F) {
    const auto processSize = static_cast<std::size_t>(stretchers_[0]->maxProcessSize());
    interleaved_.resize(processSize * Song::kChannels);
    primeInterleaved_.resize(static_cast<std::size_t>(kPrimeBlock) * Song::kChannels);
    for (auto& channel : input_) {
        channel.resize(processSize);
    }
    for (auto& channel : primeInput_) {
        channel.resize(kPrimeBlock);
    }
    for (auto& channel : rendered_) {
        channel.resize(static_cast<std::size_t>(std::max(maxBlockFrames, 1)));
    }
    for (const auto& stretcher : stretchers_) {
        warmUp(*stretcher);
    }
    // No audio thread yet: the first start is handed over and taken at once.
    handOver(0, transport_.speedPercent());
    takeHandover();
    publishWhereItIs();
}

double SongPlayback::timeRatioAt(int speedPercent) const {
    return streamRate_ / (song_->sampleRate() * (speedPercent / 100.0));
}

void SongPlayback::warmUp(TimeStretcher& stretcher) {
    const float* silence[] = {silence_.data(), silence_.data()};
    float* rendered[] = {rendered_[0].data(), rendered_[1].data()};
    const auto renderCapacity = static_cast<int>(rendered_[0].size());
    for (const int speedPercent :
         {SongTransport::kSlowestPercent, SongTransport::kFastestPercent}) {
        stretcher.reset(timeRatioAt(speedPercent),
                        static_cast<double>(song_->sampleRate()) / streamRate_);
        for (int block = 0; block < kWarmUpBlocks; ++block) {
            stretcher.process(silence, stretcher.maxProcessSize());
            while (stretcher.available() > 0) {
                stretcher.retrieve(rendered, std::min(stretcher.available(), renderCapacity));
            }
        }
    }
}

void SongPlayback::ready(TimeStretcher& stretcher, Start& start, std::int64_t songFrame) {
    stretcher.reset(timeRatioAt(start.speedPercent),
                    static_cast<double>(song_->sampleRate()) / streamRate_);
    const float* silence[] = {silence_.data(), silence_.data()};
    for (int pad = stretcher.startPad(); pad > 0;) {
        const int frames = std::min(pad, stretcher.maxProcessSize());
        stretcher.process(silence, frames);
        pad -= frames;
    }
    const SongTransport::Loop loop = transport_.loop();
    start.feed.startAt(*song_, songFrame, loop);
    const float* input[] = {primeInput_[0].data(), primeInput_[1].data()};
    for (int primed = 0; stretcher.available() <= 0 && primed < kMostPrimed;) {
        const int given = start.feed.take(*song_, loop, kPrimeBlock, primeInterleaved_.data());
        if (given == 0) {
            break;  // not decoded yet
        }
        deinterleave(primeInterleaved_, given, primeInput_);
        stretcher.process(input, given);
        primed += given;
    }
}

void SongPlayback::leftStream() {
    map_.clear();
    // The next stream starts its map afresh, from where this one left the song.
    lastPublished_ = PlaybackMap::Piece{-1, carriedTo(lastPublished_, renderedTo_), 0, pass_};
}

void SongPlayback::seek(std::int64_t songFrame) {
    handOver(std::max<std::int64_t>(songFrame, 0), transport_.speedPercent());
}

int SongPlayback::setSpeedPercent(int percent) {
    const int before = transport_.speedPercent();
    const int taken = transport_.setSpeedPercent(percent);
    // The speed it plays at already (a new song takes the box's speed): readying a stretcher
    // would only cost the window thread and replay a few milliseconds.
    if (taken != before) {
        handOver(kWhereItIs, taken);
    }
    return taken;
}

void SongPlayback::handOver(std::int64_t songFrame, int speedPercent) {
    if (pending_ >= 0) {
        int expected = pending_;
        if (handover_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel)) {
            // Taken back before the audio thread saw it: where it was to start still holds.
            if (songFrame == kWhereItIs) {
                songFrame = starts_[static_cast<std::size_t>(pending_)].songFrame;
            }
        } else {
            spare_ = 1 - pending_;  // taken: the one played before is free now
        }
        pending_ = -1;
    }
    if (songFrame == kWhereItIs) {
        songFrame = whereItIs();
        // Heard at or past B while the loop plays, the feed has gone back to A already (a loop
        // set behind it) or will at B: a new speed goes on inside the loop, not past it.
        const SongTransport::Loop loop = transport_.loop();
        if (loop.plays() && songFrame >= loop.end) {
            songFrame = loop.start;
        }
    }
    Start& start = starts_[static_cast<std::size_t>(spare_)];
    start.songFrame = songFrame;
    start.speedPercent = speedPercent;
    ready(*stretchers_[static_cast<std::size_t>(spare_)], start, songFrame);
    pending_ = spare_;
    handover_.store(spare_, std::memory_order_release);
}

std::int64_t SongPlayback::whereItIs() const {
    const int playing = 1 - spare_;
    const std::int64_t published = whereItIs_.load(std::memory_order_acquire);
    // Until the audio thread has rendered with the stretcher it took, it is at its start.
    return (published & 1) == playing ? published >> 1
                                      : starts_[static_cast<std::size_t>(playing)].songFrame;
}

void SongPlayback::publishWhereItIs() {
    const std::int64_t songFrame = std::llround(pieceAt(output_, 0).songFrame);
    whereItIs_.store(songFrame * 2 + active_, std::memory_order_release);
}

void SongPlayback::takeHandover() {
    const int readied = handover_.exchange(-1, std::memory_order_acq_rel);
    if (readied < 0) {
        return;
    }
    const Start& start = starts_[static_cast<std::size_t>(readied)];
    active_ = readied;
    timeRatio_ = timeRatioAt(start.speedPercent);
    feed_ = start.feed;
    output_ = 0;
    toDiscard_ = active().startDelay();
    ended_.store(false, std::memory_order_relaxed);
}

int SongPlayback::feed(int frames) {
    const int given = feed_.take(*song_, transport_.loop(), frames, interleaved_.data());
    deinterleave(interleaved_, given, input_);
    return given;
}

PlaybackMap::Piece SongPlayback::pieceAt(std::int64_t outputFrame, std::int64_t streamFrame) const {
    if (!feed_.started()) {
        return {streamFrame, static_cast<double>(feed_.position()), 0};
    }
    const double fedFrame = static_cast<double>(outputFrame) / timeRatio_;
    const SongFeed::Run& run = feed_.runAt(fedFrame);
    if (run.pastEnd) {
        return {streamFrame, static_cast<double>(run.songStart), 0};
    }
    return {streamFrame,
            static_cast<double>(run.songStart) + (fedFrame - static_cast<double>(run.fedStart)),
            1.0 / timeRatio_};
}

void SongPlayback::addToMap(PlaybackMap::Piece piece) {
    if (continues(lastPublished_, piece)) {
        return;
    }
    const double carried = carriedTo(lastPublished_, piece.streamFrame);
    if (std::abs(carried - piece.songFrame) >= kLeastJumpSeconds * song_->sampleRate()) {
        ++pass_;
    }
    piece.pass = pass_;
    map_.add(piece);
    lastPublished_ = piece;
}

void SongPlayback::publish(std::int64_t streamFrame, std::int64_t outputFrame, int frames,
                           float* out) {
    // One piece per run of input the frames come from: a loop's jump may fall inside them.
    std::int64_t done = 0;
    while (done < frames) {
        const PlaybackMap::Piece piece = pieceAt(outputFrame + done, streamFrame + done);
        addToMap(piece);
        const std::int64_t nextRun =
            feed_.nextRunStart(static_cast<double>(outputFrame + done) / timeRatio_);
        const std::int64_t next =
            nextRun < 0
                ? frames
                : static_cast<std::int64_t>(std::ceil(static_cast<double>(nextRun) * timeRatio_)) -
                      outputFrame;
        const std::int64_t end = std::max(std::min<std::int64_t>(next, frames), done + 1);
        clicks_.mixInto(out + done * 2, static_cast<int>(end - done), piece.songFrame,
                        piece.songPerStream, streamRate_);
        done = end;
    }
}

void SongPlayback::publishStill(std::int64_t streamFrame) {
    PlaybackMap::Piece piece = pieceAt(output_, streamFrame);
    piece.songPerStream = 0;
    addToMap(piece);
}

void SongPlayback::mixInto(float* out, int frames, std::int64_t firstFrame) {
    renderedTo_ = firstFrame + frames;
    takeHandover();
    if (!transport_.playing() || ended()) {
        publishStill(firstFrame);
        publishWhereItIs();
        return;
    }

    const float volume = transport_.volume();
    float* rendered[] = {rendered_[0].data(), rendered_[1].data()};
    const auto renderCapacity = static_cast<int>(rendered_[0].size());
    int done = 0;
    while (done < frames) {
        const int available = active().available();
        if (available > 0 && toDiscard_ > 0) {
            toDiscard_ -=
                active().retrieve(rendered, std::min({available, toDiscard_, renderCapacity}));
            continue;
        }
        if (available > 0) {
            const int got =
                active().retrieve(rendered, std::min({available, frames - done, renderCapacity}));
            float* target = out + static_cast<std::ptrdiff_t>(done) * 2;
            publish(firstFrame + done, output_, got, target);
            for (int f = 0; f < got; ++f) {
                target[static_cast<std::ptrdiff_t>(f) * 2] += volume * rendered[0][f];
                target[static_cast<std::ptrdiff_t>(f) * 2 + 1] += volume * rendered[1][f];
            }
            output_ += got;
            done += got;
            continue;
        }
        const int wanted = std::clamp(active().samplesRequired(), 1, active().maxProcessSize());
        const int given = feed(wanted);
        if (given == 0) {
            break;  // starved until decoding catches up: silence, the song held where it is
        }
        const float* input[] = {input_[0].data(), input_[1].data()};
        active().process(input, given);
    }
    if (done < frames) {
        publishStill(firstFrame + done);
    }
    const double heardFed = static_cast<double>(output_) / timeRatio_;
    feed_.dropRunsBefore(heardFed);
    if (feed_.started() && feed_.runAt(heardFed).pastEnd) {
        ended_.store(true, std::memory_order_relaxed);
    }
    publishWhereItIs();
}

}  // namespace kavrel
