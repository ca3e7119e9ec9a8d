// Taps snapped to the melody's starts as the real note model hears them in rendered songs with
// a pad and a bass, and with drums besides: where aubio's onsets of the whole mix put a tap on
// a drum or a bass note, the model's starts of each note's own pitch keep it on the melody's.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AccompaniedSongs.h"
#include "NearSilence.h"
#include "analysis/Quantisation.h"
#include "pitch/ModelWindows.h"
#include "pitch/SnapCurve.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"
#include "song/TapSnapping.h"

namespace kavrel::testing {
namespace {

// Eighths, quarters, sixteenths and a dotted quarter at 100 bpm.
const std::vector<std::uint32_t> kTune = {2, 2, 4, 2, 2, 4, 8, 2, 2, 2, 2, 4, 4, 1, 1, 2,
                                          6, 2, 4, 2, 2, 4, 4, 4, 8, 2, 2, 2, 1, 1, 4, 8};
constexpr double kBpm = 100;
constexpr double kLeadInMs = 1000;

LazyPitchBackend& pitchBackend() {
    static LazyPitchBackend backend({KAVREL_PITCH_MODULE}, {KAVREL_PITCH_MODEL});
    return backend;
}

TEST(MelodySnapping, JitteredTapsLandOnTheMelodyOverItsAccompaniment) {
    const NoteModelLoad load = pitchBackend().noteModel();
    ASSERT_TRUE(load.model) << load.error;
    const std::vector<double> onsets = onsetsOf(kTune, kBpm, kLeadInMs);
    for (const Backing backing : {Backing::PadAndBass, Backing::Drums}) {
        SCOPED_TRACE(backing == Backing::Drums ? "with drums" : "with a pad and a bass");
        std::vector<SongNote> melody = melodyNotes(onsets);
        melody.push_back({onsets.back(), 800, 0, 60, 100});  // the closing note, tapped too
        const auto song = renderAccompanied(melody, 0, backing, kBpm, kLeadInMs, onsets.back(),
                                            onsets.back() + 1500);
        const NoteModelRun run =
            activationsOf(*load.model, modelInputOf(*song, *pitchBackend().resampler()));
        ASSERT_TRUE(run.ok()) << run.error;

        // Twenty tappings, each tap up to 35 ms early or late. A snapped tap lies within a model
        // frame of its note's start (some notes' starts are heard 7–11 ms late, every time), and
        // the lengths come out right by the shortest-note rule, which a single interval a few
        // ms short throws off.
        std::mt19937 random(20261215 + static_cast<unsigned>(backing));
        std::uniform_int_distribution<int> jitter(-35, 35);
        const QuantiseSettings shortest{UnitRule::Shortest, 0, NoteValue::Sixteenth};
        long taps = 0, close = 0, notes = 0, lengthsRight = 0, lengthsRightUnsnapped = 0;
        for (int tapping = 0; tapping < 20; ++tapping) {
            std::vector<double> tapped;
            for (const double at : onsets) {
                tapped.push_back(at + jitter(random));
            }
            const std::optional<SnapCurve> snap = snapCurveOf(&run.activations, nullptr, tapped);
            ASSERT_TRUE(snap);
            const std::vector<double> snapped = snap->snap(tapped);
            ASSERT_EQ(snapped.size(), onsets.size());
            for (std::size_t i = 0; i < onsets.size(); ++i) {
                close += std::abs(snapped[i] - onsets[i]) <= 12 ? 1 : 0;
                ++taps;
            }
            const auto lengthsRightOf = [&](const std::vector<double>& times) {
                std::vector<std::uint32_t> intervals;
                for (std::size_t i = 1; i < times.size(); ++i) {
                    intervals.push_back(static_cast<std::uint32_t>(std::lround(times[i]) -
                                                                   std::lround(times[i - 1])));
                }
                const Quantisation q = quantise(intervals, shortest);
                long right = 0;
                for (std::size_t i = 0; i < kTune.size() && i < q.notes.size(); ++i) {
                    right += q.notes[i].sixteenths == kTune[i] ? 1 : 0;
                }
                return right;
            };
            lengthsRight += lengthsRightOf(snapped);
            lengthsRightUnsnapped += lengthsRightOf(tapped);
            notes += static_cast<long>(kTune.size());
        }
        std::printf(
            "within 12 ms of the note starts: %ld of %ld; lengths right: %ld of %ld "
            "(unsnapped %ld)\n",
            close, taps, lengthsRight, notes, lengthsRightUnsnapped);
        EXPECT_GE(static_cast<double>(close), 0.95 * static_cast<double>(taps));
        EXPECT_GE(static_cast<double>(lengthsRight), 0.95 * static_cast<double>(notes));
    }
}

// The model hears a piano note's decay a second time 50–100 ms after its attack, on the note's
// own pitch: a tune tapped that late throughout goes back to its notes' starts rather than
// stays on those swells.
TEST(MelodySnapping, LateTapsLeaveTheSwellInTheirNotesBody) {
    const NoteModelLoad load = pitchBackend().noteModel();
    ASSERT_TRUE(load.model) << load.error;
    // Eighths, quarters and halves at 100 bpm.
    const std::vector<std::uint32_t> tune = {2, 2, 4, 2, 2, 4, 8, 2, 2, 2, 2, 4, 4, 8, 4, 2,
                                             2, 4, 4, 8, 2, 2, 4, 2, 2, 4, 4, 4, 8, 2, 2, 8};
    const std::vector<double> onsets = onsetsOf(tune, kBpm, kLeadInMs);
    std::vector<SongNote> melody = melodyNotes(onsets);
    melody.push_back({onsets.back(), 800, 0, 60, 100});
    const auto song = renderAccompanied(melody, 0, Backing::PadAndBass, kBpm, kLeadInMs,
                                        onsets.back(), onsets.back() + 1500);
    const NoteModelRun run =
        activationsOf(*load.model, modelInputOf(*song, *pitchBackend().resampler()));
    ASSERT_TRUE(run.ok()) << run.error;
    for (const double lateMs : {70.0, 80.0, 90.0}) {
        std::vector<double> tapped;
        for (const double at : onsets) {
            tapped.push_back(at + lateMs);
        }
        const std::optional<SnapCurve> snap = snapCurveOf(&run.activations, nullptr, tapped);
        ASSERT_TRUE(snap);
        const std::vector<double> snapped = snap->snap(tapped);
        long close = 0;
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            close += std::abs(snapped[i] - onsets[i]) <= 12 ? 1 : 0;
        }
        std::printf("%.0f ms late: %ld of %zu within 12 ms of their starts\n", lateMs, close,
                    onsets.size());
        // All but one: that note's second bump rises from the floor, as a start does, and
        // still holds a tap on it.
        EXPECT_GE(close + 1, static_cast<long>(onsets.size())) << lateMs << " ms late";
    }
}

// The model's input is normalised: it hears noise of a bit as sound, and starts notes in it.
TEST(MelodySnapping, NoTapMovesOnNearSilence) {
    const NoteModelLoad load = pitchBackend().noteModel();
    ASSERT_TRUE(load.model) << load.error;
    const auto song = nearSilence(5000);
    const NoteModelRun run =
        activationsOf(*load.model, modelInputOf(*song, *pitchBackend().resampler()));
    ASSERT_TRUE(run.ok()) << run.error;
    const std::vector<double> taps = evenTaps(300, 437, 4600);
    const std::optional<SnapCurve> snap =
        snapCurveOf(&run.activations, nullptr, taps, {}, song.get());
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->snap(taps), taps);
}

}  // namespace
}  // namespace kavrel::testing
