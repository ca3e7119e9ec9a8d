// How often the pitch candidates hold the played pitch on real recordings, beside two anchors
// on the same notes: aubio's yinfft single-voice tracker (the median pitch of its voiced hops
// inside each note) and the note model run freely over the whole recording (its own notes: a
// pitch sounding at 0.3 or more for at least 5 frames, split at onsets of 0.5 or more; each
// played note takes the heard note overlapping it most).
//
// Material (bench/Recordings.h): the filosax saxophone takes with their annotated notes, and the
// solo singer vocadito_1 with its first annotator's notes, each alone and over a real backing
// (piano, bass and drums as loud as the solo and 6 dB under); voice-10 and voice-14, whose
// reference is yinfft's own (so the tracker's figure there is no anchor).
//
// Taps: each note start tapped late 30 ms on average (sd 35 ms, normal; ten seeds), and exactly;
// the last tap where the last note ends. The range is the one the window takes once the song
// is heard (lineRangeOf over E2-C6, C3-C6 where it finds none), or the one given.
//
//   bench_real_pitches RECORDINGS_DIR [--vocadito DIR] [--range LOW-HIGH] [--verbose]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PitchTally.h"
#include "Recordings.h"
#include "pitch/LineRange.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"

namespace {

using namespace kavrel;
using bench::PlayedNote;
using bench::Recording;
namespace fs = std::filesystem;

constexpr int kSeeds = 10;
// A sung note whose reference pitch lies further than this from its semitone is between two:
// which of them it is depends on how its pitch is measured.
constexpr double kInTune = 0.3;

double msOfFrame(int frame) {
    return model_windows::sampleOfFrame(frame) * 1000.0 / NoteModel::kSampleRate;
}

// The note model's own notes over the whole recording.
std::vector<PlayedNote> freeNotes(const PitchActivations& a) {
    std::vector<PlayedNote> notes;
    for (int p = 0; p < PitchActivations::kPitches; ++p) {
        int start = -1;
        const auto close = [&](int end) {
            if (start >= 0 && end - start >= 5) {
                notes.push_back(
                    {msOfFrame(start), msOfFrame(end), p + PitchActivations::kLowestMidiNote});
            }
            start = -1;
        };
        for (int f = 0; f < a.frames; ++f) {
            const bool sounding = a.note(f, p) >= 0.3F;
            const bool onset = a.onset(f, p) >= 0.5F &&
                               (f == 0 || a.onset(f, p) >= a.onset(f - 1, p)) &&
                               (f + 1 >= a.frames || a.onset(f, p) >= a.onset(f + 1, p));
            if (!sounding || (onset && start >= 0 && f - start >= 5)) {
                close(f);
            }
            if (sounding && start < 0) {
                start = f;
            }
        }
        close(a.frames);
    }
    return notes;
}

int freePitch(const std::vector<PlayedNote>& heard, const PlayedNote& n) {
    double most = 0;
    int pitch = -1;
    for (const PlayedNote& h : heard) {
        const double overlap = std::min(h.endMs, n.endMs) - std::max(h.startMs, n.startMs);
        if (overlap > most) {
            most = overlap;
            pitch = h.note;
        }
    }
    return pitch;
}

struct Anchor {
    int notes = 0;
    int right = 0;
};

// Everything of one kind of recording and tapping: Kavrel's guesses (every seed) and the
// anchors (once per note).
struct Total {
    bench::PitchTally kavrel;
    bench::PitchTally inTune;  // the notes whose reference pitch lies within kInTune of them
    int inTuneNotes = 0;
    Anchor tracker;
    Anchor free;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr,
                     "usage: bench_real_pitches RECORDINGS_DIR [--vocadito DIR] [--range LOW-HIGH] "
                     "[--verbose]\n(the real recordings, e.g. ../shared/recordings: not found "
                     "here)\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::path vocadito;
    bool verbose = false;
    std::optional<NoteRange> fixedRange;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vocadito") == 0 && i + 1 < argc) {
            vocadito = argv[++i];
        } else if (std::strcmp(argv[i], "--range") == 0 && i + 1 < argc) {
            const std::string range = argv[++i];
            fixedRange =
                NoteRange{std::atoi(range.c_str()), std::atoi(range.c_str() + range.find('-') + 1)};
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        }
    }
    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = backend->noteModel();
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    const std::vector<Recording> recordings = bench::realRecordings(dir, vocadito);
    std::map<std::string, Total> totals;
    std::printf(
        "| recording | mix | taps | notes | first | among three | within an octave | orange of "
        "right | orange of wrong (wrong) | yinfft | model alone | range |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Recording& r : recordings) {
        const std::vector<double> backings =
            r.backing.empty() ? std::vector<double>{NAN} : std::vector<double>{NAN, 0, -6};
        for (const double db : backings) {
            const std::vector<float> audio = bench::mixed(r, db);
            const NoteModelRun run = activationsOf(
                *load.model, modelInputOf(*bench::songOf(audio, r.rate), *backend->resampler()));
            if (!run.ok()) {
                std::fprintf(stderr, "the model failed: %s\n", run.error.c_str());
                return 1;
            }
            const std::vector<double> track = bench::yinfftTrack(audio, r.rate);
            const std::vector<PlayedNote> heard = freeNotes(run.activations);
            Anchor tracker;
            Anchor free;
            int inTuneNotes = 0;
            std::vector<double> starts;
            for (const PlayedNote& n : r.notes) {
                ++tracker.notes;
                ++free.notes;
                tracker.right += bench::trackerPitch(track, r.rate, n) == n.note ? 1 : 0;
                free.right += freePitch(heard, n) == n.note ? 1 : 0;
                starts.push_back(n.startMs);
                inTuneNotes += std::abs(n.pitch - n.note) <= kInTune ? 1 : 0;
            }
            for (const bench::TapModel model : {bench::TapModel::Late, bench::TapModel::Exact}) {
                bench::PitchTally tally;
                bench::PitchTally inTune;
                std::string ranges;
                const int seeds = model == bench::TapModel::Late ? kSeeds : 1;
                for (int seed = 0; seed < seeds; ++seed) {
                    std::vector<double> taps =
                        bench::tapsOf(starts, model, 100U + static_cast<unsigned>(seed));
                    taps.push_back(std::max(r.notes.back().endMs, taps.back() + 20));
                    PitchCandidateOptions options;
                    const std::optional<NoteRange> range =
                        fixedRange ? fixedRange : lineRangeOf(run.activations, taps);
                    if (range) {
                        options.lowestNote = range->lowest;
                        options.highestNote = range->highest;
                    }
                    if (seed == 0) {
                        ranges = std::to_string(options.lowestNote) + "-" +
                                 std::to_string(options.highestNote);
                    }
                    const std::vector<NoteCandidates> found =
                        pitchCandidates(run.activations, taps, options);
                    for (std::size_t i = 0; i < r.notes.size(); ++i) {
                        tally.add(found[i], r.notes[i].note);
                        if (std::abs(r.notes[i].pitch - r.notes[i].note) <= kInTune) {
                            inTune.add(found[i], r.notes[i].note);
                        }
                        if (verbose && seed == 0 &&
                            (found[i].notes.empty() || found[i].notes[0] != r.notes[i].note)) {
                            std::printf("  %.0f-%.0f ms played %d (%.2f) tapped %+.0f got",
                                        r.notes[i].startMs, r.notes[i].endMs, r.notes[i].note,
                                        r.notes[i].pitch, taps[i] - starts[i]);
                            for (const int n : found[i].notes) {
                                std::printf(" %d", n);
                            }
                            std::printf(" conf %.2f\n", found[i].confidence);
                        }
                    }
                }
                std::printf("| %s | %s | %s | %zu ", r.name.c_str(), bench::nameOf(db),
                            bench::nameOf(model), r.notes.size());
                tally.print();
                std::printf(" %.1f %% | %.1f %% | %s |\n",
                            bench::PitchTally::share(tracker.right, tracker.notes),
                            bench::PitchTally::share(free.right, free.notes), ranges.c_str());
                const std::string kind = !r.voice  ? "saxophone"
                                         : r.byEar ? "voice annotated by ear"
                                                   : "voices tracked by yinfft";
                Total& total = totals[kind + " | " + (std::isnan(db) ? "alone" : "with backing") +
                                      " | " + bench::nameOf(model)];
                total.kavrel.add(tally);
                total.inTune.add(inTune);
                total.inTuneNotes += inTuneNotes;
                total.tracker.notes += tracker.notes;
                total.tracker.right += tracker.right;
                total.free.notes += free.notes;
                total.free.right += free.right;
            }
        }
    }
    for (const auto& [name, total] : totals) {
        std::printf("| all %s | %d ", name.c_str(), total.tracker.notes);
        total.kavrel.print();
        std::printf(" %.1f %% | %.1f %% | |\n",
                    bench::PitchTally::share(total.tracker.right, total.tracker.notes),
                    bench::PitchTally::share(total.free.right, total.free.notes));
        if (total.inTune.notes > 0) {
            std::printf("| all %s, in tune | %d ", name.c_str(), total.inTuneNotes);
            total.inTune.print();
            std::printf(" | | |\n");
        }
    }
    return 0;
}
