/*
 * Receives what the user does (keys, Ctrl taps, buttons, file choices) along with the timer ticks,
 * and turns it into changes of the shared workspace `ws_`. Handlers that undo can take back run
 * through guarded(), which records a step around them; the others run through caught(), which only
 * shows errors. Ctrl taps flow from keyDown() or keyUp() through ctrlTapped() to tap(), while
 * tick() polls the song and the pitch analysis. Slow file work goes through run(), and `fileTask_`
 * then holds back conflicting commands until it completes. create() comes first, since it loads
 * the settings and gives the undo history its starting state.
 */
#include "MainForm.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "../analysis/Analysis.h"
#include "../capture/SnapToSound.h"
#include "../capture/Tapping.h"
#include "../editing/AnalysisHint.h"
#include "../editing/BarRoll.h"
#include "../editing/BarRollKeys.h"
#include "../editing/ListCommands.h"
#include "../editing/ListKeys.h"
#include "../editing/TimeSignature.h"
#include "../editing/Transposition.h"
#include "../form/Metronome.h"
#include "../form/Modes.h"
#include "../form/Resets.h"
#include "../model/DecimalText.h"
#include "../model/VirtualKey.h"
#include "../output/AudioStream.h"
#include "../output/Audition.h"
#include "../output/KeySending.h"
#include "../output/MidiFileCommand.h"
#include "../output/OutputError.h"
#include "../output/Preview.h"
#include "../output/SoundFontChoice.h"
#include "../output/SoundOutput.h"
#include "../phrases/PhraseCommands.h"
#include "../phrases/SaveAndOpen.h"
#include "../pitch/SnapCurve.h"
#include "StepNames.h"

namespace kavrel {

namespace {

// Row 0 of the bar roll: each beat's number as two digits over the first two of its four
// columns. The beats per bar in column 0 follow the time signature.
void prepareBarRollHeader(BarRollCells& cells) {
    // Beat 1 fills columns 1 and 2 with "0" and "1", beat 11 fills 41 and 42 with "1" and "1", and
    // beat 40 ends at columns 157 and 158. The other two columns of each beat are left as they
    // are.
    for (int beat = 1; beat <= 40; ++beat) {
        const int column = 4 * (beat - 1) + 1;
        cells.header[column] = toText(beat / 10);
        cells.header[column + 1] = toText(beat % 10);
    }
}

}  // namespace

// `song_` is built from the clock inside `ws_`, so `ws_` has to be declared before it. The
// workspace then holds a pointer to `song_` and the callback holds `this`, so the form must stay
// at one address.
MainForm::MainForm(UserDialogs& dialogs)
    : ws_(dialogs), song_(dialogs, ws_.output.clock), pitches_(dialogs) {
    ws_.output.accompaniment = &song_;
    song_.useRowTimes([this](int row) { return rowSongTime(row); });
}

MainForm::~MainForm() {
    // Members are destroyed in reverse order, so `song_` goes before `ws_`. Clearing the pointer
    // here keeps the workspace's own teardown from reaching a destroyed song.
    ws_.output.accompaniment = nullptr;
}

// Runs a handler and shows a std::exception as an error dialog instead of letting it reach the
// event loop. After a failure the caller gets a value-initialised result: false for a bool, empty
// for an optional. Callers rely on this, so a handler's false or empty result must also be the
// right answer for "it failed".
template <typename Handler>
auto MainForm::caught(Handler&& handler) -> decltype(handler()) {
    using Result = decltype(handler());
    try {
        return handler();
    } catch (const std::exception& error) {
        ws_.dialogs.showError(error.what());
    }
    if constexpr (!std::is_void_v<Result>) {
        return Result{};
    }
}

// Takes the state before, runs the handler, drops the guesses it touched, then records the step,
// in that order. Each stage has its own caught(), so a failure in one still lets the next run. If
// the first snapshot fails, the handler runs all the same but leaves no undo step.
template <typename Handler>
auto MainForm::guarded(const char* step, Handler&& handler) -> decltype(handler()) {
    auto before = caught([&] { return std::optional<UndoState>(history_.stateNow(ws_)); });
    // A handler that failed half-way still made its step: undo takes back what it did.
    const auto recordStep = [&] {
        if (before) {
            caught([&] {
                // `joinStep_` is emptied as it is read, so a request to join an earlier step holds
                // for one record and cannot swallow the user's next action.
                history_.record(step, std::move(*before), ws_, std::exchange(joinStep_, {}));
                // The first step recorded while a take is open becomes that take's step. endTake()
                // later joins its own change to this serial, so one undo takes back both.
                if (take_ && !take_->step) {
                    take_->step = history_.lastStepSerial();
                }
            });
        }
    };
    // Whatever the action changed of a suggested pitch makes it the user's, in the same step.
    const auto forgetTouched = [&] { caught([&] { forgetTouchedGuesses(ws_); }); };
    // A void result cannot be kept in a variable, so the two cases are split; both go through the
    // same stages in the same order.
    if constexpr (std::is_void_v<decltype(handler())>) {
        caught(handler);
        forgetTouched();
        recordStep();
    } else {
        auto result = caught(handler);
        forgetTouched();
        recordStep();
        return result;
    }
}

template <typename Handler>
auto MainForm::guarded(Handler&& handler) -> decltype(handler()) {
    return guarded(kEditStep, std::forward<Handler>(handler));
}

std::optional<WindowPosition> MainForm::create(SettingsStore& settings) {
    settings_ = &settings;
    return caught([&]() -> std::optional<WindowPosition> {
        CheckedChoices checked;
        auto position = loadSettings(settings, ws_.work.settings, ws_.keySending, checked);
        ws_.view.audition = checked.audition;
        ws_.view.snapToOnsets = checked.snapToOnsets;
        ws_.view.lowestSuggestedNote = checked.lowestSuggestedNote;
        ws_.view.highestSuggestedNote = checked.highestSuggestedNote;
        ws_.view.rangeChosen = checked.rangeChosen;
        // The port may have no output, so the pointer is tested before the saved destination is
        // applied.
        if (MidiOutput* output = ws_.output.port.output()) {
            output->choose(loadOutputChoice(settings));
        }
        ws_.stepCounter = 0;
        ws_.changed = false;
        ws_.file = {};
        ws_.list = {};
        ws_.output.playing = false;
        ws_.view.currentPage = kTempoPage;
        ws_.view.previousPage = -1;
        ws_.keyTarget = {};
        ws_.phrase.minimumNote = NoteValue::Sixteenth;
        ws_.work.settings.minimumResolution = NoteValue::Sixteenth;
        ws_.view.mode = kTempoPage;
        ws_.view.page = kTempoPage;
        prepareBarRollHeader(ws_.view.barRoll);
        applyTimeSignature(ws_.work.settings, ws_.view.barRoll, TimeSignature::FourFour);
        // Keys work from the first moment: the melody list starts with the focus.
        ws_.view.focus = Focus::MelodyList;
        // Comes after all the assignments above, so the state just set up is the history's
        // starting point and undo cannot go behind it.
        history_.reset(ws_);
        return position;
    });
}

// Returns true when the window may close. Should anything here throw, caught() gives false and the
// window stays open, so unsaved work is not lost to an error.
bool MainForm::closeQuery() {
    return caught([&] {
        if (fileTask_) {
            jobs_->finishAll();  // a save ends writing its file before the window goes
        }
        // Read after finishAll(), because a save's completion runs in there and the flags have to
        // be those it leaves behind.
        if (!ws_.changed && !ws_.file.unsaved) {
            return true;
        }
        return ws_.dialogs.askYesNo(
            "終了しますか？\nフレーズが変更されているか、ファイルに未保存です",
            UserDialogs::Default::No);
    });
}

// Shutting down the output and saving the settings are guarded separately, so a failing device
// does not cost the user the settings.
void MainForm::destroy(SettingsStore& settings, WindowPosition position) {
    caught([&] { shutdownOutput(ws_); });
    caught([&] {
        // A range found in a song is that song's: the next start has the default again.
        CheckedChoices checked{ws_.view.audition, ws_.view.snapToOnsets};
        if (ws_.view.rangeChosen) {
            checked.lowestSuggestedNote = ws_.view.lowestSuggestedNote;
            checked.highestSuggestedNote = ws_.view.highestSuggestedNote;
            checked.rangeChosen = true;
        }
        saveSettings(settings, ws_.work.settings, ws_.keySending, checked, position);
    });
}

// Ctrl goes to `ctrlTap_`, which hands back a tick when a tap is due, either here or in keyUp().
// Other keys first bring the current take to an end and then run as an undoable step named after
// the key.
void MainForm::keyDown(int virtualKey, uint32_t tick) {
    if (virtualKey == kVkControl) {
        if (const auto repeated = caught([&] { return ctrlTap_.ctrlDown(tick); })) {
            ctrlTapped(*repeated);
        }
        return;
    }
    caught([&] {
        // Both calls come before guarded() takes its snapshot, so what they change does not become
        // part of the key's own step.
        followTake();
        endTake(false);  // the key may move the song or the melody
    });
    guarded(keyStepName(virtualKey), [&] {
        // The order of the tests matters. `ctrlTap_` has to hear of the key first, so that Ctrl
        // held with another key is not taken for a tap. The song keys come before the preview test
        // and so still work while the melody plays.
        if (ctrlTap_.otherKeyDown() || songKey(virtualKey) || previewRunning(ws_)) {
            return;  // a chord is the focused control's; the melody stays while it plays
        }
        // The pitches are copied before the key acts, so that auditionChangedPitch() can compare
        // and sound what changed. pitchKey() goes first, because the keys it takes must not reach
        // the list as well.
        const PitchColumn before = pitchColumn(ws_.melody);
        if (!pitchKey(virtualKey)) {
            listKeyDown(ws_, virtualKey);
        }
        auditionChangedPitch(ws_, before);
    });
}

void MainForm::keyUp(int virtualKey) {
    if (virtualKey != kVkControl) {
        return;
    }
    if (const auto tick = caught([&] { return ctrlTap_.ctrlUp(); })) {
        ctrlTapped(*tick);
    }
}

void MainForm::ctrlTapped(uint32_t tick) {
    // A take of a pass gone by ends in a step of its own, before the tap makes its.
    caught([&] {
        // The take stays open only if the tap falls in the same song and the same pass. A tap in
        // the song but in another pass ends it as passed over, which may extend it to the loop's
        // end; a tap outside the song just ends it.
        const std::optional<SongTap> inSong = song_.tapTime(tick);
        if (take_ && (!inSong || !(take_->pass == TapPass{song_.song(), inSong->pass}))) {
            endTake(inSong.has_value());
        }
    });
    guarded(kTapStep, [&] { tap(tick); });
}

void MainForm::keyboardLost() {
    // The release of a held Ctrl may go to another window. Without the reset, keyPress() could go
    // on seeing Ctrl as held and ignore characters.
    ctrlTap_.reset();
}

// Sends a tap one of two ways: to takeTap() when the song gives it a time and the mode is Melody,
// otherwise to ctrlTap() with the song's time or, failing that, the raw tick. The bookkeeping
// after that applies only to a tap that was recorded.
void MainForm::tap(uint32_t tick) {
    if (previewRunning(ws_)) {
        return;
    }
    const std::optional<SongTap> inSong = song_.tapTime(tick);
    const TapPass pass = inSong ? TapPass{song_.song(), inSong->pass} : TapPass{};
    // Once ctrlTap() has answered KeptCapture, further taps of the same pass are dropped here. A
    // tap of another pass clears the mark and is tried again.
    if (keptCapturePass_ == pass) {
        return;
    }
    keptCapturePass_.reset();
    if (inSong && ws_.view.mode == kMelodyPage) {
        takeTap(*inSong, pass);
        lastTapPass_ = pass;
        keptCapturePass_.reset();
        return;
    }
    const uint32_t time = inSong ? inSong->ms : tick;
    // True when the last recorded tap belonged to another pass and there are rows already. After a
    // tap in pass 1, the next one in pass 2 counts as after a jump; a first tap does not, as there
    // is no earlier pass to compare.
    const bool afterJump = lastTapPass_ && *lastTapPass_ != pass && !ws_.melody.empty();
    const TapTaken taken = ctrlTap(ws_, Tap{time, afterJump});
    if (taken == TapTaken::KeptCapture) {
        keptCapturePass_ = pass;
    }
    if (taken != TapTaken::Recorded) {
        return;
    }
    lastTapPass_ = pass;
    // Remembers where in the song a beat was tapped, so that toggleMetronome() can start from it
    // later, and lets the metronome follow the new beat now.
    if (inSong && ws_.melody.holdsTempoTaps()) {
        tappedBeat_ = SongCapture{song_.song(), time};
        metronomeFollowsTap(ws_, song_, time);
    }
    // A tap outside the song breaks the link between the melody and the song. The first row of a
    // new melody makes that link, and later rows leave it alone; tappedAgainstSong() tests against
    // it.
    if (!inSong) {
        songCapture_.reset();
    } else if (ws_.melody.size() == 1) {
        songCapture_ = SongCapture{song_.song(), time};
        ws_.guesses = {};  // a new melody: nothing of the last one's guesses holds
    }
}

// Here, beside the step that guarded() makes; the rest of the takes is in MainFormTakes.cpp.
void MainForm::endTake(bool passOver) {
    // Closes the current take, if there is one. `passOver` tells that playback went on past the
    // take's pass, as opposed to a key or command cutting it short.
    if (!take_) {
        return;
    }
    // A take cut short leaves its pass behind in `keyEndedTakePass_`; one that was passed over
    // clears it.
    keyEndedTakePass_ = passOver ? std::nullopt : std::optional<TapPass>(take_->pass);
    const std::optional<std::uint32_t> loopEnd = song_.loopEndMs();
    // The take runs on to the loop's end only if that lies after the last tap and the rows are
    // still the ones the take made. With the last tap at 7200 ms and the loop ending at 8000, it
    // is extended to 8000; if the user has edited the rows since, they are left alone.
    if (passOver && loopEnd && *loopEnd > take_->take.taps.back() &&
        ws_.melody.rows() == take_->made) {
        guarded(kTapStep, [&] {
            // Set inside the handler, so that the record which follows this very call picks it up
            // and merges the change into the take's own step.
            joinStep_ = take_->step;
            take_->take.ranToB = *loopEnd;
            applyTake();
        });
    }
    // Comes last, because the handler above and the recording after it still read `take_`.
    take_.reset();
}

// Tells whether the melody's times are times in the song now loaded. It needs a recorded start, at
// least one row, the same song object and a first row close to that start.
bool MainForm::tappedAgainstSong() const {
    // Undo and snapping may move the start row a little; another melody starts elsewhere.
    constexpr int64_t kSameStartMs = 200;
    if (!songCapture_ || ws_.melody.empty() || songCapture_->song != song_.song()) {
        return false;
    }
    // Widened to signed 64 bits, because an unsigned difference would wrap when the first row lies
    // before the recorded start. With a start of 12000, a first row at 11850 or 12200 still
    // matches, and one at 12201 does not.
    const auto start = static_cast<int64_t>(fieldUInt32(ws_.melody, 0, Field::Timing));
    return std::abs(start - static_cast<int64_t>(songCapture_->startMs)) <= kSameStartMs;
}

// Gives the time held in the row above, so row 1 answers with the timing of row 0. Row 0 and rows
// past the last have no answer, nor does a melody not tapped against this song.
std::optional<double> MainForm::rowSongTime(int row) const {
    if (!tappedAgainstSong() || row < 1 || row > ws_.melody.lastRow()) {
        return std::nullopt;
    }
    return static_cast<double>(fieldUInt32(ws_.melody, row - 1, Field::Timing));
}

// Has to run before analyseCommand(), so that the analysis works from the moved taps. Tempo taps
// are left as they were tapped.
void MainForm::snapTapsToSong() {
    if (!ws_.view.snapToOnsets || !tappedAgainstSong() || ws_.melody.holdsTempoTaps()) {
        return;
    }
    // Each note's own pitch's starts once the note model has heard the song, the mix's onsets
    // before.
    snapMelodyToOnsets(ws_.melody,
                       [&](const std::vector<double>& taps) { return snappedToSong(taps); });
}

std::vector<double> MainForm::snappedToSong(const std::vector<double>& taps) {
    MelodyOnsetOptions range;
    range.lowestNote = ws_.view.lowestSuggestedNote;
    range.highestNote = ws_.view.highestSuggestedNote;
    const auto snap =
        snapCurveOf(pitches_.activations(), song_.onsets(), taps, range, song_.song().get());
    // Without a curve the taps come back unchanged, so snapping then has no effect.
    return snap ? snap->snap(taps) : taps;
}

// Marks the melody as awaiting guesses and then tries at once. If the song's activations are not
// there yet, suggestFromSong() does nothing, and followSong() calls it again when they arrive.
void MainForm::guessPitchesAfterAnalysis() {
    const bool analysed = ws_.melody.size() >= 2 && !awaitsAnalysis(ws_.melody);
    if (analysed && tappedAgainstSong() && !ws_.melody.holdsTempoTaps()) {
        awaitPitchGuesses(ws_);
        suggestFromSong();
    }
}

void MainForm::suggestFromSong() {
    if (pitches_.activations() && tappedAgainstSong() && !ws_.melody.holdsTempoTaps()) {
        // Once a song, from the first melody analysed against it: the range then stays put
        // while the user corrects that melody or taps another line.
        if (rangeFoundIn_.lock() != song_.song()) {
            // `rangeFoundIn_` is a weak reference, so remembering the song does not keep it in
            // memory. An expired one locks to null and so counts as another song.
            rangeFoundIn_ = song_.song();
            suggestRange(ws_, *pitches_.activations());
        }
        // Filled in after suggestRange(), so that the suggestions use the range just found.
        PitchCandidateOptions options;
        options.lowestNote = ws_.view.lowestSuggestedNote;
        options.highestNote = ws_.view.highestSuggestedNote;
        suggestPitches(ws_, *pitches_.activations(), options);
    }
}

// Returns one mark for each row in either case. When the times do not belong to this song the
// marks are all None, so old guesses are not shown against the wrong sound.
std::vector<PitchMark> MainForm::pitchMarks() const {
    if (!tappedAgainstSong()) {
        return std::vector<PitchMark>(static_cast<std::size_t>(ws_.melody.size()), PitchMark::None);
    }
    return kavrel::pitchMarks(ws_);
}

// Returns true for F10 and F12 even when there is nothing to do, so that keyDown() does not pass
// them on to the list.
bool MainForm::pitchKey(int virtualKey) {
    if (virtualKey != kVkF10 && virtualKey != kVkF12) {
        return false;
    }
    if (ws_.view.page != kMelodyPage || ws_.view.focus != Focus::MelodyList || ws_.melody.empty() ||
        refusedBeforeAnalysis(ws_)) {
        return true;  // no note to suggest a pitch for
    }
    if (!tappedAgainstSong()) {
        ws_.dialogs.showMessage(
            "曲に合わせて入力したメロディーではないので、音高の候補がありません");
        return true;
    }
    if (virtualKey == kVkF12) {
        showNextCandidate(ws_);
        return true;
    }
    const int row = nextDoubtfulRow(ws_);
    if (row < 0) {
        ws_.dialogs.showMessage("確かでない音高の候補はありません");
        return true;
    }
    ws_.view.selectedRow = row;
    ws_.view.scrollToRow = row;
    constexpr int kRowsScrolled = 10;  // one note plays: the list never scrolls
    previewRows(ws_, row, row, kRowsScrolled);
    return true;
}

bool MainForm::songKey(int virtualKey) {
    switch (virtualKey) {
        case kVkF2:
            song_.playOrPause();
            return true;
        case kVkF3:
            song_.rewind();
            return true;
        case kVkF4:
            song_.markA();
            return true;
        case kVkF6:
            song_.markB();
            return true;
        case kVkF11:
            song_.toggleLoop();
            return true;
        // Escape is taken only if cancel() says so; otherwise it goes on to the handlers that
        // follow in keyDown().
        case kVkEscape:
            return pitches_.cancel();
        default:
            return false;
    }
}

// Offers a character to the bar roll first, then to the global commands and then to the melody
// list, stopping at the first that takes it. `outcome` lives outside the handler, so it can still
// be read after an exception. The result tells the caller whether the character was used up.
bool MainForm::keyPress(char16_t ch) {
    // The stages record whether they took the character before they work on it, so a
    // conversion error half-way leaves it consumed.
    KeyOutcome outcome = KeyOutcome::Pass;
    const PitchColumn before = pitchColumn(ws_.melody);
    guarded(characterStepName(ch, ws_.view.focus == Focus::BarRoll), [&] {
        const Focus focus = ws_.view.focus;
        // Text boxes get their letters untouched, and a character typed with Ctrl held is not a
        // command.
        if (isTextBox(focus) || ctrlTap_.ctrlHeld()) {
            return;
        }
        if (previewRunning(ws_)) {
            return;  // the melody stays as it is while it plays
        }
        const bool melodyPage = ws_.view.page == kMelodyPage;
        if (melodyPage && focus == Focus::BarRoll) {
            barRollKey(ws_, ch, outcome);
            if (outcome != KeyOutcome::Pass) {
                return;
            }
        }
        if (globalKey(ch)) {
            outcome = KeyOutcome::Consumed;
            return;
        }
        if (melodyPage && focus == Focus::MelodyList) {
            listKey(ws_, ch, outcome);
        }
    });
    caught([&] { auditionChangedPitch(ws_, before); });  // sound only: no undo step
    return outcome == KeyOutcome::Consumed;
}

// Returns true for a known command even if the user answers No or the command is refused, so the
// letter does not fall through to the list.
bool MainForm::globalKey(char16_t ch) {
    switch (ch) {
        case u'n':
            if (refusedWhileFileBusy(true)) {
                return true;
            }
            if (ws_.dialogs.askYesNo("新規に作業しますか？", UserDialogs::Default::Yes)) {
                newWork(ws_);
            }
            return true;
        case u'c':
            if (ws_.dialogs.askYesNo("クリアしますか？", UserDialogs::Default::Yes)) {
                newPhrase(ws_);
                ws_.view.focus = Focus::MelodyList;
            }
            return true;
        case u'p':
            cycleMode(ws_);
            return true;
        case u'-':
            song_.setSpeedPercent(song_.speedPercent() - SongTransport::kPercentStep);
            return true;
        case u'+':
        // On a US keyboard the equals sign is the plus key without Shift, so both raise the speed.
        case u'=':
            song_.setSpeedPercent(song_.speedPercent() + SongTransport::kPercentStep);
            return true;
        case u'm':
            if (ws_.view.page != kMelodyPage) {
                ws_.dialogs.showMessage("Melodyモードにしてください");
            } else {
                // After the last note value, or from none, the first.
                const int next = noteValueItem(ws_.phrase.minimumNote) + 1;
                ws_.phrase.minimumNote = noteValueAt(next).value_or(NoteValue::Sixteenth);
            }
            return true;
        default:
            return false;
    }
}

// Runs a global command without keyPress()'s tests of focus and Ctrl, so it works while a text box
// has the focus. It still does nothing during a preview.
void MainForm::commandKey(char16_t ch) {
    guarded(characterStepName(ch, false), [&] {
        if (!previewRunning(ws_)) {
            globalKey(ch);
        }
    });
}

void MainForm::toggleMetronome() {
    caught([&] {
        // A beat tapped in another song means nothing in this one, so it is passed on only if the
        // song is still the same.
        const bool beatInSong = tappedBeat_ && tappedBeat_->song == song_.song();
        kavrel::toggleMetronome(
            ws_, song_, beatInSong ? std::optional<double>(tappedBeat_->startMs) : std::nullopt);
    });
}

void MainForm::storeLoopMarker() {
    // `settings_` is the pointer kept by create(), so the store has to outlive the form's use of
    // the loop markers.
    caught([&] { loops_.store(ws_, song_, settings_); });
}

void MainForm::chooseLoopMarker(int number) {
    caught([&] { loops_.choose(ws_, song_, settings_, number); });
}

void MainForm::renameLoopMarker(int number, const std::string& name) {
    caught([&] { loops_.rename(song_, settings_, number, name); });
}

void MainForm::choosePage(int page) {
    guarded("ページ切り替え", [&] {
        if (previewRunning(ws_)) {
            ws_.view.page = ws_.view.currentPage;  // leaving Tempo would empty the list
            return;
        }
        kavrel::choosePage(ws_, page);
    });
}

void MainForm::chooseMode(int item) {
    guarded("モード切り替え", [&] {
        if (!previewRunning(ws_)) {
            kavrel::chooseMode(ws_, item);
        }
    });
}

void MainForm::idle() {
    caught([&] { idleRefresh(ws_); });
}

void MainForm::chooseTimeSignature(int item) {
    guarded("拍子", [&] {
        applyTimeSignature(ws_.work.settings, ws_.view.barRoll, timeSignatureAt(item));
    });
}

// Snapping, analysis and guessing share one step, so a single undo takes back all three.
void MainForm::analyse() {
    guarded("解析", [&] {
        if (!refuseWhilePreviewing(ws_)) {
            snapTapsToSong();
            analyseCommand(ws_, UnitRule::Shortest);
            guessPitchesAfterAnalysis();
        }
    });
}

void MainForm::analyseByTempo() {
    guarded("テンポで解析", [&] {
        if (!refuseWhilePreviewing(ws_)) {
            snapTapsToSong();
            analyseCommand(ws_, UnitRule::Tempo);
            guessPitchesAfterAnalysis();
        }
    });
}

void MainForm::chooseMinimumNote(int item) {
    guarded("最小音符", [&] {
        ws_.phrase.minimumNote = noteValueAt(item);
        ws_.view.focus = Focus::MelodyList;
    });
}

void MainForm::redrawBarRoll() {
    guarded("再描画", [&] {
        // With fewer than two rows the bar roll is not rebuilt and the focus stays where it was.
        if (ws_.melody.size() >= 2) {
            rebuildBarRoll(ws_.melody, ws_.phrase, ws_.view.barRoll, ws_.dialogs);
            ws_.view.focus = Focus::BarRoll;
        }
    });
}

void MainForm::chooseAccidentals(int item) {
    guarded("半音表記", [&] {
        if (refuseWhilePreviewing(ws_)) {
            return;  // renaming would rewrite the rows that play
        }
        ws_.phrase.accidentals = item;
        accidentalsChanged(ws_);
    });
}

void MainForm::transpose(int delta) {
    guarded("移調", [&] {
        if (!refuseWhilePreviewing(ws_)) {
            transposeList(ws_, delta);
        }
    });
}

void MainForm::showVersion() {
    guarded([&] { ws_.dialogs.showMessage(versionMessage()); });
}

void MainForm::previewToEnd(int pageLength) {
    guarded([&] {
        endTake(false);  // the preview moves the song
        previewCommand(ws_, PreviewRange::ToEnd, pageLength);
    });
}

void MainForm::previewToMark(int pageLength) {
    guarded([&] {
        endTake(false);
        previewCommand(ws_, PreviewRange::ToMark, pageLength);
    });
}

void MainForm::stopPreview() {
    guarded([&] { stopPreviewCommand(ws_); });
}

void MainForm::playTestNote() {
    guarded([&] { testNoteCommand(ws_); });
}

// The choice is saved first and under its own guard, so a failed save still lets the output
// switch. Choosing the destination already in use is saved but does not switch the output again.
void MainForm::chooseOutput(SettingsStore& settings, const std::string& destination) {
    caught([&] { saveOutputChoice(settings, destination); });
    MidiOutput* output = ws_.output.port.output();
    if (output && destination != output->chosen()) {
        output->choose(destination);
        outputChosen();
    }
}

void MainForm::chooseSoundFont(SettingsStore& settings, const std::string& path) {
    caught([&] { saveSoundFontChoice(settings, path); });
    MidiOutput* output = ws_.output.port.output();
    if (output && path != output->soundFont()) {
        guarded([&] {
            soundFontChosen(ws_, path);
            ws_.view.status.notice = "音色: " + soundFontTitle(path) + "（次の音から）";
        });
    }
}

void MainForm::outputChosen() {
    guarded([&] { kavrel::outputChosen(ws_); });
}

void MainForm::outputProgress() {
    // Runs at every note the player starts or ends; it changes nothing undo keeps.
    caught([&] { showOutputProgress(ws_); });
}

void MainForm::saveMidiFile() {
    guarded([&] {
        // With the option on and a melody tapped against the song, the first row's time is passed
        // along, for instance 12000 ms. Otherwise the command gets no start time.
        const bool fromSongStart = ws_.keySending.midiFromSongStart && tappedAgainstSong();
        saveMidiFileCommand(ws_, fromSongStart ? rowSongTime(1) : std::nullopt);
    });
}

void MainForm::findSequencer(WindowServices& windows) {
    guarded([&] { findSequencerWindow(ws_, windows); });
}

void MainForm::sendKeys(WindowServices& windows, OwnWindow& own) {
    guarded([&] { sendMelodyKeys(ws_, windows, own); });
}

void MainForm::storePhraseAsNew() {
    guarded("フレーズ保存", [&] {
        if (!refusedWhileFileBusy(true)) {
            kavrel::storePhraseAsNew(ws_);
        }
    });
}

void MainForm::storePhraseOverSelected() {
    guarded("フレーズ保存", [&] {
        if (!refusedWhileFileBusy(true)) {
            kavrel::storePhraseOverSelected(ws_);
        }
    });
}

void MainForm::recallPhrase() {
    guarded("フレーズ呼び出し", [&] {
        if (!refuseWhilePreviewing(ws_)) {
            kavrel::recallPhrase(ws_);
        }
    });
}

void MainForm::phraseUp() {
    guarded("フレーズの移動", [&] {
        if (!refusedWhileFileBusy(true)) {
            movePhraseUp(ws_);
        }
    });
}

void MainForm::phraseDown() {
    guarded("フレーズの移動", [&] {
        if (!refusedWhileFileBusy(true)) {
            movePhraseDown(ws_);
        }
    });
}

void MainForm::deleteLastPhrase() {
    guarded("フレーズの削除", [&] {
        if (!refusedWhileFileBusy(true)) {
            kavrel::deleteLastPhrase(ws_);
        }
    });
}

void MainForm::saveFile() {
    guarded([&] {
        if (!refusedWhileFileBusy(false)) {
            saveFileCommand(ws_, *this);
        }
    });
}

void MainForm::openDropped(const std::string& firstPath) {
    guarded(kOpenStep, [&] {
        if (!refusedWhileFileBusy(false)) {
            openDroppedItem(ws_, firstPath, *this);
        }
    });
}

// `changesWork` tells an edit of the phrases from a command that reads or writes a file. While
// saving, edits are let through but a second file command is refused. While opening, both are
// refused, since the opened file is about to replace the work.
bool MainForm::refusedWhileFileBusy(bool changesWork) {
    if (!fileTask_ || (changesWork && *fileTask_ == FileTask::Save)) {
        return false;
    }
    ws_.dialogs.showMessage(
        *fileTask_ == FileTask::Save
            ? "ファイルを保存中です。保存が終わってから、もう一度操作してください"
            : "ファイルを読み込み中です。読み込みが終わってから、"
              "もう一度操作してください");
    return true;
}

// Starts a file job and keeps the busy state and the caption in step with it. `work` may run on
// another thread, so it must not touch the workspace; `then` runs back on the window's side and
// only after success.
void MainForm::run(FileTask task, std::function<void(const FractionDone&)> work,
                   std::function<void()> then) {
    const std::string caption = task == FileTask::Save ? "保存中…" : "読み込み中…";
    // Set before the job starts, because an inline runner completes inside start() and clears it
    // there. Set afterwards, it would stay on and block file commands.
    fileTask_ = task;
    ws_.view.fileProgress = caption;
    BackgroundJob job;
    job.work = [work = std::move(work)](const JobProgress& progress) {
        // Whole percents only: the window hears of each at most once.
        int told = -1;
        const auto tell = [&](double share) {
            // A share of 0.427 gives 42, and anything over 1 gives 100. As `told` starts at -1,
            // the first 0 is reported too.
            const int percent = std::clamp(static_cast<int>(share * 100), 0, 100);
            if (percent != told) {
                told = percent;
                progress(percent);
            }
        };
        work(tell);
    };
    job.progress = [this, caption](int percent) {
        // Ignored once the task is over, so the caption cannot reappear after the completion has
        // cleared it.
        if (fileTask_) {
            ws_.view.fileProgress = caption + " " + toText(percent) + "%";
        }
    };
    job.done = [this, task, then = std::move(then)](std::exception_ptr failure) {
        const auto finish = [&] {
            // The busy state is cleared before the failure is rethrown, so a failed job does not
            // leave file commands blocked. It also lets `then` start another job.
            fileTask_.reset();
            ws_.view.fileProgress.clear();
            if (failure) {
                // Rethrown on the window's side, so that the surrounding guard shows the error;
                // `then` is skipped.
                std::rethrow_exception(failure);
            }
            then();
        };
        // Run at once inside the command's own handler, the command makes the step and shows
        // an error; from the event loop later, the completion is a user action of its own.
        if (startingJob_) {
            finish();
        } else {
            guarded(task == FileTask::Save ? kEditStep : kOpenStep, finish);
        }
    };
    // A runner that runs the job at once (the inline one) completes it within start.
    struct Starting {
        bool& flag;
        bool before;
        // Puts the old value back even if start() throws. It restores what was there rather than
        // false, so a job started from inside another start keeps the outer flag set.
        ~Starting() { flag = before; }
    } starting{startingJob_, std::exchange(startingJob_, true)};
    jobs_->start(std::move(job));
}

void MainForm::setLeadInRest(int box, bool checked) {
    guarded("音符前休符",
            [&] { ws_.phrase.leadInBoxes.at(static_cast<std::size_t>(box)) = checked; });
}

// The take belongs to the song being replaced, so it ends before the new one opens.
void MainForm::openSong(const std::string& path) {
    caught([&] {
        endTake(false);
        song_.open(path);
    });
    // A song decoded at once is heard at once: no tick may come before the pitches start.
    followSong(false);
}

// Asks about unsaved phrases only when the chosen file would replace them; opening a song does
// not. The questions are asked outside any undo step, which begins in openPath() once the answer
// is known.
void MainForm::openFile() {
    const std::optional<std::string> path = caught([&]() -> std::optional<std::string> {
        std::optional<std::string> chosen =
            ws_.dialogs.chooseFileToOpen(ws_.work.settings.filePath);
        if (chosen && holdsWork(*chosen) && ws_.file.unsaved &&
            !ws_.dialogs.askYesNo("ファイルに保存していないフレーズがあります\n"
                                  "開くとそれらは失われます。開きますか？",
                                  UserDialogs::Default::No)) {
            return std::nullopt;
        }
        return chosen;
    });
    if (path) {
        openPath(*path);
    }
}

// Sends a phrase file to the undoable open and anything else to openSong(), which makes no step.
// It does not ask about unsaved phrases, so a caller that needs the question has to ask first, as
// openFile() does.
void MainForm::openPath(const std::string& path) {
    const bool work = caught([&] { return holdsWork(path); });
    if (!work) {
        openSong(path);
        return;
    }
    guarded(kOpenStep, [&] {
        if (!refusedWhileFileBusy(false)) {
            openPhraseFile(ws_, path, *this);
        }
    });
}

// One reason is enough to keep the timer going. Anything new that relies on tick() to make
// progress has to be added here, or it may stall while the song is silent.
bool MainForm::wantsTicks() const {
    return songBusy() || song_.playing() || song_.holdsIdleOutput() || song_.awaitsSound() ||
           playsInSoundOutput(ws_.output);
}

// The stages are guarded one by one, so an error in one does not keep the others from running on
// this tick.
void MainForm::tick() {
    caught([&] { followTake(); });
    caught([&] { followSoundOutput(); });
    followSong(true);
    caught([&] { releaseQuietSoundOutput(ws_); });
}

void MainForm::followSoundOutput() {
    const SoundOutput* output = ws_.output.soundOutput;
    const AudioStream* stream = output ? output->stream() : nullptr;
    const std::optional<OutputError> failure = stream ? stream->failure() : std::nullopt;
    if (!failure) {
        return;
    }
    // Both leave the failed stream, so that whichever plays next starts a new one.
    const bool songStopped = song_.streamFailed();
    // Called on its own line rather than inside the condition, so that it runs even when the song
    // has already reported a stop.
    const bool notesStopped = portLostSoundOutput(ws_);
    // One failed stream gives one message, even if both the song and the notes were using it; if
    // neither was, nothing is shown.
    if (songStopped || notesStopped) {
        ws_.dialogs.showError(outputErrorMessage(*failure));
    }
}

// `poll` is true on a timer tick and false right after a song is opened. In both cases it checks
// the pitch analysis and rewrites the progress line.
void MainForm::followSong(bool poll) {
    const bool heard = caught([&] {
        if (poll) {
            song_.poll();
        }
        return pitches_.poll(song_.song());
    });
    if (heard) {
        // Its own step: the user may have done other things since the analysis.
        guarded("音高の候補", [&] { suggestFromSong(); });
    }
    caught([&] {
        // The two texts are joined by two spaces when both are present; either alone stands
        // without them.
        std::string progress = song_.progressText();
        const std::string pitches = pitches_.progressText();
        if (!pitches.empty()) {
            progress += (progress.empty() ? "" : "  ") + pitches;
        }
        ws_.view.songProgress = progress;
    });
}

void MainForm::playOrPauseSong() {
    caught([&] {
        endTake(false);
        song_.playOrPause();
    });
}

void MainForm::rewindSong() {
    caught([&] {
        endTake(false);
        song_.rewind();
    });
}

void MainForm::markSongA() {
    caught([&] { song_.markA(); });
}

void MainForm::markSongB() {
    caught([&] { song_.markB(); });
}

void MainForm::toggleSongLoop() {
    caught([&] { song_.toggleLoop(); });
}

// The position is a frame of the song, not milliseconds like the tap times.
void MainForm::seekSong(std::int64_t songFrame) {
    caught([&] {
        endTake(false);
        song_.seek(songFrame);
    });
}

void MainForm::setSongSpeed(int percent) {
    caught([&] {
        // The speed stays fixed while the melody is previewed; the request is refused rather than
        // kept for later.
        if (!refuseWhilePreviewing(ws_)) {
            song_.setSpeedPercent(percent);
        }
    });
}

void MainForm::setSongVolume(int percent) {
    caught([&] { song_.setVolumePercent(percent); });
}

void MainForm::setNoteVolume(int percent) {
    caught([&] { ws_.output.noteVolumePercent = std::clamp(percent, 0, 100); });
}

void MainForm::setSnapToOnsets(bool on) {
    caught([&] { ws_.view.snapToOnsets = on; });
}

// Marks the range as the user's own, which is what makes destroy() save it. From 48 to 72, setting
// the lowest note to 80 gives 80 to 80.
void MainForm::setLowestSuggestedNote(int note) {
    ws_.view.rangeChosen = true;
    ws_.view.rangeFromSong = false;
    ws_.view.lowestSuggestedNote = std::clamp(note, 0, 127);
    // The other end gives way, so that the range is never empty.
    ws_.view.highestSuggestedNote =
        std::max(ws_.view.highestSuggestedNote, ws_.view.lowestSuggestedNote);
}

// Mirrors setLowestSuggestedNote(): from 60 to 72, setting the highest note to 50 gives 50 to 50.
void MainForm::setHighestSuggestedNote(int note) {
    ws_.view.rangeChosen = true;
    ws_.view.rangeFromSong = false;
    ws_.view.highestSuggestedNote = std::clamp(note, 0, 127);
    ws_.view.lowestSuggestedNote =
        std::min(ws_.view.lowestSuggestedNote, ws_.view.highestSuggestedNote);
}

// Uses caught() and not guarded(), because undo must not be recorded as a new step itself. It is
// refused while a file is being opened but allowed during a save, like other edits of the work.
void MainForm::undo() {
    caught([&] {
        if (!refuseWhilePreviewing(ws_) && !refusedWhileFileBusy(true)) {
            history_.undo(ws_);
        }
    });
}

void MainForm::redo() {
    caught([&] {
        // The same two refusals as in undo(), so the history moves in both directions under the
        // same conditions.
        if (!refuseWhilePreviewing(ws_) && !refusedWhileFileBusy(true)) {
            history_.redo(ws_);
        }
    });
}

}  // namespace kavrel
