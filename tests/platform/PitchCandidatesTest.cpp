// The pitch candidates of tapped notes in rendered songs with a pad, a bass and drums, through
// the real note model; and kavrel-tool's song commands on a rendered song file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "AccompaniedSongs.h"
#include "SongSignals.h"
#include "TempFolder.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"
#include "platform/LazySongBackend.h"
#include "tool/SongCommands.h"
#include "tool/ToolCommands.h"

namespace kavrel::testing {
namespace {

constexpr double kBpm = 100;
constexpr double kLeadInMs = 1000;
constexpr int kJitterMs = 25;

// Built on the first call and shared by both tests, so what one test has loaded serves the other
// as well.
LazyPitchBackend& pitchBackend() {
    static LazyPitchBackend backend({KAVREL_PITCH_MODULE}, {KAVREL_PITCH_MODEL});
    return backend;
}

// A leaping melody over `backing`, and where each note was tapped: within
// ±25 ms of its start, the last tap where the last note ends.
struct TappedSong {
    std::vector<SongNote> melody;
    std::vector<double> taps;
    std::shared_ptr<Song> song;
};

// The same arguments give the same taps: the jitter has its own generator, seeded one past the
// melody's seed. There is one more tap than there are notes, since the final one closes the last
// note.
TappedSong tappedSong(std::uint8_t program, Backing backing, unsigned seed, int notes) {
    TappedSong t;
    t.melody = leapingMelody(seed, notes, kBpm, kLeadInMs);
    // The stored length is shorter than the note's place in the song: 552 ms divided by 0.92 gives
    // 600 ms. The song is rendered a second beyond this end.
    const double endMs = t.melody.back().startMs + t.melody.back().lengthMs / 0.92;
    t.song = renderAccompanied(t.melody, program, backing, kBpm, kLeadInMs, endMs, endMs + 1000);
    std::mt19937 random(seed + 1);
    for (const SongNote& n : t.melody) {
        // The remainder by 51 runs from 0 to 50, so the offset runs from -25 to 25 in whole
        // milliseconds. Taking the remainder instead of a standard distribution keeps the taps
        // identical across standard libraries.
        t.taps.push_back(n.startMs + static_cast<int>(random() % (2 * kJitterMs + 1)) - kJitterMs);
    }
    t.taps.push_back(endMs);
    return t;
}

// Each timbre gets its own melody, as the program number is part of the seed (1000, 1073 and
// 1053). The taps cut the model's activations into notes, and the candidates are compared by index
// with the melody, so the sizes must match before the loop.
TEST(PitchCandidates, FindTheMelodyOverPadBassAndDrums) {
    const NoteModelLoad load = pitchBackend().noteModel();
    ASSERT_TRUE(load.model) << load.error;
    const struct {
        const char* name;
        std::uint8_t program;
    } timbres[] = {{"piano", 0}, {"flute", 73}, {"voice oohs", 53}};
    for (const auto& timbre : timbres) {
        SCOPED_TRACE(timbre.name);
        const TappedSong t =
            tappedSong(timbre.program, Backing::Drums, 1000U + timbre.program, 300);
        const NoteModelRun run =
            activationsOf(*load.model, modelInputOf(*t.song, *pitchBackend().resampler()));
        ASSERT_TRUE(run.ok()) << run.error;
        const std::vector<NoteCandidates> found = pitchCandidates(run.activations, t.taps);
        ASSERT_EQ(found.size(), t.melody.size());
        int first = 0;
        int amongThree = 0;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::vector<int>& notes = found[i].notes;
            const int played = t.melody[i].note;
            // A note without candidates counts as a miss in both tallies; the emptiness check has
            // to come before front(), which is undefined on an empty vector.
            first += !notes.empty() && notes.front() == played ? 1 : 0;
            amongThree += std::find(notes.begin(), notes.end(), played) != notes.end() ? 1 : 0;
        }
        const double total = static_cast<double>(found.size());
        std::printf("%s: first right %.1f %%, among three %.1f %%\n", timbre.name,
                    100 * first / total, 100 * amongThree / total);
        // For 300 notes this asks for 285 right at first place and 297 right anywhere in the list.
        EXPECT_GE(first / total, 0.95);
        EXPECT_GE(amongThree / total, 0.99);
    }
}

// Goes through the command line's text interface: the song as a file, the taps as lines on the
// input stream, the results as lines on the output stream.
TEST(PitchCandidates, TheToolHearsARenderedSongFile) {
    const TappedSong t = tappedSong(0, Backing::PadAndBass, 7, 40);
    TempFolder folder;
    const std::string path = folder.file("song.wav");
    // Room for both channels interleaved, two samples to a frame, which read() then fills in one
    // call.
    Signal signal{t.song->sampleRate(), 2,
                  std::vector<float>(static_cast<std::size_t>(t.song->totalFrames()) * 2)};
    t.song->read(0, static_cast<int>(t.song->totalFrames()), signal.samples.data());
    writeSongFile(path, signal, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string taps;
    for (const double tap : t.taps) {
        // The tool gets whole milliseconds, so a tap may differ by up to half a millisecond from
        // the one kept in t.taps.
        taps += std::to_string(std::lround(tap)) + "\n";
    }
    LazySongBackend songs(LazySongBackend::besideProgram());
    const SongToolBackends backends{&songs, &pitchBackend()};

    std::istringstream tapsIn(taps);
    std::ostringstream out, err;
    ASSERT_EQ(runTool({"pitches", path, "--taps", "-"}, tapsIn, out, err, backends), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int right = 0;
    for (const SongNote& n : t.melody) {
        ASSERT_TRUE(std::getline(lines, line));
        // stoi takes the number that opens the line and ignores what follows it, so only the first
        // pitch named for a note is judged. A line that opens with no number would throw and fail
        // the test.
        right += std::stoi(line) == n.note ? 1 : 0;
    }
    // 41 taps must give exactly 40 lines: the closing tap yields no note of its own.
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_GE(right, 38);

    // Snapped, the note starts lie closer to where the notes start than the taps did.
    std::istringstream snapIn(taps);
    std::ostringstream snapped, snapErr;
    ASSERT_EQ(runTool({"snap", path, "--taps", "-"}, snapIn, snapped, snapErr, backends), 0)
        << snapErr.str();
    std::istringstream snappedLines(snapped.str());
    double tappedOff = 0;
    double snappedOff = 0;
    // Runs over the notes, not the taps, so the closing tap is left out of both sums.
    for (std::size_t i = 0; i < t.melody.size(); ++i) {
        double tap = 0;
        ASSERT_TRUE(snappedLines >> tap);
        tappedOff += std::abs(t.taps[i] - t.melody[i].startMs);
        snappedOff += std::abs(tap - t.melody[i].startMs);
    }
    std::printf("off the note starts: tapped %.0f ms, snapped %.0f ms in all\n", tappedOff,
                snappedOff);
    // Compares summed distances, so single notes may get worse: taps off by 500 ms in all must
    // come to less than 250 ms once snapped.
    EXPECT_LT(snappedOff, tappedOff / 2);
}

}  // namespace
}  // namespace kavrel::testing
