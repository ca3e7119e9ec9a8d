#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/AudioSource.h"
#include "song/PlaybackMap.h"
#include "song/Song.h"
#include "song/SongTransport.h"
#include "song/TimeStretcher.h"

namespace kavrel {

// The song as the audio stream hears it: read from where the transport says, looped between A
// and B, through the time stretcher at the chosen speed with its pitch kept, at the stream's
// rate (the stretcher resamples too: it stretches by streamRate / songRate / speed and shifts
// the pitch by songRate / streamRate). Everything it renders goes into the playback map.
//
// A seek or a new speed starts the stretcher afresh from the song frame in question, padded
// and trimmed by the stretcher's own figures, so that the map stays exact. Buffers are made
// here; mixInto() neither allocates nor locks.
class SongPlayback : public AudioSource {
  public:
    SongPlayback(std::shared_ptr<const Song> song, std::unique_ptr<TimeStretcher> stretcher,
                 int streamRate, int maxBlockFrames);

    SongTransport& transport() { return transport_; }
    const PlaybackMap& map() const { return map_; }
    const Song& song() const { return *song_; }
    int streamRate() const { return streamRate_; }
    // The playback went past the song's end (a seek starts it again).
    bool ended() const { return ended_.load(std::memory_order_relaxed); }

    void mixInto(float* out, int frames, std::int64_t firstFrame) override;

  private:
    // Song frames fed to the stretcher without a jump: from input frame `fedStart` (counted
    // from the last restart, the pad not included) on, or silence after the song's end.
    struct InputRun {
        std::int64_t fedStart = 0;
        std::int64_t songStart = 0;
        bool pastEnd = false;
    };
    static constexpr int kMaxRuns = 256;

    void restart(std::int64_t songFrame, int speedPercent);
    int feed(int frames);
    void startRun(std::int64_t songFrame, bool pastEnd);
    const InputRun& runAt(double fedFrame) const;
    // The song frame of output frame `outputFrame` (since the restart) and how it moves.
    PlaybackMap::Piece pieceAt(std::int64_t outputFrame, std::int64_t streamFrame) const;
    void publish(std::int64_t streamFrame, std::int64_t outputFrame, int frames);
    void publishStill(std::int64_t streamFrame);
    void dropRunsBefore(double fedFrame);

    std::shared_ptr<const Song> song_;
    std::unique_ptr<TimeStretcher> stretcherOwned_;
    TimeStretcher& stretcher_;
    const int streamRate_;
    SongTransport transport_;
    PlaybackMap map_;
    std::atomic<bool> ended_{false};

    // The audio thread's own state.
    int speedPercent_ = 0;
    double timeRatio_ = 1;
    std::int64_t feedPosition_ = 0;  // the next song frame to feed
    std::int64_t fed_ = 0;
    std::int64_t output_ = 0;
    int toDiscard_ = 0;
    std::array<InputRun, kMaxRuns> runs_{};
    int firstRun_ = 0;
    int runCount_ = 0;
    std::vector<float> interleaved_;
    std::array<std::vector<float>, 2> input_;
    std::array<std::vector<float>, 2> rendered_;
    PlaybackMap::Piece lastPublished_{-1, 0, 0};
};

}  // namespace kavrel
