#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../model/UserDialogs.h"
#include "../model/WorkThreads.h"
#include "../output/AudioClock.h"
#include "../output/PlayerClock.h"
#include "../output/PreviewAccompaniment.h"
#include "../song/BackgroundOnsets.h"
#include "../song/SongDecoding.h"
#include "../song/SongPlayback.h"

namespace kavrel {

class AudioStream;
class SongBackend;
class SoundOutput;

// The song the user writes down, loaded into the window: decoded in the background, played
// through the program's one sound output at the chosen speed, looped and at its own volume,
// its onsets found for the taps to snap to, and its clock stamping each tap with the song time
// heard. Everything here runs on the window thread and never waits for the audio thread
// longer than a block.
// A tap stamped in song time: ms at 100 % speed, and the pass of the song it was heard in.
struct SongTap {
    std::uint32_t ms = 0;
    std::uint32_t pass = 0;
};

class SongSession : public PreviewAccompaniment {
  public:
    // `clock` names the clock taps and the position are read against: the preview player's,
    // which tests replace with one they move themselves.
    SongSession(UserDialogs& dialogs, PlayerClock* const& clock)
        : dialogs_(dialogs), clock_(clock) {}
    ~SongSession() override;
    SongSession(const SongSession&) = delete;
    SongSession& operator=(const SongSession&) = delete;

    // Where songs are decoded and played; without them no song can be opened.
    void useBackends(SongBackend& backend, SoundOutput& output);
    // Where the onsets are found; a thread of its own unless a test holds the work.
    void useThreads(WorkThreads& threads) { threads_ = &threads; }
    // The song time in ms of a preview's first row, nothing when the row has none.
    void useRowTimes(std::function<std::optional<double>(int row)> rowTime) {
        rowTime_ = std::move(rowTime);
    }

    // Starts decoding `path`. The song loaded so far plays on until the new one can play; a
    // file that cannot be decoded leaves it as it was and says why, and one cut short says
    // so once it is in. A decoding still running is cancelled and left to end by itself.
    void open(const std::string& path);
    // Takes in what the decoding and the onset detection did since the last call; the window
    // calls it on a timer while busy().
    void poll();
    bool busy() const { return decoding_ != nullptr || onsets_ != nullptr; }
    // In the sound output though paused or played to its end: the window ticks until a pause
    // of kReleaseAfterPauseMs lets the output go, so that nothing plays into the sound server
    // (and no thread wakes for it) while the user types; a shorter pause keeps the stream, for
    // an instant restart.
    bool holdsIdleOutput() const { return playbackAdded_ && (pausedAt_ || playback_->ended()); }
    static constexpr int kReleaseAfterPauseMs = 5000;
    // The sound output's stream failed (its server went away): the song pauses where it was
    // last heard and leaves the stream, so that the next to play starts one afresh. True when
    // it was playing: unless for a preview, poll() then tries a new stream every
    // kSoundRetryMs and plays on in the first that starts, as play does at once.
    bool streamFailed();
    bool awaitsSound() const { return soundTriedAt_.has_value(); }
    static constexpr int kSoundRetryMs = 2000;
    // "曲を読み込み中… 45%" or "発音を解析中… 30%" while busy, else empty.
    std::string progressText() const;

    bool loaded() const { return playback_ != nullptr; }
    std::shared_ptr<const Song> song() const { return song_; }
    // The file's name without its folder, empty without a song.
    const std::string& name() const { return name_; }
    // The file as it was opened, empty without a song.
    const std::string& path() const { return path_; }

    void playOrPause();
    // Back to A while the loop is on, else to the start.
    void rewind();
    void seek(std::int64_t songFrame);
    // A and B at the position heard now.
    void markA();
    void markB();
    void toggleLoop();
    // A and B as given, the loop on, and back to A.
    void loopBetween(std::int64_t a, std::int64_t b);
    // Rounded to the nearest 5 % within 50–100 %; returns the speed taken.
    int setSpeedPercent(int percent);
    // 0 to 100.
    void setVolumePercent(int percent);

    // The metronome, heard with the song: a click every `quarterMs` of song time (ms at
    // 100 %) on from the beat at `anchorMs`. A new song starts without it.
    void startMetronome(double quarterMs, double anchorMs);
    void stopMetronome();
    bool metronomeOn() const { return playback_ && playback_->clicks().on(); }

    bool playing() const;
    int volumePercent() const { return volumePercent_; }
    std::optional<std::int64_t> loopA() const { return loopA_; }
    std::optional<std::int64_t> loopB() const { return loopB_; }
    bool loopOn() const { return loopOn_; }
    // The song frame heard now (where it stands while paused).
    std::int64_t position() const;

    // The song time heard, in ms at 100 % speed, when a key went down at X server time
    // `serverMs`, and the pass of the song it was heard in; nothing unless the song is playing.
    std::optional<SongTap> tapTime(std::uint32_t serverMs) const;
    // The song time heard now and its pass, in the same way; nothing unless the song plays.
    std::optional<SongTap> heardNow() const;
    // B in ms at 100 % speed, while the loop is on.
    std::optional<std::uint32_t> loopEndMs() const;
    // How strongly notes start along the song, once found.
    const OnsetCurve* onsets() const { return curve_ ? &*curve_ : nullptr; }

    int speedPercent() const override;
    int soundDelayMs() const override;
    bool previewStarts(int row) override;
    void previewEnds() override;

  private:
    void takeDecodedSong(std::shared_ptr<Song> decoded);
    void dropDecoding();
    // Mixes the playback into the sound output unless it is in; says why when it cannot be
    // and `quiet` is false.
    bool joinSoundOutput(bool quiet = false);
    void resume();
    void leaveSoundOutput();
    void pause();
    void close();
    void applyLoop();
    // The stream the song plays in, while it is in the mix.
    const AudioStream* playingStream() const;
    // The song frame heard now; once the stream has failed, the last one it heard.
    std::optional<double> frameHeard() const;
    // Nothing once the stream has failed: it is heard no more.
    std::optional<AudioClockReading> streamClock() const;

    UserDialogs& dialogs_;
    PlayerClock* const& clock_;
    SongBackend* backend_ = nullptr;
    SoundOutput* output_ = nullptr;
    WorkThreads* threads_ = &ownThreads();
    std::function<std::optional<double>(int)> rowTime_;

    std::unique_ptr<SongDecoding> decoding_;  // the file being opened
    std::string openingName_;
    std::string openingPath_;
    bool playWhenLoaded_ = false;  // played or paused before any song could play
    std::shared_ptr<const Song> song_;
    std::string name_;
    std::string path_;
    std::unique_ptr<SongPlayback> playback_;
    bool playbackAdded_ = false;  // in the sound output's mix
    std::unique_ptr<BackgroundOnsets> onsets_;
    std::optional<OnsetCurve> curve_;

    std::int64_t cued_ = 0;  // where a song not yet heard stands
    std::optional<std::int64_t> loopA_;
    std::optional<std::int64_t> loopB_;
    bool loopOn_ = false;
    int speedPercent_ = SongTransport::kFastestPercent;
    int volumePercent_ = 100;
    bool playingForPreview_ = false;  // the preview started it, and its end stops it
    // A preview plays: the song follows its notes past B, and the loop waits for its end.
    bool previewing_ = false;
    // When it stopped playing, while it is still in the sound output.
    std::optional<PlayerClock::TimePoint> pausedAt_;
    // Its stream failed while it played: when a new one was last tried.
    std::optional<PlayerClock::TimePoint> soundTriedAt_;
};

}  // namespace kavrel
