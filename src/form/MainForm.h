#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "../capture/CtrlTap.h"
#include "../capture/Take.h"
#include "../editing/PunchIn.h"
#include "../editing/UndoHistory.h"
#include "../model/Settings.h"
#include "../phrases/SaveAndOpen.h"
#include "JobRunner.h"
#include "PitchSuggestions.h"
#include "SongLoops.h"
#include "SongPitches.h"
#include "SongSession.h"
#include "Workspace.h"

namespace kavrel {

class OwnWindow;
class WindowServices;

// The main window's behaviour without the window: one method per event the window passes
// on. Every method catches a failed conversion (or any other error) at its boundary and shows
// it in the error box, so nothing ever escapes into the toolkit. What a user's action changes
// of the melody, its marks, the per-phrase settings or the phrase book becomes one undo step.
class MainForm : private FileJobs {
  public:
    explicit MainForm(UserDialogs& dialogs);
    ~MainForm() override;
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // Where saving and opening run their slow part; until this is called, at once (the
    // window gives a runner of its own threads). The runner outlives the form's use of it.
    void useJobRunner(JobRunner& runner) { jobs_ = &runner; }
    // True while a save or an open runs in the background.
    bool fileTaskRunning() const { return fileTask_.has_value(); }

    // Where songs are decoded and played, and the sound output they share with the built-in
    // synthesizer; until this is called no song can be opened.
    void useSongBackends(SongBackend& backend, SoundOutput& output) {
        song_.useBackends(backend, output);
        ws_.output.soundOutput = &output;
    }
    const SongSession& song() const { return song_; }
    // Where the note model comes from, which hears the pitches of every song decoded; until
    // this is called no pitch is suggested.
    void usePitchBackend(PitchBackend& backend) { pitches_.useBackend(backend); }
    // Where the song's onsets and pitches are found: threads of their own until this is called
    // (a test gives threads it runs by hand). They outlive the form.
    void useWorkThreads(WorkThreads& threads) {
        song_.useThreads(threads);
        pitches_.useThreads(threads);
    }
    // True while the song decodes, or its onsets or pitches are being found.
    bool songBusy() const { return song_.busy() || pitches_.busy(); }
    // The window calls tick on a timer while this holds: the song is busy or plays (its stream
    // is watched), holds the sound output without playing (until it has been quiet long enough
    // to give it back) or waits for a sound server to come back, or the notes' port plays
    // through the sound output.
    bool wantsTicks() const;
    // How each row's pitch shows: suggested from the song, doubtful, or the user's.
    std::vector<PitchMark> pitchMarks() const;

    Workspace& workspace() { return ws_; }
    const Workspace& workspace() const { return ws_; }
    Presentation& view() { return ws_.view; }

    // Window creation: reads the settings (the stored output choice goes to the port's
    // output, when it has one) and prepares the grid and the shared state.
    // Returns the stored window position, or nothing when the window is to be centred.
    std::optional<WindowPosition> create(SettingsStore& settings);
    // The user asked to close: true when the window may close. A save or an open in progress
    // is waited for first, so the file is written whole.
    bool closeQuery();
    // Window destruction: silences the MIDI output at once and writes the settings.
    void destroy(SettingsStore& settings, WindowPosition position);

    // A key other than a modifier went down (virtual-key code, kVkOther for keys the
    // handlers do not name) at tick count `tick`. Ctrl starts a tap that counts when Ctrl
    // goes up; a key pressed while Ctrl is down makes a chord, withdraws that tap and is left
    // to the focused control. Never consumes the key.
    void keyDown(int virtualKey, uint32_t tick);
    // A key came up: Ctrl's held-back tap counts now, at its press time.
    void keyUp(int virtualKey);
    // The window lost the keyboard: a Ctrl press in progress is no tap.
    void keyboardLost();
    // A character was typed; true when a handler consumed it and no control may see it.
    // keyDown and keyPress sound the note whose pitch the key changed ("音で確認").
    bool keyPress(char16_t ch);

    // A menu item that stands for one of the window's letter keys (n, c, p, m, -, +): does what
    // the key does, whichever control has the focus.
    void commandKey(char16_t ch);

    void choosePage(int page);
    void chooseMode(int item);
    void idle();
    // The time signature radio group: moves the bar lines (beats per bar in the header).
    void chooseTimeSignature(int item);
    // "解析" in the melody list's menu (the hidden button "解析").
    void analyse();
    // "テンポで解析" in the same menu: the sixteenth is a quarter of the tapped quarter note.
    void analyseByTempo();
    // An item of the minimum note box was chosen: only the focus moves to the list.
    void chooseMinimumNote(int item);
    // "再描画": redraws the bar roll and gives it the focus, when there is a note row.
    void redrawBarRoll();
    // The "半音表記" radio group: renames every note with the chosen accidentals.
    void chooseAccidentals(int item);
    // "半音上げる" (+1) and "半音下げる" (-1) of the transposition menu.
    void transpose(int delta);
    void showVersion();
    // "ハンドル取得" and "SendKey": the outside sequencer's window.
    void findSequencer(WindowServices& windows);
    void sendKeys(WindowServices& windows, OwnWindow& own);
    // "MIDI保存": the melody as a Standard MIDI File in the file-path folder.
    void saveMidiFile();

    // The phrase book: "新規(&N)" and "上書(&O)" of the store menu, "フレーズ呼び出し", "↑",
    // "↓" and "最後を削除".
    void storePhraseAsNew();
    void storePhraseOverSelected();
    void recallPhrase();
    void phraseUp();
    void phraseDown();
    void deleteLastPhrase();
    // "ファイル保存": writes the phrase file. While a save runs, the work may change (the file
    // holds the work as it was when the save began); another save or an open is refused.
    void saveFile();
    // Items were dropped on the window; `firstPath` is the first of them. While the file is
    // read, what would change the phrase book or start another save or open is refused.
    void openDropped(const std::string& firstPath);
    // The melody list's menu and the test button; `pageLength` is the rows the list scrolls by.
    void previewToEnd(int pageLength);
    void previewToMark(int pageLength);
    void stopPreview();
    void playTestNote();
    // The user chose a MIDI output beside "midi test": kept in the settings at once, and a
    // choice that differs from the output's reaches it through outputChosen.
    void chooseOutput(SettingsStore& settings, const std::string& destination);
    // Another MIDI output was chosen beside "midi test".
    void outputChosen();
    // A window shortcut with Ctrl (Ctrl+M, Ctrl+0 …) took a key the form never saw: the Ctrl
    // held for it is a chord, no tap.
    void shortcutTaken() { ctrlTap_.otherKeyDown(); }
    // Ctrl+M and the metronome button.
    void toggleMetronome();
    // The loops kept for the song loaded (Ctrl+0 keeps A–B, Ctrl+1 to Ctrl+9 choose one);
    // choosing one loops it from A, an empty name removes it.
    const LoopMarkers& loopMarkers() { return loops_.of(song_, settings_); }
    void storeLoopMarker();
    void chooseLoopMarker(int number);
    void renameLoopMarker(int number, const std::string& name);
    // The user chose the built-in synthesizer's soundfont ("音色"): kept in the settings, and
    // loaded at the next note.
    void chooseSoundFont(SettingsStore& settings, const std::string& path);
    // The port's opener or the player of the preview, the test note or an audition has news
    // for the window.
    void outputProgress();
    // A box of "音符前休符" (0 half … 3 sixteenth) was ticked or cleared.
    void setLeadInRest(int box, bool checked);

    // The song: "曲を開く…" or a dropped audio file opens one.
    void openSong(const std::string& path);
    // "ファイルを開く…": a work or a song chosen in the file dialog, opened as openPath does.
    // Opening a work over phrases not yet saved to a file asks first.
    void openFile();
    // `kavrel FILE` and the dialog's choice: a work opens as a dropped phrase file does, anything
    // else as a song; which it is, the file's content tells (holdsWork).
    void openPath(const std::string& path);
    // What moves by itself while wantsTicks() holds.
    void tick();
    // "再生/一時停止", "頭出し", "A", "B", "ループ", a click on the song strip.
    void playOrPauseSong();
    void rewindSong();
    void markSongA();
    void markSongB();
    void toggleSongLoop();
    void seekSong(std::int64_t songFrame);
    // The speed box (50–100 %), the song's and the notes' volumes (0–100 %).
    void setSongSpeed(int percent);
    void setSongVolume(int percent);
    void setNoteVolume(int percent);
    // "発音に合わせる".
    void setSnapToOnsets(bool on);
    // "音域": the range of the pitches suggested from the song, from the next suggestion on.
    void setLowestSuggestedNote(int note);
    void setHighestSuggestedNote(int note);

    // Ctrl+Z and "元に戻す" take back the last step; Ctrl+Y, Ctrl+Shift+Z and "やり直す" do it
    // again. Refused while a preview plays the melody.
    void undo();
    void redo();
    // The names of the steps undo and redo would take, empty when there is none.
    std::string undoStepName() const { return history_.undoName(); }
    std::string redoStepName() const { return history_.redoName(); }

  private:
    // The boundary of every handler: an error is shown, never thrown on.
    template <typename Handler>
    auto caught(Handler&& handler) -> decltype(handler());
    // A user's action: caught, and what it changed that undo takes back is one step named
    // `step` (a handler without a name of its own makes a step named "編集").
    template <typename Handler>
    auto guarded(const char* step, Handler&& handler) -> decltype(handler());
    template <typename Handler>
    auto guarded(Handler&& handler) -> decltype(handler());

    bool globalKey(char16_t ch);
    bool songKey(int virtualKey);
    void tap(uint32_t tick);
    // Ctrl made a tap: its own undo step.
    void ctrlTapped(uint32_t tick);
    // The song time a preview's note of `row` starts at: the tap before it, when the melody
    // was tapped against the song loaded now.
    std::optional<double> rowSongTime(int row) const;
    bool tappedAgainstSong() const;
    // Moves song-timed taps to the song's onsets, when the user wants it and they are known.
    void snapTapsToSong();
    // After an analysis of a melody tapped against the song: its open pitches wait for the
    // song's, and get them now when they are known.
    void guessPitchesAfterAnalysis();
    // The song's candidates on the rows whose pitch is open or suggested.
    void suggestFromSong();
    // The sound output's stream failed under the song or the notes: both stop and say so.
    void followSoundOutput();
    // Takes in what the song's decoding (when `poll`), onsets and pitches did, and shows their
    // progress.
    void followSong(bool poll);
    // F12 (next candidate) and F10 (next doubtful note, sounded with the song).
    bool pitchKey(int virtualKey);

    // Starts a file command's slow part on the job runner, its progress in the status bar.
    void run(FileTask task, std::function<void(const FractionDone&)> work,
             std::function<void()> then) override;
    // Shows why an action must wait for the save or open in progress and returns true; false
    // when it may go on. An action that changes the work may go on during a save only.
    bool refusedWhileFileBusy(bool changesWork);

    Workspace ws_;
    SongSession song_;
    SongPitches pitches_;
    // The melody's start row as tapped against the song, while every tap since was.
    struct SongCapture {
        std::shared_ptr<const Song> song;
        uint32_t startMs = 0;
    };
    std::optional<SongCapture> songCapture_;
    // The last tempo tap heard in a song: the beat the metronome keeps to.
    std::optional<SongCapture> tappedBeat_;
    SongLoops loops_;
    SettingsStore* settings_ = nullptr;  // the window's, from create() on: the loops live there
    // The song whose tapped line the range was last looked for in (held weakly, as below).
    std::weak_ptr<const Song> rangeFoundIn_;
    // Which clock stamped a tap: the key's own (no song), or one pass of a song heard.
    // The song is held weakly: a song opened after another may take its memory, never its
    // identity.
    struct TapPass {
        std::weak_ptr<const Song> song;
        uint32_t pass = 0;
        bool operator==(const TapPass& other) const {
            return pass == other.pass && !song.owner_before(other.song) &&
                   !other.song.owner_before(song);
        }
    };
    std::optional<TapPass> lastTapPass_;
    // The pass whose first tap the user declined to start a new capture with: the rest of its
    // taps go nowhere rather than asking again at every one.
    std::optional<TapPass> keptCapturePass_;
    // Melody taps heard while the song plays: those of one pass are a take, punched into the
    // melody as it was before the take's first tap, all of them one undo step.
    struct OpenTake {
        TapPass pass;
        Take take;
        MarkedMelody before;          // empty when the take starts a melody of its own
        std::uint32_t sameTapMs = 0;  // how near a tap of `before` is one with an end
        uint32_t stepsBefore = 0;
        std::vector<MelodyRow> made;  // the melody as the take left it
        std::optional<std::uint64_t> step;
    };
    std::optional<OpenTake> take_;
    std::optional<TapPass> keyEndedTakePass_;  // the pass of the last take, when a key ended it
    std::optional<std::uint64_t> joinStep_;    // the undo step the action under way goes into
    void takeTap(const SongTap& heard, const TapPass& pass);
    void applyTake();
    // The take is over; when `passOver` and the loop took its pass back to A, its last note
    // ends at B.
    void endTake(bool passOver);
    // Ends the take whose pass the song has left, or that the song no longer plays.
    void followTake();
    std::vector<double> snappedToSong(const std::vector<double>& taps);
    CtrlTap ctrlTap_;
    UndoHistory history_;
    InlineJobRunner inlineJobs_;
    JobRunner* jobs_ = &inlineJobs_;
    std::optional<FileTask> fileTask_;  // the save or open in progress
    bool startingJob_ = false;          // within jobs_->start: a completion now is inline
};

}  // namespace kavrel
