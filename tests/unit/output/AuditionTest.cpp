/*
 * Drives the main form's keys against a recording MIDI output and a manual clock, then compares
 * the notes sent and their milliseconds. A key changes the melody, the changed pitch is sounded by
 * a run held in ws().output, and playToEnd() hands the player's events to the form until that run
 * is gone. Tests that act while a note sounds call clock.holdWaits() first and move the time
 * themselves. The fixture connects output and clock before the first key.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "FormFixture.h"
#include "ManualClock.h"
#include "RecordingMidiOutput.h"
#include "TimedMessage.h"
#include "output/Audition.h"
#include "output/Preview.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

// Four notes on the Melody page, the list focused on row 2: C4 ♩, D4 ♪, E4 𝅗𝅥, F4 ♬ at
// 100 ms a sixteenth.
class AuditionTest : public FormFixture {
  protected:
    AuditionTest() {
        ws().output.port.setOutput(&output);
        ws().output.clock = &clock;
        enterNotes({4, 2, 8, 1});
        const char* pitches[] = {"60", "62", "64", "65"};
        // The notes stand in rows 1 to 4, so the pitch for a row is one place lower in the array.
        for (int row = 1; row <= 4; ++row) {
            melody().setField(row, Field::NoteNumber, pitches[row - 1]);
        }
        ws().work.settings.resolution = "100";
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.currentPage = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
        ws().view.selectedRow = 2;
    }
    // The body runs before the members are destroyed, so the output is shut down while the clock
    // and the recorder it uses still exist.
    ~AuditionTest() override { shutdownOutput(ws()); }

    // Shows the player's news until nothing sounds; bounded only against a hang.
    void playToEnd() {
        // 200 waits of up to 100 ms each: a run that never ends fails the test after about 20
        // seconds.
        for (int i = 0; ws().output.run && i < 200; ++i) {
            ws().output.run->player->waitForEvents(100ms);
            form.outputProgress();
        }
        // A fatal assertion in a helper returns from the helper only; the calling test goes on
        // with its next line.
        ASSERT_FALSE(ws().output.run) << "the audition did not end";
    }

    // The notes sent, without the program change of the open.
    std::vector<Timed> notesSent() const {
        std::vector<Timed> result;
        for (const auto& s : output.sent()) {
            if (s.message != programChange()) {
                result.push_back({s.message, ManualClock::ms(s.at)});
            }
        }
        return result;
    }

    ManualClock clock;
    RecordingMidiOutput output{clock};
};

// One key and what it should sound: the MIDI note and how long it lasts at the fixture's 100 ms a
// sixteenth.
struct KeyCase {
    const char* name;
    Focus focus;
    std::function<void(MainForm&)> key;
    int note;
    int64_t ms;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name when a test
// fails.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PitchKeyTest : public AuditionTest,
                     public ::testing::WithParamInterface<std::tuple<KeyCase, bool>> {};

TEST_P(PitchKeyTest, SoundsTheChangedNoteOnlyWithTheBoxOn) {
    const auto& [c, boxOn] = GetParam();
    ws().view.audition = boxOn;
    ws().view.focus = c.focus;
    // Steps count from 1: C4 takes 1 to 4 and D4 takes 5 and 6, so E4 begins at 7. The selection
    // stays on row 2, which shows that the bar roll goes by its own cursor.
    ws().view.barRoll.currentColumn = 8;  // on row 3 (steps 7 to 14)
    c.key(form);
    playToEnd();
    // The text after << is evaluated only on failure, so front() is called only when there is a
    // dialog.
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
    if (!boxOn) {
        EXPECT_TRUE(output.calls().empty()) << "the port is not even opened";
        return;
    }
    const auto note = static_cast<uint8_t>(c.note);
    EXPECT_EQ(notesSent(), (std::vector<Timed>{{noteOn(note), 0}, {noteOff(note), c.ms}}));
}

using Key = std::function<void(MainForm&)>;

Key down(int key) {
    // The key code is captured by value because the action runs long after down() has returned.
    return [key](MainForm& f) { f.keyDown(key, 1000); };
}
Key typed(char16_t ch) {
    return [ch](MainForm& f) { f.keyPress(ch); };
}

// Each case runs with the box on and off. The milliseconds are the length of the sounding row
// times 100, cut at 600: a half note of 8 sixteenths would be 800 and gives 600. The bracket keys
// move pitches but not lengths, so E4 on row 2 lasts 200 and D4 on row 3 lasts 600.
INSTANTIATE_TEST_SUITE_P(
    Keys, PitchKeyTest,
    ::testing::Combine(
        ::testing::Values(
            KeyCase{"F8RaisesTheSelectedNote", Focus::MelodyList, down(kVkF8), 63, 200},
            KeyCase{"F7LowersIt", Focus::MelodyList, down(kVkF7), 61, 200},
            KeyCase{"F5CopiesThePitchAbove", Focus::MelodyList, down(kVkF5), 60, 200},
            KeyCase{"QAppendsAHalfNoteHeardForAtMost600ms", Focus::MelodyList, typed(u'q'), 60,
                    600},
            KeyCase{"WAppendsAQuarter", Focus::MelodyList, typed(u'w'), 60, 400},
            KeyCase{"EAppendsAnEighth", Focus::MelodyList, typed(u'e'), 60, 200},
            KeyCase{"RAppendsASixteenth", Focus::MelodyList, typed(u'r'), 60, 100},
            // The selected row takes E4 from the row after it.
            KeyCase{"OpenBracketSelectedRowChanged", Focus::MelodyList, typed(u'['), 64, 200},
            // The selected row keeps D4; the first row that changed is the one after it.
            KeyCase{"CloseBracketFirstChangedRow", Focus::MelodyList, typed(u']'), 62, 600},
            // The copy of E4 in front of the cursor's note: the list selection does not count.
            KeyCase{"BarRollInsertCopy", Focus::BarRoll, typed(u'i'), 64, 600}),
        ::testing::Bool()),
    [](const auto& info) {
        // The suffix keeps the two runs of a case apart, as GoogleTest needs unique test names.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "BoxOn" : "BoxOff");
    });

TEST_F(AuditionTest, KeysThatLeaveThePitchesAloneAreSilent) {
    for (const Key& key : {down(kVkRight), down(kVkLeft), typed(u'k'), typed(u'f'), typed(u'm')}) {
        key(form);
    }
    // Selects the last note whatever the keys before did to the selection. Since the whole record
    // is compared below, a sound from one of those keys would show as an extra note.
    ws().view.selectedRow = 4;
    form.keyDown(kVkF8, 1000);  // F4 to F#4: the first key that changes a pitch
    playToEnd();
    EXPECT_EQ(notesSent(), (std::vector<Timed>{{noteOn(66), 0}, {noteOff(66), 100}}));
}

TEST_F(AuditionTest, APitchNoDataByteCarriesOrNoneSoundsNothing) {
    for (const char* pitch : {"128", "-1", ""}) {
        SCOPED_TRACE(pitch);
        // Has to be taken before the field is set: auditionChangedPitch() compares it with the
        // list as it is now, and a later copy would show no change and prove nothing. MIDI notes
        // run from 0 to 127, so 128 and -1 fall just outside.
        const PitchColumn before = pitchColumn(melody());
        melody().setField(3, Field::NoteNumber, pitch);
        auditionChangedPitch(ws(), before);
        EXPECT_FALSE(ws().output.run);
    }
    EXPECT_TRUE(output.calls().empty());
}

TEST_F(AuditionTest, LengthIsTheRowsAtTheResolutionAtMost600ms) {
    struct Case {
        const char* length;
        const char* resolution;
        int64_t ms;
    };
    // 6 x 100 just reaches the limit and 7 x 100 is cut to it. A length or resolution that is
    // empty, not a number, zero or negative gives the full 600, not silence.
    const Case cases[] = {{"2", "100", 200}, {"6", "100", 600}, {"7", "100", 600},
                          {"1", "1", 1},     {"4", "", 600},    {"4", "x", 600},
                          {"4", "0", 600},   {"4", "-5", 600},  {"", "100", 600}};
    for (const Case& c : cases) {
        EXPECT_EQ(auditionMs(c.length, c.resolution), c.ms) << c.length << " x " << c.resolution;
    }
}

TEST_F(AuditionTest, ANewAuditionCutsOffTheOneSoundingItsNoteOffFirst) {
    clock.holdWaits();
    form.keyDown(kVkF8, 1000);
    // The deadline is the note off of the 200 ms note on row 2.
    ASSERT_EQ(clock.nextDeadlineMs(), 200);
    clock.advanceToMs(50);
    form.keyDown(kVkF8, 1050);
    // The second note starts at 50 and gets its full 200 ms, so it ends at 250 and not at the
    // first note's 200.
    ASSERT_EQ(clock.nextDeadlineMs(), 250);
    clock.advanceToMs(250);
    playToEnd();
    const std::vector<Timed> expected = {
        {noteOn(63), 0}, {noteOff(63), 50}, {noteOn(64), 50}, {noteOff(64), 250}};
    EXPECT_EQ(notesSent(), expected);
}

TEST_F(AuditionTest, PreviewCutsOffAnAuditionAndStartsAtOnceOnTheOpenPort) {
    clock.holdWaits();
    form.keyDown(kVkF8, 1000);
    ASSERT_EQ(clock.nextDeadlineMs(), 200);
    clock.advanceToMs(50);
    form.previewToEnd(9);  // from the selected row 2, 200 ms
    EXPECT_TRUE(dialogs.shown.empty()) << "an audition does not refuse the preview";
    ASSERT_EQ(clock.nextDeadlineMs(), 250);
    // The preview's first note starts in the same millisecond the audition is cut, and the single
    // open below shows that it took over the port.
    EXPECT_EQ(notesSent(),
              (std::vector<Timed>{{noteOn(63), 0}, {noteOff(63), 50}, {noteOn(63), 50}}));
    const auto calls = output.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open"), 1);
    // Rows 2 to 4 last 200, 800 and 100 ms from 50 on, so this is well past the preview's end and
    // playToEnd() can finish.
    clock.advanceToMs(10000);
    playToEnd();
}

TEST_F(AuditionTest, TheTestNoteOwnsTheOutputAndTheKeyChangesThePitchSilently) {
    clock.holdWaits();
    form.playTestNote();
    ASSERT_EQ(clock.nextDeadlineMs(), 1000);
    form.keyDown(kVkF8, 1000);
    // The key still edits the list, D4 to D#4, although the record below holds nothing but the
    // test note.
    EXPECT_EQ(melody().field(2, Field::NoteNumber), "63");
    clock.advanceToMs(1000);
    playToEnd();
    EXPECT_EQ(notesSent(), (std::vector<Timed>{{noteOn(60), 0}, {noteOff(60), 1000}}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AuditionTest, AnOutputThatFailsStaysSilentAndIsTriedAgainOnTheNextKey) {
    output.openFailure = OutputError{OutputError::Cause::PortGone, "KavrelTestIn:in", ""};
    form.keyDown(kVkF8, 1000);
    output.offered.clear();
    form.keyDown(kVkF8, 1000);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
    EXPECT_FALSE(ws().output.run);
    // The second open shows that a failure is not remembered: the next key tries the port afresh.
    EXPECT_EQ(output.calls(), (std::vector<std::string>{"open", "open"}));
}

// The built-in synthesizer renders silence into the sound output for as long as its port is
// open: quiet a while, the port closes so that the stream can stop, and the next key opens it
// again. A port of its own (a MIDI device) stays open.
TEST_F(AuditionTest, TheBuiltInSynthesizerQuietAWhileGivesTheSoundOutputBack) {
    // Reads the record anew on each call and leaves out the messages, so only the port's opening
    // and closing are compared.
    const auto opensAndCloses = [&] {
        std::vector<std::string> result;
        for (const std::string& call : output.calls()) {
            if (call == "open" || call == "close") {
                result.push_back(call);
            }
        }
        return result;
    };
    using Calls = std::vector<std::string>;
    for (const bool inSoundOutput : {true, false}) {
        const std::string label = inSoundOutput ? "built-in synthesizer" : "MIDI port";
        output.inSoundOutput = inSoundOutput;
        form.keyDown(kVkF8, 1000);
        playToEnd();
        EXPECT_EQ(form.wantsTicks(), inSoundOutput) << label;
        // Read from the clock, not assumed, because time runs on from the first pass of the loop
        // into the second.
        const int64_t quiet = clock.nowMs();
        form.tick();
        // One millisecond short of the limit the port must still be open. The F7 note then starts
        // the count again; if quiet were counted from the first note, one of the next ticks would
        // already have closed the port.
        clock.advanceToMs(quiet + kReleaseQuietPortMs - 1);
        form.tick();
        form.keyDown(kVkF7, 1000);
        playToEnd();
        const int64_t quietAgain = clock.nowMs();
        form.tick();
        clock.advanceToMs(quietAgain + kReleaseQuietPortMs - 1);
        form.tick();
        EXPECT_EQ(opensAndCloses(), Calls{"open"}) << label << ": quiet counts from the last note";

        // Exactly at the limit the port closes, but only if it plays into the sound output.
        clock.advanceToMs(quietAgain + kReleaseQuietPortMs);
        form.tick();
        if (inSoundOutput) {
            EXPECT_EQ(opensAndCloses(), (Calls{"open", "close"})) << label;
            EXPECT_FALSE(form.wantsTicks()) << label;
            // Empties the record, so the list checked next starts with the reopening.
            output.clear();
            form.keyDown(kVkF8, 1000);
            playToEnd();
            EXPECT_EQ(opensAndCloses(), Calls{"open"}) << label << ": the next key opens it";
            // The two messages are the note on and its note off.
            EXPECT_EQ(notesSent().size(), 2U) << label << ": and sounds its note";
        } else {
            EXPECT_EQ(opensAndCloses(), Calls{"open"}) << label << ": stays open";
        }
        // Each pass needs a closed port and an empty record; otherwise the second would still see
        // the calls of the first.
        shutdownOutput(ws());
        output.clear();
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kavrel::testing
