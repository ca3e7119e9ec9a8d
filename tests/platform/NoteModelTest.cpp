/*
 * Checks the C++ note model against a JavaScript reference run as a separate process, and checks
 * that wrong input or a missing or broken model yields a reason. Songs are rendered, mixed and
 * resampled into one buffer of floats that both sides hear. The reference gets it as a raw file
 * and answers with raw files, which are read back and compared value by value. The shared backends
 * are function-local statics, made at first use and kept until the program ends, while the
 * broken-model test builds its own so that its failures stay apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "RenderedSongs.h"
#include "TempFolder.h"
#include "pitch/ModelWindows.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"

namespace kavrel::testing {
namespace {

// Writes bare floats in the machine's own byte order, without a header, so the file's size alone
// tells how many there are. The stream closes on return, which puts the data in the file before
// the reference process starts.
void writeFloats(const std::string& path, const std::vector<float>& values) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(float)));
}

std::vector<float> readFloats(const std::string& path) {
    const std::string bytes = readBytes(path);
    // The division drops an incomplete float at the end: 10 bytes give 2 values, and only 8 bytes
    // are copied. Copying into the vector also avoids reading floats from a string's storage,
    // which need not be aligned for them.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(values.size() * 4),
              reinterpret_cast<char*>(values.data()));
    return values;
}

// What Basic Pitch's own JavaScript makes of `audio`, through the npm package on TensorFlow.js.
PitchActivations referenceActivations(const std::vector<float>& audio) {
    TempFolder folder;
    writeFloats(folder.file("audio.f32"), audio);
    // The single quotes keep paths with spaces whole in the shell. The order is script, model
    // folder, audio, then the three outputs; the contours file is written but not read back here.
    const std::string command =
        std::string("'") + KAVREL_NODE + "' '" + KAVREL_PITCH_REFERENCE + "' '" +
        KAVREL_PITCH_MODEL + "' '" + folder.file("audio.f32") + "' '" + folder.file("notes.f32") +
        "' '" + folder.file("onsets.f32") + "' '" + folder.file("contours.f32") + "' 2>/dev/null";
    PitchActivations result;
    if (std::system(command.c_str()) != 0) {
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the result goes back unfilled.
        ADD_FAILURE() << "the JavaScript reference failed: " << command;
        return result;
    }
    const std::vector<float> notes = readFloats(folder.file("notes.f32"));
    const std::vector<float> onsets = readFloats(folder.file("onsets.f32"));
    result.notes.assign(notes.begin(), notes.end());
    result.onsets.assign(onsets.begin(), onsets.end());
    // The activations lie in one flat array with kPitches values to a frame, so the frame count
    // follows from the size of the notes.
    result.frames = static_cast<int>(result.notes.size() / PitchActivations::kPitches);
    return result;
}

float maxDifference(const std::vector<Activation>& a, const std::vector<Activation>& b) {
    float worst = 0;
    // Values beyond the shorter array are ignored, and two empty arrays differ by 0. Callers must
    // therefore compare the frame counts first, or missing frames would pass unnoticed.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(static_cast<float>(a[i]) - static_cast<float>(b[i])));
    }
    return worst;
}

NoteModelLoad loadedModel() {
    static LazyPitchBackend backend({KAVREL_PITCH_MODULE}, {KAVREL_PITCH_MODEL});
    return backend.noteModel();
}

// The model's input from a song the synthesizer renders at its own rate: the mono mix through
// the pitch module's resampler.
std::vector<float> renderedInput(const std::vector<SongNote>& notes, double totalMs) {
    static LazyPitchBackend backend({KAVREL_PITCH_MODULE}, {KAVREL_PITCH_MODEL});
    const std::shared_ptr<Song> song =
        renderSong(notes, {{0, 0}, {1, 33}}, totalMs);  // piano, finger bass
    return modelInputOf(*song, *backend.resampler());
}

struct Sound {
    const char* name;
    std::vector<float> audio;
    std::vector<SongNote> notes;  // what plays, to find in the activations
};

// The C++ model over the whole of each sound, window by window, against the JavaScript: every
// activation within 1e-4. Between them they take every path of the windows: one short partial
// window, silence (where the normalisation divides by zero), and several windows with the last
// one cut.
TEST(NoteModel, MatchesTheJavaScriptModelOnEveryFrame) {
    const NoteModelLoad load = loadedModel();
    ASSERT_TRUE(load.model) << load.error;
    // Each entry is start and length in ms, channel, note and velocity. The bass on channel 1
    // sounds from 600 to 3200 ms, so it lies under the middle of each melody note but the first,
    // which ends at 550 ms.
    const std::vector<SongNote> melody = {{100, 450, 0, 64, 100},  {600, 450, 0, 67, 100},
                                          {1100, 450, 0, 72, 100}, {1600, 900, 0, 69, 100},
                                          {2600, 700, 0, 62, 100}, {600, 2600, 1, 40, 90}};
    const std::vector<SongNote> phrase = {{50, 400, 0, 76, 110}};
    const std::vector<Sound> sounds = {
        {"a short phrase", renderedInput(phrase, 600), phrase},
        {"silence", std::vector<float>(NoteModel::kSampleRate, 0.0F), {}},
        {"a melody over a bass", renderedInput(melody, 3600), melody},
    };
    for (const Sound& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const NoteModelRun ours = activationsOf(*load.model, sound.audio);
        ASSERT_TRUE(ours.ok()) << ours.error;
        const PitchActivations theirs = referenceActivations(sound.audio);
        // This has to stop the test, because maxDifference would compare only the frames both
        // have.
        ASSERT_EQ(ours.activations.frames, theirs.frames);
        // A whole song's contours are not kept: nothing reads them.
        EXPECT_TRUE(ours.activations.contours.empty());
        const float notes = maxDifference(ours.activations.notes, theirs.notes);
        const float onsets = maxDifference(ours.activations.onsets, theirs.onsets);
        RecordProperty(std::string(sound.name) + " max difference",
                       std::to_string(std::max(notes, onsets)));
        std::printf("%s: %d frames, max abs difference notes %.3g onsets %.3g\n", sound.name,
                    theirs.frames, notes, onsets);
        EXPECT_LT(notes, 1e-4F);
        EXPECT_LT(onsets, 1e-4F);
        // Both agree on something real: each melody note is the strongest pitch above the bass
        // in its middle.
        constexpr int kAboveBass = 55 - PitchActivations::kLowestMidiNote;
        for (const SongNote& n : sound.notes) {
            if (n.channel != 0) {
                continue;
            }
            // About 86 frames make a second. The note at 600 ms lasting 450 ms has its middle at
            // 825 ms, and 825 × 86 / 1000 is 70.95, cut to frame 70.
            const int frame = static_cast<int>((n.startMs + n.lengthMs / 2) * 86 / 1000);
            // The search starts at MIDI note 55, which keeps the bass at 40 out. If nothing
            // sounded, 55 itself would be the answer, and as no melody note is 55 the check would
            // fail rather than pass by luck.
            int strongest = kAboveBass;
            for (int p = kAboveBass; p < PitchActivations::kPitches; ++p) {
                if (ours.activations.note(frame, p) > ours.activations.note(frame, strongest)) {
                    strongest = p;
                }
            }
            EXPECT_EQ(strongest + PitchActivations::kLowestMidiNote, n.note) << n.startMs;
        }
    }
}

TEST(NoteModel, RefusesWhatItCannotHearWithAReason) {
    const NoteModelLoad load = loadedModel();
    ASSERT_TRUE(load.model) << load.error;
    // A single run takes exactly one window, so an empty input and one sample too few or too many
    // are refused. Audio of other lengths goes through activationsOf, which does the cutting into
    // windows.
    for (const std::size_t samples : {std::size_t{0}, std::size_t{NoteModel::kWindowSamples - 1},
                                      std::size_t{NoteModel::kWindowSamples + 1}}) {
        const NoteModelRun run = load.model->run(std::vector<float>(samples, 0.0F));
        EXPECT_FALSE(run.ok()) << samples;
    }
}

TEST(NoteModel, AMissingOrBrokenModelGivesAReasonInsteadOfAModel) {
    TempFolder broken;
    // Complete JSON that gets past the parser but holds a constant without any weights, unlike the
    // next folder, whose model.json breaks off at once.
    std::ofstream(broken.file("model.json")) << R"({"modelTopology": {"node": [)"
                                                R"({"name": "x", "op": "Const"}]},)"
                                                R"( "weightsManifest": []})";
    TempFolder truncated;
    std::ofstream(truncated.file("model.json")) << "{";
    // The real graph with half its weights.
    TempFolder halfWeights;
    const std::string model = std::string(KAVREL_PITCH_MODEL) + "/";
    std::ofstream(halfWeights.file("model.json")) << readBytes(model + "model.json");
    const std::string shard = readBytes(model + "group1-shard1of1.bin");
    // The graph is whole, so this failure can only show once the weights are read.
    std::ofstream(halfWeights.file("group1-shard1of1.bin")) << shard.substr(0, shard.size() / 2);
    for (const std::string& folder : {std::string("/nonexistent-folder"), broken.path().string(),
                                      truncated.path().string(), halfWeights.path().string()}) {
        // The module is the real one, so what fails is the model's folder. A fresh backend for
        // each folder keeps one load's outcome from answering for the next.
        LazyPitchBackend backend({KAVREL_PITCH_MODULE}, {folder});
        const NoteModelLoad load = backend.noteModel();
        EXPECT_FALSE(load.model) << folder;
        EXPECT_FALSE(load.error.empty()) << folder;
    }
    // The other way round: the model is there but the module is not. The resampler comes from that
    // same module, so it is null as well.
    LazyPitchBackend noModule({"/nonexistent/libkavrel_pitch.so"}, {KAVREL_PITCH_MODEL});
    EXPECT_FALSE(noModule.noteModel().model);
    EXPECT_FALSE(noModule.isLoaded());
    EXPECT_EQ(noModule.resampler(), nullptr);
}

}  // namespace
}  // namespace kavrel::testing
