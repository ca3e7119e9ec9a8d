#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/AudioSource.h"
#include "song/BeatClicks.h"
#include "song/PlaybackMap.h"
#include "song/Song.h"
#include "song/SongFeed.h"
#include "song/SongTransport.h"
#include "song/TimeStretcher.h"

namespace kavrel {

// The song as the audio stream hears it: read from where it was sought, looped between A and
// B, through the time stretcher at the chosen speed with its pitch kept, at the stream's rate
// (the stretcher resamples too: it stretches by streamRate / songRate / speed and shifts the
// pitch by songRate / streamRate). Everything it renders goes into the playback map.
//
// A seek or a new speed starts a stretcher afresh from the song frame in question, padded and
// trimmed by the stretcher's own figures, so that the map stays exact. Starting one afresh
// allocates (Rubber Band's resampler makes its tables on the first output after a reset), so
// there are two: the window thread readies the one not playing, up to its first output, and
// hands it over; the audio thread takes it at its next block. A new speed goes on from the
// frame last rendered, so the few milliseconds rendered meanwhile play again. A loop's jump
// needs no new start: the map follows the jump through the stretcher's delay. Buffers are
// made here; mixInto() neither allocates nor locks.
class SongPlayback : public AudioSource {
  public:
    using Stretchers = std::array<std::unique_ptr<TimeStretcher>, 2>;

    SongPlayback(std::shared_ptr<const Song> song, Stretchers stretchers, int streamRate,
                 int maxBlockFrames);

    // Window side (one thread): play, volume and loop go straight to the transport; a seek and
    // a speed ready a stretcher for the audio thread.
    SongTransport& transport() { return transport_; }
    // The metronome heard with the song, on its beats.
    BeatClicks& clicks() { return clicks_; }
    const BeatClicks& clicks() const { return clicks_; }
    void seek(std::int64_t songFrame);
    // Rounded to the nearest 5 % step within 50–100 %; returns the speed taken. Playing goes
    // on from the frame being played; the speed it plays at already changes nothing.
    int setSpeedPercent(int percent);

    // Taken out of the mix: the next stream to pull it counts its frames afresh, so the map
    // of the last one goes. Only while no stream pulls it.
    void leftStream();

    const PlaybackMap& map() const { return map_; }
    const Song& song() const { return *song_; }
    int streamRate() const { return streamRate_; }
    // The playback went past the song's end (a seek starts it again).
    bool ended() const { return ended_.load(std::memory_order_relaxed); }

    void mixInto(float* out, int frames, std::int64_t firstFrame) override;

  private:
    static constexpr int kWarmUpBlocks = 1;
    static constexpr int kPrimeBlock = 512;
    static constexpr int kMostPrimed = 1 << 15;

    // A stretcher readied by the window thread: its speed, and the song frames it was given.
    struct Start {
        std::int64_t songFrame = 0;
        int speedPercent = SongTransport::kFastestPercent;
        SongFeed feed;
    };
    static constexpr std::int64_t kWhereItIs = -1;

    TimeStretcher& active() { return *stretchers_[static_cast<std::size_t>(active_)]; }
    double timeRatioAt(int speedPercent) const;
    // The stretcher grows some of its buffers the first time it needs them: that happens here,
    // with a block of the largest size at the slowest and the fastest speed.
    void warmUp(TimeStretcher& stretcher);
    // Everything that may allocate: the reset, the ratios, the silent pad, and the song from
    // `songFrame` on until the stretcher first has output (its resampler makes its tables
    // then).
    void ready(TimeStretcher& stretcher, Start& start, std::int64_t songFrame);
    // `songFrame` may be kWhereItIs: the frame the audio thread last rendered, or the start of
    // one handed over and not taken yet.
    void handOver(std::int64_t songFrame, int speedPercent);
    std::int64_t whereItIs() const;
    void takeHandover();
    void publishWhereItIs();

    int feed(int frames);
    // The song frame of output frame `outputFrame` (since the start) and how it moves.
    PlaybackMap::Piece pieceAt(std::int64_t outputFrame, std::int64_t streamFrame) const;
    // A piece into the map unless it only carries on the last, counting the song's jumps.
    void addToMap(PlaybackMap::Piece piece);
    // Also mixes the clicks into `out`, the frames' place in the stream's block.
    void publish(std::int64_t streamFrame, std::int64_t outputFrame, int frames, float* out);
    void publishStill(std::int64_t streamFrame);

    std::shared_ptr<const Song> song_;
    Stretchers stretchers_;
    const int streamRate_;
    SongTransport transport_;
    BeatClicks clicks_;
    PlaybackMap map_;
    std::atomic<bool> ended_{false};
    // The song frame the next rendered frame plays, for a new speed to go on from, shifted
    // left by one past the index of the stretcher that plays it.
    std::atomic<std::int64_t> whereItIs_{0};

    // The handover: the window owns the stretcher `spare_` and its start until it stores its
    // index in `handover_`; the audio thread takes it by exchanging -1 in, after which the one
    // it played before is the window's.
    std::array<Start, 2> starts_{};
    std::atomic<int> handover_{-1};
    int spare_ = 1;     // window side
    int pending_ = -1;  // window side: handed over, maybe not taken yet
    std::vector<float> primeInterleaved_;
    std::array<std::vector<float>, 2> primeInput_;
    const std::vector<float> silence_;

    // The audio thread's own state.
    int active_ = 0;
    double timeRatio_ = 1;
    SongFeed feed_;
    std::int64_t output_ = 0;
    int toDiscard_ = 0;
    std::vector<float> interleaved_;
    std::array<std::vector<float>, 2> input_;
    std::array<std::vector<float>, 2> rendered_;
    PlaybackMap::Piece lastPublished_{-1, 0, 0};
    std::uint32_t pass_ = 0;       // the song's jumps so far
    std::int64_t renderedTo_ = 0;  // the stream frame after the last block rendered
};

}  // namespace kavrel
