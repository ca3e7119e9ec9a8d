#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "FormFixture.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "output/Preview.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Onsets and durations are measured on a shared machine: the player keeps to 1 ms, the
// tests allow for a loaded scheduler.
constexpr double kToleranceMs = 40;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class PreviewTest : public FormFixture {
  protected:
    PreviewTest() { ws().output.port.setOutput(&output); }
    ~PreviewTest() override { shutdownOutput(ws()); }

    // Rows 0 to n with the given lengths; row r sounds note 60 + r so the bytes tell rows apart.
    void notes(std::initializer_list<int> lengths, const std::string& resolution = "1") {
        enterNotes(lengths);
        for (int r = 1; r < melody().size(); ++r) {
            melody().setField(r, Field::NoteNumber, std::to_string(60 + r));
        }
        values().resolution = resolution;
    }

    // Shows the player's news as the window does, until the preview has ended.
    void playToEnd() {
        const auto giveUp = Clock::now() + 20s;
        while (ws().output.run && Clock::now() < giveUp) {
            ws().output.run->player->waitForEvents(100ms);
            form.outputProgress();
            seenPlayingRows.insert(values().playingRow);
            if (values().scrollToRow >= 0) {
                scrolls.push_back(values().scrollToRow);
                values().scrollToRow = -1;
            }
        }
        ASSERT_FALSE(ws().output.run) << "the preview did not end";
    }

    // The rows whose note was switched on, in order.
    std::vector<int> playedRows() const {
        std::vector<int> rows;
        for (const ShortMessage& m : output.messages()) {
            if (m.status == 0x91) {
                rows.push_back(m.data1 - 60);
            }
        }
        return rows;
    }

    RecordingMidiOutput output;
    std::set<int> seenPlayingRows;
    std::vector<int> scrolls;
};

struct RangeCase {
    const char* name;
    PreviewRange range;
    int selected;
    std::vector<int> marks;
    std::vector<int> played;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewRangeTest : public PreviewTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PreviewRangeTest, PlaysTheRowsOfItsRange) {
    const RangeCase& c = GetParam();
    notes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});  // rows 0 to 10
    values().selectedRow = c.selected;
    for (int mark : c.marks) {
        state().marks.set(mark, true);
    }
    c.range == PreviewRange::ToEnd ? form.previewClick(9) : form.previewToMarkClick(9);
    playToEnd();
    EXPECT_EQ(playedRows(), c.played);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
}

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

TEST_F(PreviewTest, RefusesWithoutResolutionOrNotes) {
    struct Case {
        const char* name;
        std::vector<MelodyRow> rows;
        std::string resolution;
        std::string message;
    };
    const MelodyRow start{{"0", "", "", "", "", "", ""}};
    const MelodyRow note = MelodyRow::enteredNote(4);
    MelodyRow unanalysed{{"480", "480", "", "", "", "", ""}};
    const std::vector<Case> cases = {
        {"no resolution", {start, note}, "", "分解能が空です"},
        {"no resolution, empty list", {}, "", "分解能が空です"},
        {"empty list", {}, "125", "音符がありません(試聴0)"},
        {"start row only", {start}, "125", "音符がありません(試聴0)"},
        {"row 1 without a note", {start, unanalysed, note}, "125", "音符がありません(試聴1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool toMark : {false, true}) {
            melody().replaceAll(c.rows);
            values().resolution = c.resolution;
            dialogs.clear();
            toMark ? form.previewToMarkClick(9) : form.previewClick(9);
            EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
            EXPECT_FALSE(ws().output.run);
            EXPECT_TRUE(output.calls().empty());
        }
    }
}

TEST_F(PreviewTest, SendsProgramChangeThenEachNoteOnChannelTwo) {
    notes({1, 2});
    values().selectedRow = -1;
    form.previewClick(9);
    playToEnd();
    const std::vector<ShortMessage> expected = {
        {0xC0, 0, 0}, {0x91, 61, 127}, {0x81, 61, 127}, {0x91, 62, 127}, {0x81, 62, 127}};
    EXPECT_EQ(output.messages(), expected);
    const std::vector<std::string> calls = {"count", "open", "send",  "send", "send",
                                            "send",  "send", "reset", "close"};
    EXPECT_EQ(output.calls(), calls);
}

TEST_F(PreviewTest, EachNoteSoundsLengthTimesResolution) {
    notes({4, 1, 2}, "125");  // a quarter at 500 ms a quarter
    const auto before = Clock::now();
    form.previewClick(9);
    playToEnd();
    const auto sent = output.sent();
    ASSERT_EQ(sent.size(), 7u);
    const double expectedOffsets[] = {0, 500, 500, 625, 625, 875};  // on, off, on, off, on, off
    const auto start = sent[1].at;
    EXPECT_LT(msBetween(before, start), kToleranceMs);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(msBetween(start, sent[i + 1].at), expectedOffsets[i], kToleranceMs)
            << "message " << i + 1;
    }
}

TEST_F(PreviewTest, ShowsTheSoundingRowAndLeavesTheTimingsAlone) {
    notes({2, 2}, "100");
    const auto timings = column(Field::Timing);
    form.previewClick(9);
    playToEnd();
    EXPECT_EQ(seenPlayingRows, (std::set<int>{-1, 1, 2}));
    EXPECT_EQ(values().playingRow, -1);
    EXPECT_EQ(column(Field::Timing), timings);
    EXPECT_FALSE(state().changed);
}

TEST_F(PreviewTest, StopEndsThePreviewWhenTheSoundingNoteEnds) {
    notes({8, 1, 1}, "50");  // the first note sounds 400 ms
    form.previewClick(9);
    ASSERT_TRUE(ws().output.run->player->waitForEvents(1s));
    form.outputProgress();
    ASSERT_EQ(values().playingRow, 1);
    std::this_thread::sleep_for(100ms);
    form.stopPreviewClick();
    EXPECT_FALSE(state().playing);
    EXPECT_TRUE(previewRunning(ws()));
    playToEnd();
    const auto sent = output.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].message, noteOff(61));
    EXPECT_NEAR(msBetween(sent[1].at, sent[2].at), 400, kToleranceMs);
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_EQ(values().playingRow, -1);
}

TEST_F(PreviewTest, ABadLengthEndsThePreviewAtItsRow) {
    notes({1, 1, 1, 1, 1}, "10");
    melody().setField(4, Field::Length, "x");
    const auto timings = column(Field::Timing);
    form.previewClick(9);
    playToEnd();
    EXPECT_EQ(playedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"'x' is not a valid integer value"});
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_EQ(column(Field::Timing), timings);
    EXPECT_EQ(values().playingRow, -1);
}

TEST_F(PreviewTest, ABadFirstRowOpensAndClosesTheOutputOnly) {
    notes({1, 1}, "10");
    melody().setField(1, Field::NoteNumber, "6O");
    form.previewClick(9);
    playToEnd();
    EXPECT_EQ(output.messages(), std::vector<ShortMessage>{programChange()});
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"'6O' is not a valid integer value"});
}

TEST_F(PreviewTest, NotesOutsideTheMidiRangeAreSilentButKeepTheirTime) {
    notes({2, 2, 2}, "50");
    melody().setField(1, Field::NoteNumber, "128");
    melody().setField(2, Field::NoteNumber, "-1");
    form.previewClick(9);
    playToEnd();
    const auto sent = output.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].message, noteOn(63));
    EXPECT_NEAR(msBetween(sent[1].at, sent[2].at), 100, kToleranceMs);
    EXPECT_EQ(seenPlayingRows.count(1) + seenPlayingRows.count(2), 2u);
}

TEST_F(PreviewTest, AFailedOpenShowsTheSystemsTextAndPlaysNothing) {
    notes({1, 1}, "10");
    output.openResult = 7;
    form.previewClick(9);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"the synthesizer is busy"});
    EXPECT_FALSE(ws().output.run);
    EXPECT_TRUE(output.messages().empty());
    EXPECT_EQ(values().playingRow, -1);
}

TEST_F(PreviewTest, WithoutDevicesThePreviewRunsSilently) {
    notes({1, 1}, "10");
    output.devices = 0;
    form.previewClick(9);
    playToEnd();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"iMidiDev=0"});
    EXPECT_TRUE(output.messages().empty());
    EXPECT_EQ(output.calls(), std::vector<std::string>{"count"});
    EXPECT_TRUE(seenPlayingRows.count(2));
}

TEST_F(PreviewTest, ScrollsEveryPageOfRows) {
    notes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "10");  // rows 0 to 10, 40 ms a note
    for (int r = 1; r <= 10; ++r) {
        melody().setField(r, Field::Length, "4");
    }
    form.previewClick(3);
    playToEnd();
    EXPECT_EQ(scrolls, (std::vector<int>{0, 7, 10, 10}));
}

TEST_F(PreviewTest, RefusesEditsAndASecondPreviewWhilePlaying) {
    notes({8}, "50");
    values().page = values().mode = kMelodyPage;
    state().currentPage = kMelodyPage;
    form.previewClick(9);
    ASSERT_TRUE(previewRunning(ws()));
    const auto rows = melody().rows();

    form.previewToMarkClick(9);
    form.midiTestClick();
    form.analyseClick();
    form.transposeClick(+1);
    form.accidentalsClick(0);
    ws().phrases.append(Phrase{"intro", {}});
    values().selectedPhrase = 0;
    form.recallPhrase();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(6, "試聴中です"));
    EXPECT_EQ(values().accidentals, 1);
    values().focus = Focus::MelodyList;
    values().selectedRow = 1;
    form.keyDown(kVkControl, 1000);
    form.keyUp(kVkControl);
    form.keyDown(kVkRight, 1000);
    EXPECT_FALSE(form.keyPress(u'n'));
    EXPECT_FALSE(form.keyPress(u'p'));
    EXPECT_FALSE(form.keyPress(u'q'));
    values().page = kTempoPage;
    form.pageControlChange(kTempoPage);
    EXPECT_EQ(values().page, kMelodyPage);
    form.radioGroup1Click(kTempoPage);
    EXPECT_EQ(values().mode, kMelodyPage);
    EXPECT_EQ(melody().rows(), rows);
    EXPECT_EQ(dialogs.shown.size(), 6u);

    form.stopPreviewClick();
    playToEnd();
    EXPECT_TRUE(form.keyPress(u'p'));  // taken again once the preview ended
    EXPECT_EQ(values().page, kSendMidiPage);
}

TEST_F(PreviewTest, TestNoteSoundsMiddleCForOneSecond) {
    form.midiTestClick();
    EXPECT_FALSE(previewRunning(ws()));
    playToEnd();
    const auto sent = output.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, programChange());
    EXPECT_EQ(sent[1].message, (ShortMessage{0x91, 60, 127}));
    EXPECT_EQ(sent[2].message, (ShortMessage{0x81, 60, 127}));
    EXPECT_NEAR(msBetween(sent[1].at, sent[2].at), 1000, kToleranceMs);
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_EQ(seenPlayingRows, std::set<int>{-1});
}

TEST_F(PreviewTest, ClosingTheWindowSilencesAtOnce) {
    notes({100}, "100");  // ten seconds
    form.previewClick(9);
    ASSERT_TRUE(ws().output.run->player->waitForEvents(1s));  // the note sounds
    const auto before = Clock::now();
    MemorySettings settings;
    form.destroy(settings, WindowPosition{});
    EXPECT_LT(msBetween(before, Clock::now()), 1000);
    EXPECT_EQ(output.calls().back(), "close");
    EXPECT_FALSE(ws().output.run);
    EXPECT_EQ(output.messages().back(), noteOff(61));
}

}  // namespace
}  // namespace kavrel::testing
