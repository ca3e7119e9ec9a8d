/*
 * Takes a song from opening through decoding to playback, and tells which song frame is being
 * heard. poll() has to be called repeatedly: it picks up the decoded song, starts and collects the
 * onset analysis, pauses at the end, and runs the timers that release or regain the sound output.
 * While the song plays, position comes from the stream's clock; otherwise it is cued_, which
 * pause() and seek() keep. The playback must be in the output to be heard, and playbackAdded_
 * tracks that.
 */
#include "SongSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "../model/DecimalText.h"
#include "../output/OutputError.h"
#include "../output/SoundOutput.h"
#include "../song/SongBackend.h"
#include "../song/TapSongTime.h"

namespace kavrel {

namespace {

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts rather than rounds, so 0.999 shows 99% and 100% appears only when the share reaches 1.
std::string percentText(double share) {
    return toText(std::clamp(static_cast<int>(share * 100), 0, 100)) + "%";
}

}  // namespace

SongSession::~SongSession() {
    dropDecoding();
    close();
}

// Cancelled, never waited for: a decoding stuck in a read (a file on a server gone away) ends
// on its own.
void SongSession::dropDecoding() {
    if (decoding_) {
        decoding_->cancel();
        decoding_.reset();
    }
}

void SongSession::useBackends(SongBackend& backend, SoundOutput& output) {
    backend_ = &backend;
    output_ = &output;
}

void SongSession::open(const std::string& path) {
    if (!backend_ || !output_) {
        dialogs_.showMessage("この環境では曲を開けません");
        return;
    }
    // Only the earlier decoding goes; the song already loaded stays until the new one has a
    // playback.
    dropDecoding();
    // The sound output's own loading runs beside the song's, not after its first chunk.
    output_->prepare();
    decoding_ = backend_->open(path, SongLimits{});
    openingName_ = fileNameOf(path);
    openingPath_ = path;
    // Polled at once, so a decoding that has already failed or delivered is dealt with before
    // open() returns.
    poll();
}

void SongSession::poll() {
    if (decoding_) {
        const SongDecoding::State state = decoding_->state();
        if (state == SongDecoding::State::Failed) {
            const std::string failure = decoding_->failure();
            decoding_.reset();
            playWhenLoaded_ = false;
            dialogs_.showMessage(failure);
        } else if (state == SongDecoding::State::Cancelled) {
            decoding_.reset();
            playWhenLoaded_ = false;
        } else {
            std::shared_ptr<Song> decoded = decoding_->song();
            // The song is handed over while still decoding. Comparing it with song_ takes it once,
            // not again at each poll.
            if (decoded && decoded != song_) {
                takeDecodedSong(std::move(decoded));
            }
            // takeDecodedSong drops the decoding when no playback can be made, so the pointer has
            // to be tested again.
            if (state == SongDecoding::State::Done && decoding_) {
                const std::string notice = decoding_->notice();
                decoding_.reset();
                if (!notice.empty()) {
                    dialogs_.showMessage(notice);
                }
                if (auto detection = backend_->onsetDetection()) {
                    onsets_ =
                        std::make_unique<BackgroundOnsets>(std::move(detection), song_, *threads_);
                }
            }
        }
    }
    if (onsets_ && onsets_->isFinished()) {
        curve_ = onsets_->curve();
        onsets_.reset();
    }
    if (playbackAdded_ && playing() && playback_->ended()) {
        pause();  // the end pauses it: the next play starts again
    }
    // A paused song gives up its place in the output after this delay; playing it joins again.
    if (pausedAt_ &&
        clock_->now() - *pausedAt_ >= std::chrono::milliseconds(kReleaseAfterPauseMs)) {
        leaveSoundOutput();
    }
    if (soundTriedAt_ &&
        clock_->now() - *soundTriedAt_ >= std::chrono::milliseconds(kSoundRetryMs)) {
        // Restarted before the attempt, so a failed one waits a full interval again. A successful
        // one ends the retries through resume(), which clears the time.
        soundTriedAt_ = clock_->now();
        if (playback_ && joinSoundOutput(true)) {
            resume();
        }
    }
}

// Returns whether the song was playing. The position must be taken by pause() before leaving the
// output, since afterwards there is no stream to read it from.
bool SongSession::streamFailed() {
    if (!playbackAdded_) {
        return false;
    }
    const bool wasPlaying = playing();
    if (wasPlaying) {
        pause();
        seek(cued_);  // what the server had but never played is played again
    }
    leaveSoundOutput();
    if (wasPlaying && !playingForPreview_) {  // a preview's song ends with the preview
        soundTriedAt_ = clock_->now();
    }
    return wasPlaying;
}

void SongSession::takeDecodedSong(std::shared_ptr<Song> decoded) {
    // Cleared before anything can fail, so a wish to play never carries over to a later song.
    const bool play = std::exchange(playWhenLoaded_, false);
    std::unique_ptr<SongPlayback> playback =
        backend_->play(decoded, output_->sampleRate(), SoundOutput::kMaxBlockFrames);
    // Tested before close(): when no playback can be made, the song loaded before stays usable.
    if (!playback) {
        dropDecoding();
        dialogs_.showMessage("曲を再生する部品を読み込めませんでした");
        return;
    }
    // Has to come before the assignments below, because it clears the same name, path and song.
    close();
    song_ = std::move(decoded);
    name_ = openingName_;
    path_ = openingPath_;
    playback_ = std::move(playback);
    // The playback may settle on another speed than asked, so its answer is kept.
    speedPercent_ = playback_->setSpeedPercent(speedPercent_);
    playback_->transport().setVolume(static_cast<float>(volumePercent_) / 100.0F);
    if (joinSoundOutput()) {
        if (play) {
            playback_->transport().setPlaying(true);
        } else {
            // A song loaded but not played counts as paused from now, so the release delay runs
            // for it too.
            pausedAt_ = clock_->now();
        }
    }
}

bool SongSession::joinSoundOutput(bool quiet) {
    if (playbackAdded_) {
        return true;
    }
    if (const auto failure = output_->add(*playback_)) {
        // The song stays loaded and shown; playing it tries the sound server again.
        if (!quiet) {
            dialogs_.showError(outputErrorMessage(*failure));
        }
        return false;
    }
    playbackAdded_ = true;
    return true;
}

// The playback must be out of the output before it is told so or destroyed. Clearing pausedAt_
// stops poll() from releasing it a second time.
void SongSession::leaveSoundOutput() {
    pausedAt_.reset();
    if (!playbackAdded_) {
        return;
    }
    output_->remove(*playback_);
    playbackAdded_ = false;
    playback_->leftStream();
}

void SongSession::pause() {
    // Read while still playing: once playing is off, position() returns the old cued_ and the
    // place reached would be lost.
    cued_ = position();
    playback_->transport().setPlaying(false);
    pausedAt_ = clock_->now();
}

// Speed, volume and a decoding under way are kept, as takeDecodedSong calls this between two
// songs.
void SongSession::close() {
    if (playback_) {
        leaveSoundOutput();
    }
    playback_.reset();
    onsets_.reset();
    curve_.reset();
    song_.reset();
    name_.clear();
    path_.clear();
    cued_ = 0;
    loopA_.reset();
    loopB_.reset();
    loopOn_ = false;
    playingForPreview_ = false;
    previewing_ = false;
    soundTriedAt_.reset();
}

std::string SongSession::progressText() const {
    if (decoding_) {
        return "曲を読み込み中… " + percentText(decoding_->progress());
    }
    if (onsets_) {
        return "発音を解析中… " + percentText(onsets_->progress());
    }
    return {};
}

void SongSession::playOrPause() {
    if (!playback_) {
        // F2 pressed while the first chunk is on its way (a song opened from the command line
        // is, when the window appears) plays the song as soon as it is in.
        if (decoding_) {
            // A second press takes the wish back.
            playWhenLoaded_ = !playWhenLoaded_;
        }
        return;
    }
    // The user has taken over, so the end of a preview must no longer pause the song.
    playingForPreview_ = false;
    if (playing()) {
        pause();
        return;
    }
    if (!joinSoundOutput()) {
        return;
    }
    if (playback_->ended()) {
        seek(loopOn_ && loopA_ ? *loopA_ : 0);
    }
    resume();
}

void SongSession::resume() {
    pausedAt_.reset();
    soundTriedAt_.reset();
    playback_->transport().setPlaying(true);
}

void SongSession::rewind() {
    seek(loopOn_ && loopA_ ? *loopA_ : 0);
}

void SongSession::seek(std::int64_t songFrame) {
    if (!playback_) {
        return;
    }
    // A negative total counts as 0, which keeps the clamp's bounds in order. Storing the frame
    // here lets position() answer while paused.
    cued_ = std::clamp<std::int64_t>(songFrame, 0, std::max<std::int64_t>(song_->totalFrames(), 0));
    playback_->seek(cued_);
}

void SongSession::markA() {
    if (playback_) {
        loopA_ = position();
        applyLoop();
    }
}

void SongSession::markB() {
    if (playback_) {
        loopB_ = position();
        applyLoop();
    }
}

void SongSession::toggleLoop() {
    if (!playback_) {
        return;
    }
    // The loop stays switched on even when a point is missing, and takes effect as soon as markA
    // or markB supplies it.
    loopOn_ = !loopOn_;
    applyLoop();
    if (loopOn_ && !(loopA_ && loopB_)) {
        dialogs_.showMessage("ループするには、AとBの位置を決めてください");
    }
}

void SongSession::loopBetween(std::int64_t a, std::int64_t b) {
    if (!playback_) {
        return;
    }
    loopA_ = a;
    loopB_ = b;
    loopOn_ = true;
    applyLoop();
    rewind();
}

// Puts the points in order first: with B at 200, marking A at 500 gives A 200 and B 500. A preview
// holds the loop off without touching loopOn_, so the user's choice survives it.
void SongSession::applyLoop() {
    if (loopA_ && loopB_ && *loopB_ < *loopA_) {
        std::swap(*loopA_, *loopB_);
    }
    if (loopA_ && loopB_) {
        playback_->transport().setLoop(*loopA_, *loopB_, loopOn_ && !previewing_);
    } else {
        playback_->transport().setLoopOn(false);
    }
}

int SongSession::setSpeedPercent(int percent) {
    speedPercent_ =
        playback_ ? playback_->setSpeedPercent(percent) : SongTransport::steppedSpeed(percent);
    return speedPercent_;
}

void SongSession::setVolumePercent(int percent) {
    volumePercent_ = std::clamp(percent, 0, 100);
    if (playback_) {
        playback_->transport().setVolume(static_cast<float>(volumePercent_) / 100.0F);
    }
}

bool SongSession::playing() const {
    return playback_ && playback_->transport().playing();
}

// Without a song this reports the fastest speed, while speedPercent_ still holds the one the next
// song will get.
int SongSession::speedPercent() const {
    return playback_ ? speedPercent_ : SongTransport::kFastestPercent;
}

const AudioStream* SongSession::playingStream() const {
    return playbackAdded_ ? output_->stream() : nullptr;
}

int SongSession::soundDelayMs() const {
    const AudioStream* stream = playingStream();
    // For example, 2,400 frames of latency at 48,000 Hz give 50 ms.
    return stream && stream->sampleRate() > 0
               ? static_cast<int>(
                     std::lround(stream->latencyFrames() * 1000.0 / stream->sampleRate()))
               : 0;
}

// Gives nothing once the stream has failed, so taps are not timed by a stopped clock. frameHeard
// still uses its last reading.
std::optional<AudioClockReading> SongSession::streamClock() const {
    const AudioStream* stream = playingStream();
    return stream && !stream->failure() ? stream->clock() : std::nullopt;
}

std::optional<double> SongSession::frameHeard() const {
    const AudioStream* stream = playingStream();
    const auto reading = stream ? stream->clock() : std::nullopt;
    if (!reading) {
        return std::nullopt;
    }
    // After a failure the time of the last reading stands in for now; otherwise the position would
    // run on past what was heard.
    const auto at = stream->failure() ? reading->heardAt : clock_->now();
    const auto heard = songFrameHeardAt(at, *reading, playback_->map());
    return heard ? std::optional<double>(heard->songFrame) : std::nullopt;
}

void SongSession::startMetronome(double quarterMs, double anchorMs) {
    if (playback_) {
        // At 44,100 Hz a quarter of 500 ms is 22,050 frames.
        const double framesPerMs = song_->sampleRate() / 1000.0;
        playback_->clicks().start(anchorMs * framesPerMs, quarterMs * framesPerMs);
    }
}

void SongSession::stopMetronome() {
    if (playback_) {
        playback_->clicks().stop();
    }
}

std::int64_t SongSession::position() const {
    if (!playback_) {
        return 0;
    }
    if (playing()) {
        if (const auto frame = frameHeard()) {
            // The clock's estimate can fall outside the song, so it is held within it.
            return std::clamp<std::int64_t>(std::llround(*frame), 0, song_->totalFrames());
        }
    }
    return cued_;
}

std::optional<SongTap> SongSession::tapTime(std::uint32_t serverMs) const {
    const std::optional<AudioClockReading> reading = streamClock();
    if (!playing() || !reading) {
        return std::nullopt;
    }
    const auto heard = songTimeOfTap(
        serverMs, clock_->now(), TapSongClock{*reading, &playback_->map(), song_->sampleRate()});
    // A tap before the song's start has no song time, and a negative value would not fit the
    // unsigned result.
    if (!heard || heard->ms < 0) {
        return std::nullopt;
    }
    return SongTap{static_cast<std::uint32_t>(std::llround(heard->ms)), heard->pass};
}

std::optional<SongTap> SongSession::heardNow() const {
    const std::optional<AudioClockReading> reading = streamClock();
    if (!playing() || !reading) {
        return std::nullopt;
    }
    const auto heard = songFrameHeardAt(clock_->now(), *reading, playback_->map());
    if (!heard || heard->songFrame < 0) {
        return std::nullopt;
    }
    // Frame 66,150 at 44,100 Hz is 1,500 ms.
    const double ms = heard->songFrame * 1000.0 / song_->sampleRate();
    return SongTap{static_cast<std::uint32_t>(std::llround(ms)), heard->pass};
}

std::optional<std::uint32_t> SongSession::loopEndMs() const {
    if (!loopOn_ || !loopB_ || !song_) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(
        std::llround(static_cast<double>(*loopB_) * 1000.0 / song_->sampleRate()));
}

bool SongSession::previewStarts(int row) {
    if (!playback_) {
        return false;
    }
    // Set before applyLoop(), which reads it to hold the loop off; the preview can then run past
    // B.
    previewing_ = true;
    applyLoop();
    // A row without a time leaves the song where it is.
    if (const auto ms = rowTime_ ? rowTime_(row) : std::nullopt) {
        seek(std::llround(*ms * song_->sampleRate() / 1000.0));
    }
    if (!playing() && joinSoundOutput()) {
        resume();
        // Set only when the preview itself started the song; one already playing goes on after
        // previewEnds().
        playingForPreview_ = true;
    }
    return playing();
}

void SongSession::previewEnds() {
    if (playingForPreview_ && playback_) {
        pause();
    }
    playingForPreview_ = false;
    // The flag must be down before applyLoop() for the user's loop to come back. Without a preview
    // under way the loop is left alone.
    if (std::exchange(previewing_, false) && playback_) {
        applyLoop();
    }
}

}  // namespace kavrel
