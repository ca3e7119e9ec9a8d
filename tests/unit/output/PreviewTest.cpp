/*
 * Plays melodies through the form and checks what reaches a recording MIDI output, at which times
 * on a manual clock, and what the window and the dialogs show meanwhile. The fixture plugs both
 * doubles into the workspace, so a command starts a player that sends to the recorder and waits on
 * the clock. Tests that look at a sounding note call holdWaits() before the command, read the
 * pending deadline, look at the view and then advance the clock. Both kinds finish with
 * playToEnd(), which hands the player's news to the form until the run is gone. After that the
 * recorded messages, times and dialogs are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>

#include "FormFixture.h"
#include "ManualClock.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "TimedMessage.h"
#include "output/Preview.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

// The workspace gets plain pointers to the recorder and the clock, which belong to this fixture,
// so a test can go on inspecting both after a run has ended.
class PreviewTest : public FormFixture {
  protected:
    PreviewTest() {
        ws().output.port.setOutput(&output);
        ws().output.clock = &clock;
    }
    // The derived members are destroyed before the base. Shutting the output down in this body
    // ends its use of the recorder and the clock while both still exist.
    ~PreviewTest() override { shutdownOutput(ws()); }

    // Rows 0 to n with the given lengths; row r sounds note 60 + r so the bytes tell rows apart.
    void notes(std::initializer_list<int> lengths, const std::string& resolution = "1") {
        // The first length goes to row 1, because row 0 is the start row: ten lengths give rows 0
        // to 10. The loop therefore starts at 1, and row 10 sounds note 70.
        enterNotes(lengths);
        for (int r = 1; r < melody().size(); ++r) {
            melody().setField(r, Field::NoteNumber, std::to_string(60 + r));
        }
        ws().work.settings.resolution = resolution;
    }

    // Shows the player's news as the window does, until the preview has ended. The bound only
    // keeps a player that never finishes from hanging the test.
    void playToEnd() {
        // The run is tested again before each use, since showProgress() can be what clears it.
        // With 200 waits of at most 100 ms, a stuck player costs about 20 seconds.
        for (int i = 0; ws().output.run && i < 200; ++i) {
            ws().output.run->player->waitForEvents(100ms);
            showProgress();
        }
        // A failed ASSERT in a helper leaves just the helper, so the calling test still carries
        // out its own checks.
        ASSERT_FALSE(ws().output.run) << "the preview did not end";
    }

    // Passes the player's news to the form, then records what the view shows as a result. A scroll
    // request is reset to -1 once noted, so that a request is recorded once even if the next call
    // brings no new one.
    void showProgress() {
        form.outputProgress();
        seenPlayingRows.insert(ws().view.playingRow);
        if (ws().view.scrollToRow >= 0) {
            scrolls.push_back(ws().view.scrollToRow);
            ws().view.scrollToRow = -1;
        }
    }

    // With the clock holding: the row the window shows while each of the first `count` notes
    // sounds, each note then played to its end.
    std::vector<int> rowsShownWhileSounding(int count) {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i) {
            // The deadline is read before the view is updated: a pending deadline means the player
            // has got as far as waiting for this note's end, so the form has news of its row to
            // show.
            const std::optional<int64_t> end = clock.nextDeadlineMs();
            if (!end) {
                // The ASSERT macros need a function returning void, so this one records a failure
                // and leaves the loop with the rows found so far.
                ADD_FAILURE() << "the player did not reach note " << i + 1;
                break;
            }
            showProgress();
            rows.push_back(ws().view.playingRow);
            clock.advanceToMs(*end);
        }
        return rows;
    }

    // The rows whose note was switched on, in order.
    std::vector<int> playedRows() const {
        std::vector<int> rows;
        for (const ShortMessage& m : output.messages()) {
            // 0x91 is a note-on for channel 2. Subtracting 60 undoes the numbering of notes(), so
            // note 63 stands for row 3; the result makes no sense for melodies numbered otherwise.
            // Silent rows do not appear.
            if (m.status == 0x91) {
                rows.push_back(m.data1 - 60);
            }
        }
        return rows;
    }

    // Pairs each sent message with its time in milliseconds on the manual clock, so that order,
    // content and timing can be compared in one go.
    std::vector<Timed> timed() const {
        std::vector<Timed> result;
        for (const auto& s : output.sent()) {
            result.push_back({s.message, ManualClock::ms(s.at)});
        }
        return result;
    }

    // Must stay declared before the recorder, which is constructed from it; members are
    // initialised in declaration order.
    ManualClock clock;
    RecordingMidiOutput output{clock};
    // Includes -1 whenever showProgress() ran while no row was playing.
    std::set<int> seenPlayingRows;
    std::vector<int> scrolls;
};

// One range to play: the selected row (-1 for none), the marked rows, and the rows expected to
// sound, in order.
struct RangeCase {
    const char* name;
    PreviewRange range;
    int selected;
    std::vector<int> marks;
    std::vector<int> played;
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name
// instead of its raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewRangeTest : public PreviewTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PreviewRangeTest, PlaysTheRowsOfItsRange) {
    const RangeCase& c = GetParam();
    notes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});  // rows 0 to 10
    ws().view.selectedRow = c.selected;
    for (int mark : c.marks) {
        ws().list.marks.set(mark, true);
    }
    c.range == PreviewRange::ToEnd ? form.previewToEnd(9) : form.previewToMark(9);
    playToEnd();
    EXPECT_EQ(playedRows(), c.played);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
}

// A mark on the first row played does not end the range: with row 3 selected and marks on 3 and 6,
// rows 3 to 6 sound. With row 10 selected, both marks lie behind it and it plays alone. Playing to
// the end ignores marks, so the mark on 6 does not stop the run from row 5. The case names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PreviewRangeTest,
    ::testing::Values(
        RangeCase{"ToTheNextMark", PreviewRange::ToMark, 3, {3, 6}, {3, 4, 5, 6}},
        RangeCase{
            "NoLaterMarkPlaysToTheEnd", PreviewRange::ToMark, 3, {3}, {3, 4, 5, 6, 7, 8, 9, 10}},
        RangeCase{"LastRowSelectedPlaysItAlone", PreviewRange::ToMark, 10, {3, 6}, {10}},
        RangeCase{"NoSelectionStartsAtRowOne", PreviewRange::ToMark, -1, {1, 4}, {1, 2, 3, 4}},
        RangeCase{"StartRowSelectedStartsAtRowOne", PreviewRange::ToMark, 0, {2}, {1, 2}},
        RangeCase{"ToEndFromTheSelectedRow", PreviewRange::ToEnd, 5, {6}, {5, 6, 7, 8, 9, 10}},
        RangeCase{"ToEndFromRowOne", PreviewRange::ToEnd, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both commands must refuse before touching the output: no run is created and the recorder sees no
// call, not even an open.
TEST_F(PreviewTest, RefusesWithoutResolutionOrNotes) {
    struct Case {
        const char* name;
        std::vector<MelodyRow> rows;
        std::string resolution;
        std::string message;
    };
    const MelodyRow start = MelodyRow::startRow();
    const MelodyRow note = MelodyRow::enteredNote(4);
    MelodyRow unanalysed{{"480", "480", "", "", "", "", ""}};
    // The second case pins the order of the checks: with both the resolution and the notes
    // missing, the resolution is the one reported.
    const std::vector<Case> cases = {
        {"no resolution", {start, note}, "", "分解能が空です"},
        {"no resolution, empty list", {}, "", "分解能が空です"},
        {"empty list", {}, "125", "音符がありません(試聴0)"},
        {"start row only", {start}, "125", "音符がありません(試聴0)"},
        // Taps not analysed yet: the hint in the status bar, no box.
        {"row 1 without a note", {start, unanalysed, note}, "125", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool toMark : {false, true}) {
            // Rows, resolution and dialogs are set up afresh for each command, so the second one
            // is judged on its own box and not on the first one's.
            melody().replaceAll(c.rows);
            ws().work.settings.resolution = c.resolution;
            dialogs.clear();
            toMark ? form.previewToMark(9) : form.previewToEnd(9);
            EXPECT_EQ(dialogs.texts(), c.message.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.message});
            // The notice is not reset between cases, which is why the case that sets it comes
            // last. A case added after it would depend on the form clearing the notice.
            EXPECT_EQ(ws().view.status.notice, c.message.empty() ? "先に解析してください" : "");
            EXPECT_FALSE(ws().output.run);
            EXPECT_TRUE(output.calls().empty());
        }
    }
}

// The low four bits of a status byte are the channel counted from zero, so 0x91 and 0x81 switch
// notes on and off on channel 2. Note-offs carry velocity 127 as well.
TEST_F(PreviewTest, SendsProgramChangeThenEachNoteOnChannelTwo) {
    notes({1, 2});
    ws().view.selectedRow = -1;
    form.previewToEnd(9);
    playToEnd();
    const std::vector<ShortMessage> expected = {
        {0xC0, 0, 0}, {0x91, 61, 127}, {0x81, 61, 127}, {0x91, 62, 127}, {0x81, 62, 127}};
    EXPECT_EQ(output.messages(), expected);
    // One open and five sends, with no close at the end of a normal run.
    const std::vector<std::string> calls = {"open", "send", "send", "send", "send", "send"};
    EXPECT_EQ(output.calls(), calls) << "the port stays open for the next command";
}

// Length times resolution gives milliseconds: 4 x 125 = 500, then 125 more to 625, then 250 more
// to 875. A note starts at the moment its predecessor ends. The clock is not held here, so it
// moves on to each deadline without the test's help.
TEST_F(PreviewTest, EachNoteSoundsLengthTimesResolution) {
    notes({4, 1, 2}, "125");  // a quarter at 500 ms a quarter
    form.previewToEnd(9);
    playToEnd();
    const std::vector<Timed> expected = {
        {programChange(), 0}, {noteOn(61), 0},   {noteOff(61), 500}, {noteOn(62), 500},
        {noteOff(62), 625},   {noteOn(63), 625}, {noteOff(63), 875}};
    EXPECT_EQ(timed(), expected);
}

// End times are counted from the schedule, not from the moment the player woke. After waking at
// 530, the second note still ends at 500 + 125 = 625 and not at 655, so it sounds for 95 ms and
// the lateness does not add up over a long melody.
TEST_F(PreviewTest, ALateWakeDoesNotDelayTheNotesAfterIt) {
    notes({4, 1, 2}, "125");
    clock.holdWaits();
    form.previewToEnd(9);
    ASSERT_EQ(clock.nextDeadlineMs(), 500);
    clock.advanceToMs(530);  // the player wakes 30 ms late
    ASSERT_EQ(clock.nextDeadlineMs(), 625) << "the next note ends on time";
    clock.advanceToMs(625);
    ASSERT_EQ(clock.nextDeadlineMs(), 875);
    clock.advanceToMs(875);
    playToEnd();
    // The late wake shows in two entries, the end of the first note and the start of the second,
    // both at 530.
    const std::vector<Timed> expected = {
        {programChange(), 0}, {noteOn(61), 0},   {noteOff(61), 530}, {noteOn(62), 530},
        {noteOff(62), 625},   {noteOn(63), 625}, {noteOff(63), 875}};
    EXPECT_EQ(timed(), expected);
}

TEST_F(PreviewTest, ShowsTheSoundingRowAndLeavesTheTimingsAlone) {
    notes({2, 2}, "100");
    // Copied before playing, to prove that a preview writes nothing into the timing column.
    const auto timings = column(Field::Timing);
    clock.holdWaits();
    form.previewToEnd(9);
    EXPECT_EQ(rowsShownWhileSounding(2), (std::vector<int>{1, 2}));
    playToEnd();
    EXPECT_EQ(ws().view.playingRow, -1);
    EXPECT_EQ(column(Field::Timing), timings);
    EXPECT_FALSE(ws().changed);
}

TEST_F(PreviewTest, TheBarRollShowsTheStepOfTheSoundingRow) {
    struct Case {
        const char* name;
        std::initializer_list<int> lengths;
        std::array<bool, 4> leadIn;
        int selected;
        // The playhead column expected during each note, counted from 1, with -1 for no playhead.
        std::vector<int> columns;
    };
    // One step is one unit of length. In the first case the rest takes 2 steps and row 1 takes 4,
    // so row 2 starts in column 7; its 2 steps lead to 9 and the next 8 to 17. In the second case
    // row 2 starts after 100 steps, in column 101.
    const Case cases[] = {
        // Row 2 after an eighth's rest and row 1's four steps, then after two and eight more.
        {"from row 2 after a rest", {4, 2, 8, 1}, {false, false, true, false}, 2, {7, 9, 17}},
        // Row 3 starts at step 161, past the roll: no playhead there.
        {"beyond the last step", {100, 60, 4}, {}, -1, {1, 101, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes(c.lengths, "1");
        ws().phrase.leadInBoxes = c.leadIn;
        ws().view.selectedRow = c.selected;
        clock.holdWaits();
        form.previewToEnd(9);
        std::vector<int> columns;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            // The test does not set the clock back between cases, so the deadline is just handed
            // on to advanceToMs() and not compared with a fixed number.
            const std::optional<int64_t> end = clock.nextDeadlineMs();
            ASSERT_TRUE(end);
            showProgress();
            columns.push_back(ws().view.barRoll.playingColumn);
            clock.advanceToMs(*end);
        }
        playToEnd();
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(ws().view.barRoll.playingColumn, -1);
    }
}

// Stopping is gentle: the sounding note gets its full 8 x 50 = 400 ms and its note-off, and the
// notes after it are not started.
TEST_F(PreviewTest, StopEndsThePreviewWhenTheSoundingNoteEnds) {
    notes({8, 1, 1}, "50");  // the first note sounds 400 ms
    clock.holdWaits();
    form.previewToEnd(9);
    ASSERT_EQ(clock.nextDeadlineMs(), 400);
    showProgress();
    ASSERT_EQ(ws().view.playingRow, 1);
    clock.advanceToMs(100);
    form.stopPreview();
    // Two states are kept apart: the playing flag drops at once on the stop request, while the
    // preview counts as running until the player has really finished.
    EXPECT_FALSE(ws().output.playing);
    EXPECT_TRUE(previewRunning(ws()));
    EXPECT_EQ(clock.nextDeadlineMs(), 400) << "the sounding note keeps its length";
    clock.advanceToMs(400);
    playToEnd();
    const std::vector<Timed> expected = {{programChange(), 0}, {noteOn(61), 0}, {noteOff(61), 400}};
    EXPECT_EQ(timed(), expected);
    EXPECT_EQ(ws().view.playingRow, -1);
}

TEST_F(PreviewTest, ABadLengthEndsThePreviewAtItsRow) {
    notes({1, 1, 1, 1, 1}, "10");
    // Rows are read as they come up, so the bad length in row 4 does not keep rows 1 to 3 from
    // sounding first.
    melody().setField(4, Field::Length, "x");
    const auto timings = column(Field::Timing);
    form.previewToEnd(9);
    playToEnd();
    EXPECT_EQ(playedRows(), (std::vector<int>{1, 2, 3}));
    // Exactly one box, naming the row, the field and the text as it was entered.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"4行目の音符長「x」は整数ではありません"});
    EXPECT_EQ(column(Field::Timing), timings);
    EXPECT_EQ(ws().view.playingRow, -1);
}

TEST_F(PreviewTest, ABadFirstRowOpensAndClosesTheOutputOnly) {
    notes({1, 1}, "10");
    // The second character is the letter O, not a zero, so the text is not an integer. The program
    // change has gone out by the time the row is refused, but no note follows.
    melody().setField(1, Field::NoteNumber, "6O");
    form.previewToEnd(9);
    playToEnd();
    EXPECT_EQ(output.messages(), std::vector<ShortMessage>{programChange()});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"1行目のnote「6O」は整数ではありません"});
}

// MIDI notes run from 0 to 127. 128 and -1 are valid integers, so they do not end the preview as
// unreadable text does; each keeps its 2 x 50 = 100 ms, and row 3 therefore sounds from 200 to
// 300.
TEST_F(PreviewTest, NotesOutsideTheMidiRangeAreSilentButKeepTheirTime) {
    notes({2, 2, 2}, "50");
    melody().setField(1, Field::NoteNumber, "128");
    melody().setField(2, Field::NoteNumber, "-1");
    clock.holdWaits();
    form.previewToEnd(9);
    EXPECT_EQ(rowsShownWhileSounding(3), (std::vector<int>{1, 2, 3}));
    playToEnd();
    const std::vector<Timed> expected = {
        {programChange(), 0}, {noteOn(63), 200}, {noteOff(63), 300}};
    EXPECT_EQ(timed(), expected);
}

TEST_F(PreviewTest, ARestIsSilentForItsLengthAndShowsItsRowMeanwhile) {
    notes({4, 2, 2}, "125");
    // Row 2 becomes a rest of the same length, 2 x 125 = 250 ms. Row 1 ends at 500, so row 3
    // starts at 750; had the rest been skipped, it would start at 500.
    melody().setRow(2, MelodyRow::enteredRest(2));
    clock.holdWaits();
    form.previewToEnd(9);
    EXPECT_EQ(rowsShownWhileSounding(3), (std::vector<int>{1, 2, 3}));
    playToEnd();
    const std::vector<Timed> expected = {{programChange(), 0},
                                         {noteOn(61), 0},
                                         {noteOff(61), 500},
                                         {noteOn(63), 750},
                                         {noteOff(63), 1000}};
    EXPECT_EQ(timed(), expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PreviewTest, AFailedOpenSaysInJapaneseWhatFailedAndWhatToDoThenTheLibrarysText) {
    using Cause = OutputError::Cause;
    struct Case {
        OutputError failure;
        std::string whatFailed;
        std::string whatToDo;
    };
    // Each failure holds its cause, the name of the port or file concerned, and the library's own
    // text. The name must appear in the sentence saying what failed; the library's text may be
    // empty.
    const std::vector<Case> cases = {
        {{Cause::AudioDevice, "", "pulseaudio: no audio device; alsa: Device or resource busy"},
         "内蔵シンセサイザーの音声出力を開けませんでした",
         "サウンドサーバー (PipeWire や PulseAudio) が動いているか"},
        {{Cause::SoundFont, "/usr/share/sounds/sf2/default-GM.sf2", "Unable to open file"},
         "サウンドフォント「/usr/share/sounds/sf2/default-GM.sf2」を読み込めませんでした",
         "サウンドフォント (fluid-soundfont-gm) を入れ直すか"},
        {{Cause::Synthesizer, "", "Out of memory"},
         "内蔵シンセサイザーを起動できませんでした",
         "別の出力を選んでください"},
        {{Cause::PortGone, "KavrelTestIn:in 128:0", ""},
         "MIDIポート「KavrelTestIn:in 128:0」が見つかりません",
         "機器がつながっているか"},
        {{Cause::PortRefused, "Midi Through:Midi Through Port-0 14:0",
          "MidiOutAlsa::openPort: ALSA error making port connection."},
         "MIDIポート「Midi Through:Midi Through Port-0 14:0」に接続できませんでした",
         "そのポートを持つアプリが動いているか"},
        {{Cause::NoOutput, "", ""}, "MIDI出力が見つかりません", "MIDI機器がつながっているか"},
        {{Cause::Backends, "/opt/kavrel/libkavrel_midi.so",
          "libfluidsynth.so.3: cannot open shared object file"},
         "モジュール「/opt/kavrel/libkavrel_midi.so」を読み込めませんでした",
         "Kavrel を入れ直してから"},
    };
    notes({1, 1}, "10");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whatFailed);
        output.openFailure = c.failure;
        // Both commands open the same port, so both must explain the failure in the same way.
        // Dialogs and recorded calls are cleared each time to count just this attempt.
        for (bool testNote : {false, true}) {
            dialogs.clear();
            output.clear();
            testNote ? form.playTestNote() : form.previewToEnd(9);
            // The box is already there when the command returns, without playToEnd(). This check
            // has to be fatal, as the next lines read the first entry.
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
            const std::string& text = dialogs.shown[0].text;
            // rfind() with start position 0 can match only at the very beginning, so this tests
            // for a prefix.
            EXPECT_EQ(text.rfind("音を出せません: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.whatFailed), std::string::npos) << text;
            EXPECT_NE(text.find(c.whatToDo), std::string::npos) << text;
            EXPECT_NE(text.find("「midi test」の横の出力先で"), std::string::npos) << text;
            const std::string libraryText = "\n詳細: " + c.failure.detail;
            if (c.failure.detail.empty()) {
                EXPECT_EQ(text.find("詳細"), std::string::npos) << text;
            } else {
                // Compares the end of the text. The min() keeps the start position from wrapping
                // below zero when the text is shorter than the expected ending; the comparison
                // then fails normally instead of substr() throwing.
                EXPECT_EQ(text.substr(text.size() - std::min(text.size(), libraryText.size())),
                          libraryText);
            }
            EXPECT_FALSE(ws().output.run);
            // A failed open is followed by neither a send nor a close.
            EXPECT_EQ(output.calls(), std::vector<std::string>{"open"});
            EXPECT_FALSE(ws().output.port.isOpen());
        }
    }
    EXPECT_EQ(ws().view.playingRow, -1);
}

// failingSend counts sends from zero, so it equals the number of messages in wentOut: failing send
// 2 leaves the program change and the first note-on.
struct SendFailureCase {
    const char* name;
    bool testNote;
    int failingSend;  // 0: the program change
    std::vector<ShortMessage> wentOut;
};

void PrintTo(const SendFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SendFailureTest : public PreviewTest,
                        public ::testing::WithParamInterface<SendFailureCase> {};

TEST_P(SendFailureTest, StopsTheOutputThereAndSaysWhichPort) {
    const SendFailureCase& c = GetParam();
    notes({1, 1, 1}, "10");
    output.failingSend = c.failingSend;
    c.testNote ? form.playTestNote() : form.previewToEnd(9);
    // Returns at once if the run is already gone, so it suits every case, wherever the failure
    // strikes.
    playToEnd();
    EXPECT_EQ(output.messages(), c.wentOut);
    // Unlike a normal end, which leaves the port open, a failed send closes it, so the next
    // command has to open it again.
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_FALSE(ws().output.port.isOpen());
    EXPECT_EQ(ws().view.playingRow, -1);
    const std::vector<std::string> expected = {
        "音を出せません: MIDIポート「KavrelTestIn:in」に送れませんでした。ポートがまだあるか確"
        "かめて、「midi test」の横の出力先で選び直してください。\n詳細: "
        "MidiOutAlsa::sendMessage: error sending MIDI message to port."};
    EXPECT_EQ(dialogs.texts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sends, SendFailureTest,
    ::testing::Values(SendFailureCase{"ProgramChange", false, 0, {}},
                      SendFailureCase{"FirstNoteOff", false, 2, {programChange(), noteOn(61)}},
                      SendFailureCase{
                          "SecondNoteOn", false, 3, {programChange(), noteOn(61), noteOff(61)}},
                      SendFailureCase{"TestNoteOn", true, 1, {programChange()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, WithoutADestinationThePreviewRunsSilently) {
    notes({1, 1}, "10");
    // With nothing on offer the open is still tried and one box appears, yet the run goes on: rows
    // are shown for their time and nothing is sent.
    output.offered.clear();
    clock.holdWaits();
    form.previewToEnd(9);
    EXPECT_EQ(rowsShownWhileSounding(2), (std::vector<int>{1, 2}));
    playToEnd();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"iMidiDev=0"});
    EXPECT_TRUE(output.messages().empty());
    EXPECT_EQ(output.calls(), std::vector<std::string>{"open"});
}

TEST_F(PreviewTest, ScrollsEveryPageOfRows) {
    notes({4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, "10");  // rows 0 to 10
    clock.holdWaits();
    form.previewToEnd(3);
    // The returned rows are not needed. Stepping note by note gives showProgress() a turn during
    // each one, so a scroll request is recorded before a later one can replace it. The list may
    // repeat a row, as 10 does here.
    rowsShownWhileSounding(10);
    playToEnd();
    EXPECT_EQ(scrolls, (std::vector<int>{0, 7, 10, 10}));
}

// Commands refused during a preview raise a box each, six in all. Keys and page changes are
// refused without one, so the count is still six after them.
TEST_F(PreviewTest, RefusesEditsAndASecondPreviewWhilePlaying) {
    notes({8}, "50");
    ws().view.page = ws().view.mode = kMelodyPage;
    ws().view.currentPage = kMelodyPage;
    clock.holdWaits();
    form.previewToEnd(9);
    ASSERT_EQ(clock.nextDeadlineMs(), 400);  // the note sounds
    ASSERT_TRUE(previewRunning(ws()));
    const auto rows = melody().rows();

    form.previewToMark(9);
    form.playTestNote();
    form.analyse();
    form.transpose(+1);
    form.chooseAccidentals(0);
    // A phrase is added and selected so that the recall has something to work on and the running
    // preview is what stops it.
    ws().work.phrases.append(Phrase{"intro", {}});
    ws().view.selectedPhrase = 0;
    form.recallPhrase();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(6, "試聴中です"));
    EXPECT_EQ(ws().phrase.accidentals, 1);
    // Focus and selection are placed on a note, where the keys below could otherwise change the
    // melody.
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    form.keyDown(kVkControl, 1000);
    form.keyUp(kVkControl);
    form.keyDown(kVkRight, 1000);
    EXPECT_FALSE(form.keyPress(u'n'));
    EXPECT_FALSE(form.keyPress(u'p'));
    EXPECT_FALSE(form.keyPress(u'q'));
    // The page is changed first, as if the control had already switched, and the form must put it
    // back.
    ws().view.page = kTempoPage;
    form.choosePage(kTempoPage);
    EXPECT_EQ(ws().view.page, kMelodyPage);
    form.chooseMode(kTempoPage);
    EXPECT_EQ(ws().view.mode, kMelodyPage);
    EXPECT_EQ(melody().rows(), rows);
    EXPECT_EQ(dialogs.shown.size(), 6u);

    form.stopPreview();
    clock.advanceToMs(400);
    playToEnd();
    EXPECT_TRUE(form.keyPress(u'p'));  // taken again once the preview ended
    EXPECT_EQ(ws().view.page, kSendMidiPage);
}

// Needs neither notes nor a resolution. The test note does not count as a preview and shows no
// playing row, which the progress call during the sound verifies.
TEST_F(PreviewTest, TestNoteSoundsMiddleCForOneSecond) {
    clock.holdWaits();
    form.playTestNote();
    EXPECT_FALSE(previewRunning(ws()));
    ASSERT_EQ(clock.nextDeadlineMs(), 1000) << "the click returns while the note sounds";
    showProgress();
    clock.advanceToMs(1000);
    playToEnd();
    const std::vector<Timed> expected = {{programChange(), 0},
                                         {ShortMessage{0x91, 60, 127}, 0},
                                         {ShortMessage{0x81, 60, 127}, 1000}};
    EXPECT_EQ(timed(), expected);
    EXPECT_EQ(seenPlayingRows, std::set<int>{-1});
}

// The note is due to end at 100 x 100 = 10000 ms, but the clock stays at 250. The note-off can
// thus only come from cutting the wait short, unlike stopPreview(), which lets the note finish.
TEST_F(PreviewTest, ClosingTheWindowSilencesAtOnce) {
    notes({100}, "100");  // ten seconds
    clock.holdWaits();
    form.previewToEnd(9);
    ASSERT_EQ(clock.nextDeadlineMs(), 10000);  // the note sounds
    clock.advanceToMs(250);
    MemorySettings settings;
    form.destroy(settings, WindowPosition{});
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_FALSE(ws().output.run);
    EXPECT_EQ(timed().back(), (Timed{noteOff(61), 250})) << "silenced when the window closed";
}

}  // namespace
}  // namespace kavrel::testing
