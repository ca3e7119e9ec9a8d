/*
 * Checks the pitches the form suggests for a melody tapped against a song. A backend given to
 * usePitchBackend supplies the note model, openSong and settle let it hear the song,
 * tapAgainstSong makes rows in song time, and analyse fills in note numbers and marks. The backend
 * may also come after the analysis; then tick and settle bring the pitches to rows already there.
 * One backend plays a score that a test can replace, the other counts the windows it hears and
 * lets a test act in the middle of a run, for cancelling.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MemorySettings.h"
#include "ScoredPitchBackend.h"
#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

class PitchSuggestionsTest : public SongFormFixture {
  protected:
    // The score maps a song time in ms to the notes sounding then. A test that wants other notes
    // has to replace it before the song is heard.
    PitchSuggestionsTest() { pitchBackend.score = melodyScore; }

    // Five taps make five rows but four notes: a row's note runs from the tap before it to its
    // own, so row 0 has no pitch and row 3 covers 1500 to 2000 ms. The check on the first timing
    // shows that taps were stamped in song time.
    void tapTheMelody() {
        tapAgainstSong({500, 1000, 1500, 2000, 2500});
        ASSERT_EQ(timings().front(), 500U);
    }

    // keyDown takes no row, so the target goes through the selection, which stays there for
    // whatever the test does next.
    void key(int virtualKey, int row) {
        ws().view.selectedRow = row;
        form.keyDown(virtualKey, 0);
    }

    ScoredPitchBackend pitchBackend;
};

using Mark = PitchMark;

// "音域" takes the range of the line tapped (60–71 here) once the song is heard, shown as found
// in the song, until the user sets a box: from then on the range is theirs, song after song.
TEST_F(PitchSuggestionsTest, TheRangeIsFoundInTheSongUntilTheUserSetsIt) {
    form.usePitchBackend(pitchBackend);
    // The flag joins the two bounds as 0 or 1, so one comparison covers the range and where it
    // came from.
    const auto range = [&] {
        return std::vector<int>{ws().view.lowestSuggestedNote, ws().view.highestSuggestedNote,
                                ws().view.rangeFromSong ? 1 : 0};
    };
    EXPECT_EQ(range(), (std::vector<int>{48, 84, 0})) << "C3–C6 with no song";
    openSong();
    settle();
    tapTheMelody();
    form.analyse();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "64", "67", "71"}));
    // The pitches found run from 60 to 71, and the range reaches two semitones beyond them at each
    // end: 58 to 73.
    EXPECT_EQ(range(), (std::vector<int>{58, 73, 1}));
    // Uses destroy to see what would be written at the window's end, with a new store each time so
    // that nothing from an earlier call shows through. The test goes on using the form afterwards.
    const auto saved = [&] {
        MemorySettings store;
        form.destroy(store, {});
        std::vector<std::string> kept;
        for (const char* key : {"SuggestLowestNote", "SuggestHighestNote", "SuggestRangeChosen"}) {
            kept.push_back(store.keys[{"setting", key}]);
        }
        return kept;
    };
    EXPECT_EQ(saved(), (std::vector<std::string>{"48", "84", "0"})) << "the song's, not kept";
    // Setting one box makes the whole range the user's: the lower bound of 58 that the song gave
    // is kept and saved along with the 80.
    form.setHighestSuggestedNote(80);
    EXPECT_EQ(range(), (std::vector<int>{58, 80, 0}));
    form.analyse();
    EXPECT_EQ(range(), (std::vector<int>{58, 80, 0})) << "analysed again";
    EXPECT_EQ(saved(), (std::vector<std::string>{"58", "80", "1"}));
}

TEST_F(PitchSuggestionsTest, AnalysisSuggestsTheSongsPitchesUntilTheUserTouchesThem) {
    form.usePitchBackend(pitchBackend);
    openSong();
    settle();
    tapTheMelody();
    form.analyse();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "64", "67", "71"}));
    EXPECT_EQ(column(Field::PitchName), (std::vector<std::string>{"", "C", "E", "G", "B"}));
    EXPECT_EQ(column(Field::Octave), (std::vector<std::string>{"", "4", "4", "4", "4"}));
    // Row 3 is doubtful because two notes, 67 and 70, sound there together; the mark belongs to
    // the suggestion and not to the row.
    EXPECT_EQ(form.pitchMarks(), (std::vector<Mark>{Mark::None, Mark::Suggested, Mark::Suggested,
                                                    Mark::Doubtful, Mark::Suggested}));
    EXPECT_EQ(form.undoStepName(), "解析") << "the suggestions are part of the analysis";

    // F7 makes the pitch the user's, and F8 back to the same note keeps it theirs.
    key(kVkF7, 2);
    key(kVkF8, 2);
    EXPECT_EQ(melody().field(2, Field::NoteNumber), "64");
    EXPECT_EQ(form.pitchMarks()[2], Mark::None);
    // A transposition touches every pitch.
    form.transpose(+1);
    EXPECT_EQ(form.pitchMarks(), std::vector<Mark>(5, Mark::None));

    // The steps come off in reverse: the transposition, F8, F7 and last the analysis. Marks have
    // to be restored with the pitches, or row 2 would read 64 after the third undo without being a
    // suggestion again.
    form.undo();
    form.undo();
    EXPECT_EQ(form.pitchMarks()[2], Mark::None) << "after F7, still the user's";
    form.undo();
    EXPECT_EQ(form.pitchMarks()[2], Mark::Suggested);
    EXPECT_EQ(melody().field(2, Field::NoteNumber), "64");
    form.undo();
    EXPECT_EQ(column(Field::NoteNumber), std::vector<std::string>(5, ""));
    EXPECT_EQ(form.pitchMarks(), std::vector<Mark>(5, Mark::None));
    form.redo();
    EXPECT_EQ(form.pitchMarks()[3], Mark::Doubtful) << "redo brings them back";
}

// Once the note model has heard the song, taps snap to the melody's starts, not to a drum's
// louder attack in the mix beside each; before, to the mix's.
class SnappingTest : public PitchSuggestionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SnappingTest, FollowsTheMelodysStartsOnceTheSongIsHeard) {
    const bool heard = GetParam();
    // Points 10 ms apart, so 530 ms is index 53, and 400 of them reach 4 s. The faint 0.1
    // elsewhere leaves the five attacks as the clear peaks.
    OnsetCurve mix{0, 10, std::vector<float>(400, 0.1F)};
    for (int ms : {530, 970, 1530, 1970, 2470}) {
        mix.strength[static_cast<std::size_t>(ms / 10)] = 1.0F;
    }
    // The curve and the song have to be in place before openSong, since finding the onsets is part
    // of what settle waits for.
    songs.onsets = mix;
    songs.addSong("song.flac", kSongRate, 30, 0.1F);
    if (heard) {
        form.usePitchBackend(pitchBackend);
    }
    openSong();
    settle();
    // The first four taps lie 15 ms from both candidates, as 515 does between the melody's 500 and
    // the drum's 530, so nearness can't decide and only the source of the onsets does.
    tapAgainstSong({515, 985, 1515, 1985, 2515});
    form.analyse();
    // The last tap ends the last note, where the melody starts nothing: it stays.
    const std::vector<int> expected = heard ? std::vector<int>{500, 1000, 1500, 2000, 2515}
                                            : std::vector<int>{530, 970, 1530, 1970, 2470};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The two candidates are 30 ms apart, so a tolerance of 12 can't take one for the other.
        EXPECT_NEAR(static_cast<int>(timings()[i]), expected[i], 12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(MixOrMelody, SnappingTest, ::testing::Bool());

TEST_F(PitchSuggestionsTest, PitchesHeardAfterTheAnalysisGoOnlyWhereThePitchIsStillOpen) {
    openSong();
    tapTheMelody();
    form.analyse();
    // With no model the analysis gives every note 60, unmarked by any listening, and these stay
    // open to later suggestions.
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "60", "60", "60"}));
    // One semitone up, 60 to 61, makes row 2 the user's before the song has been heard.
    key(kVkF8, 2);
    form.usePitchBackend(pitchBackend);
    form.tick();
    settle();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "61", "67", "71"}));
    EXPECT_EQ(form.pitchMarks(), (std::vector<Mark>{Mark::None, Mark::Suggested, Mark::None,
                                                    Mark::Doubtful, Mark::Suggested}));
    EXPECT_EQ(form.undoStepName(), "音高の候補") << "a step of its own";
    form.undo();
    // Undo takes back the late suggestions alone: rows 3 and 4 return to 60, while the 61 entered
    // before them stays.
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "61", "60", "60"}));
}

TEST_F(PitchSuggestionsTest, ARestGetsNoSuggestionAndStaysARest) {
    openSong();
    tapTheMelody();
    form.analyse();
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 2;
    // Turns row 2 into a rest in place; the number of rows is unchanged, so the pitches after it
    // keep their rows.
    ASSERT_TRUE(form.keyPress(u'u'));
    const std::string restLength = melody().field(2, Field::Length);
    form.usePitchBackend(pitchBackend);
    form.tick();
    settle();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "", "67", "71"}));
    EXPECT_TRUE(isRest(melody().row(2)));
    EXPECT_EQ(form.pitchMarks(), (std::vector<Mark>{Mark::None, Mark::Suggested, Mark::None,
                                                    Mark::Doubtful, Mark::Suggested}));
    key(kVkF12, 2);
    EXPECT_TRUE(isRest(melody().row(2)));
    EXPECT_EQ(dialogs.texts().back(), "この音には、曲から聴き取った音高の候補がありません");
    // Analysed again, the rest keeps its place and length, and still gets no pitch.
    dialogs.answer({true});
    form.analyse();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "", "67", "71"}));
    EXPECT_EQ(melody().field(2, Field::Length), restLength);
    EXPECT_TRUE(isRest(melody().row(2)));
}

TEST_F(PitchSuggestionsTest, ARestEnteredByKeyLeavesTheNotesAroundItTheirSuggestions) {
    openSong();
    tapTheMelody();
    form.analyse();
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 2;
    // Here the rest is a row of its own after row 2, making six rows. The notes 67 and 71 move
    // down by one, so suggestions have to follow each note's time rather than the row number it
    // had at the analysis.
    ASSERT_TRUE(form.keyPress(u'y'));
    form.usePitchBackend(pitchBackend);
    form.tick();
    settle();
    EXPECT_EQ(column(Field::NoteNumber),
              (std::vector<std::string>{"", "60", "64", "", "67", "71"}));
    EXPECT_EQ(form.pitchMarks()[3], Mark::None);
}

TEST_F(PitchSuggestionsTest, F12CyclesTheCandidatesAndF10SoundsTheNextDoubtfulNoteWithTheSong) {
    form.usePitchBackend(pitchBackend);
    openSong();
    settle();
    tapTheMelody();
    form.analyse();
    ws().work.settings.resolution = "125";

    std::vector<std::string> shown;
    // Starting from 67, the presses give 70, a third candidate, 67 and 70 again. The two presses
    // further down go on from that 70 to the third and to 67, where the doubt returns.
    for (int i = 0; i < 4; ++i) {
        key(kVkF12, 3);
        shown.push_back(melody().field(3, Field::NoteNumber));
    }
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0], "70") << "the dyad's other note";
    EXPECT_NE(shown[1], "67");
    EXPECT_EQ(shown[2], "67") << "three candidates, then the first again";
    EXPECT_EQ(shown[3], "70");
    EXPECT_EQ(form.pitchMarks()[3], Mark::Suggested) << "a chosen candidate is not doubtful";
    key(kVkF12, 3);
    key(kVkF12, 3);
    EXPECT_EQ(form.pitchMarks()[3], Mark::Doubtful);

    // Holds the player in its waits, so the note is still sounding when the last line checks the
    // preview.
    clock.holdWaits();
    // The search starts from row 1 and passes row 2, whose suggestion is not doubtful, to land on
    // row 3.
    key(kVkF10, 1);
    EXPECT_EQ(ws().view.selectedRow, 3);
    EXPECT_TRUE(form.song().playing()) << "the song plays with the note";
    playFor(0.05, clock.nowMs());
    // Frames times 1000 over the rate give ms: row 3's note begins at the third tap, 1500 ms.
    EXPECT_NEAR(static_cast<double>(form.song().position()) * 1000 / kSongRate, 1500, 2);
    EXPECT_TRUE(previewRunning(ws()));
}

struct NothingCase {
    const char* what;
    bool againstSong;
    int key;
    const char* message;
};

class NothingToSuggestTest : public PitchSuggestionsTest,
                             public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToSuggestTest, SaysSo) {
    const NothingCase& c = GetParam();
    // Two clear notes: nothing doubtful.
    pitchBackend.score = [](double ms) {
        return ms < 1000 ? std::vector<int>{62} : melodyScore(ms);
    };
    form.usePitchBackend(pitchBackend);
    openSong();
    settle();
    if (c.againstSong) {
        tapAgainstSong({500, 1000, 1500});
    } else {
        // With no song playing the taps keep the keys' own times, and on the Melody page they are
        // taken as a melody rather than as a tempo. The song is still loaded and heard, so only
        // the way of tapping differs.
        ws().view.mode = ws().view.page = kMelodyPage;
        tapAt({500, 1000, 1500});
    }
    form.analyse();
    dialogs.shown.clear();
    // Row 0 has no note before it and so no candidates. The melody tapped without the song is also
    // tried on row 0, yet gets its own message: that reason goes before the row's.
    key(c.key, c.key == kVkF12 ? 0 : 1);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NothingToSuggestTest,
    ::testing::Values(
        NothingCase{"F12 on a row without candidates", true, kVkF12,
                    "この音には、曲から聴き取った音高の候補がありません"},
        NothingCase{"F10 with no doubtful note", true, kVkF10, "確かでない音高の候補はありません"},
        NothingCase{"a melody tapped without the song", false, kVkF12,
                    "曲に合わせて入力したメロディーではないので、音高の候補がありません"}));

TEST_F(PitchSuggestionsTest, AModelThatCannotLoadSaysSoOnceAndChangesNothing) {
    // Set before the backend is handed over, so the first load already fails.
    pitchBackend.failure = "basic-pitch/model.json がありません";
    form.usePitchBackend(pitchBackend);
    songs.addSong("other.flac", kSongRate, 5);
    openSong();
    settle();
    // A second song gives the form a reason to try the model again; the load count and the single
    // message show that it doesn't.
    form.openSong("other.flac");
    form.tick();
    settle();
    EXPECT_EQ(pitchBackend.loads, 1) << "never tried again";
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"曲の音高を聴き取れませんでした。音高の候補は出せません\n"
                                       "basic-pitch/model.json がありません"});
    EXPECT_EQ(ws().view.songProgress, "");
    tapTheMelody();
    form.analyse();
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "60", "60", "60"}));
    EXPECT_EQ(form.pitchMarks(), std::vector<Mark>(5, Mark::None));
}

// Note models that each count the windows they hear. Inside the first window of all the test
// acts as the window would while a thread is in the model.
class PausingPitchBackend : public PitchBackend {
  public:
    class Model : public NoteModel {
      public:
        explicit Model(PausingPitchBackend& backend) : backend_(backend) {}
        NoteModelRun run(std::span<const float> window) override {
            // The exchange empties the function before it is called, so it acts once for the whole
            // backend: neither the next window nor the model of a second run sets it off again.
            if (auto act = std::exchange(backend_.inFirstWindow, nullptr)) {
                act();
            }
            // Counted after the act, so a window during which the run is cancelled still counts as
            // heard.
            ++heard;
            NoteModelRun result;
            result.activations.frames = kWindowFrames;
            // All zeros, in the sizes the caller expects: frames times pitches for notes and
            // onsets, frames times contour bins for contours. No note is found, which suits tests
            // that only count windows.
            result.activations.notes.assign(
                static_cast<std::size_t>(kWindowFrames) * PitchActivations::kPitches, 0);
            result.activations.onsets = result.activations.notes;
            result.activations.contours.assign(
                static_cast<std::size_t>(kWindowFrames) * PitchActivations::kContourBins, 0);
            static_cast<void>(window);
            return result;
        }
        int heard = 0;

      private:
        // Read only in run(), so the backend has to outlive the last run, even though the model
        // itself is shared.
        PausingPitchBackend& backend_;
    };

    // Makes a new model per load and keeps a share of it, so its count can still be read after the
    // form has dropped it. The empty string means no failure to report.
    NoteModelLoad noteModel() override {
        models.push_back(std::make_shared<Model>(*this));
        return {models.back(), ""};
    }
    std::shared_ptr<Resampler> resampler() override { return std::make_shared<LengthResampler>(); }

    // One count per model in the order of loading, so the length also tells how many runs loaded
    // one.
    std::vector<int> heard() const {
        std::vector<int> result;
        for (const auto& model : models) {
            result.push_back(model->heard);
        }
        return result;
    }

    std::function<void()> inFirstWindow;
    std::vector<std::shared_ptr<Model>> models;
};

TEST_F(PitchSuggestionsTest, AnotherSongCancelsTheRunWithoutWaitingForIt) {
    PausingPitchBackend model;
    form.usePitchBackend(model);
    songs.addSong("other.flac", kSongRate, 5);
    // Runs on the stack of the model's own run(): a form that waited here for the run to end would
    // never return.
    model.inFirstWindow = [&] {
        form.tick();
        EXPECT_EQ(ws().view.songProgress, "音高を解析中… 0%") << "in its first window";
        // The model is still inside its first window: the window thread must not wait for it.
        form.openSong("other.flac");
        form.tick();
        EXPECT_TRUE(form.songBusy());
        EXPECT_EQ(threads.started(), 1) << "the next run waits for the last to end";
    };
    openSong();
    settle();
    // The first run ends with the window it was in; the second hears all of the 5 s song.
    const std::size_t windows =
        static_cast<std::size_t>(model_windows::windowCountOf(5 * NoteModel::kSampleRate));
    EXPECT_EQ(model.heard(), (std::vector<int>{1, static_cast<int>(windows)}));
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(PitchSuggestionsTest, EscStopsHearingTheSongUntilASongIsOpened) {
    PausingPitchBackend model;
    form.usePitchBackend(model);
    model.inFirstWindow = [&] {
        form.tick();
        ASSERT_TRUE(form.songBusy());
        // The act goes on after Esc while run() has not returned, so the message must appear on
        // the next tick and not only when the run ends.
        form.keyDown(kVkEscape, 0);  // the model still inside its first window: no wait
        form.tick();
        EXPECT_EQ(ws().view.songProgress, "音高の解析を中止しました");
    };
    openSong();
    settle();
    EXPECT_EQ(model.heard(), std::vector<int>{1}) << "ended with the window it was in";
    EXPECT_EQ(ws().view.songProgress, "音高の解析を中止しました");
    // The tapping and analysis still work after the stop; the one window heard yields no
    // suggestion, so all five rows are unmarked.
    tapTheMelody();
    form.analyse();
    EXPECT_EQ(form.pitchMarks(), std::vector<PitchMark>(5, PitchMark::None)) << "nothing heard";

    songs.addSong("other.flac", kSongRate, 5);  // as any song opened again decodes anew
    form.openSong("other.flac");
    settle();
    // Two models: the stop holds for the song it was pressed in, and the next song loads a model
    // of its own.
    EXPECT_EQ(model.heard().size(), 2U) << "heard afresh";
    EXPECT_EQ(ws().view.songProgress, "");
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace kavrel::testing
