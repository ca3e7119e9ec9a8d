// The note model over a rendered song, on one core: the model's first load (module and
// weights), the song brought to the model's rate, and the model over every window, as time per
// minute of song; and the peak resident memory of the whole process before and after.
//
//   bench_pitch [minutes]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "RenderedSongs.h"
#include "pitch/ModelWindows.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavrel;
    const double minutes = argc > 1 ? std::atof(argv[1]) : 1.0;
    // A melody of quarter notes at 120 bpm over a bass of whole notes, piano and finger bass.
    const double totalMs = minutes * 60000;
    std::vector<testing::SongNote> notes;
    static const std::uint8_t kScale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    for (int i = 0; i * 500.0 + 500 <= totalMs; ++i) {
        notes.push_back({i * 500.0, 450, 0, kScale[i % std::size(kScale)], 100});
        if (i % 4 == 0) {
            notes.push_back({i * 500.0, 1950, 1, static_cast<std::uint8_t>(36 + (i / 4) % 5), 90});
        }
    }
    const std::shared_ptr<Song> song = testing::renderSong(notes, {{0, 0}, {1, 33}}, totalMs);
    const double before = peakMegabytes();

    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    auto start = Clock::now();
    const NoteModelLoad load = backend->noteModel();
    const double loadSeconds = secondsSince(start);
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    // As the window runs it: the song mixed and resampled a chunk at a time as the windows need
    // it. The peak is read before anything holds the whole input.
    const std::shared_ptr<Resampler> resampler = backend->resampler();
    start = Clock::now();
    SongModelAudio audio(*song, *resampler);
    const NoteModelRun run = activationsOf(*load.model, audio);
    const double streamedSeconds = secondsSince(start);
    const double afterAnalysis = peakMegabytes();
    if (!run.ok()) {
        std::fprintf(stderr, "the model failed: %s\n", run.error.c_str());
        return 1;
    }
    // The two halves apart, for their shares of the time.
    start = Clock::now();
    const std::vector<float> input = modelInputOf(*song, *resampler);
    const double resampleSeconds = secondsSince(start);
    start = Clock::now();
    const NoteModelRun again = activationsOf(*load.model, input);
    const double modelSeconds = secondsSince(start);
    std::printf("song: %.1f min at %d Hz, %d frames of activations\n", minutes, song->sampleRate(),
                run.activations.frames);
    std::printf("first load (module and weights): %.3f s\n", loadSeconds);
    std::printf("the whole analysis, as the window runs it: %.2f s per minute of song\n",
                streamedSeconds / minutes);
    std::printf("  of which mono mix and resampling to 22,050 Hz: %.3f s per minute of song\n",
                resampleSeconds / minutes);
    std::printf(
        "  and the model over every window: %.2f s per minute of song (%.3f of real time)\n",
        modelSeconds / minutes, modelSeconds / (minutes * 60));
    std::printf("peak resident: %.0f MB with the song rendered, %.0f MB after the analysis\n",
                before, afterAnalysis);
    if (again.activations.notes != run.activations.notes) {
        std::fprintf(stderr, "the input held whole gave other activations\n");
        return 1;
    }
    return 0;
}
