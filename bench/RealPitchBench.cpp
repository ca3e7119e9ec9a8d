// How often the pitch candidates hold the played pitch on real recordings (../shared/recordings
// or wherever they lie: the path is the one argument), beside two anchors on the same notes:
// aubio's yinfft single-voice tracker (the median pitch of its voiced frames inside each note)
// and the note model run freely over the whole recording (its own notes: a pitch sounding at
// 0.3 or more for at least 5 frames, split at onsets of 0.5 or more; each played note takes the
// heard note overlapping it most).
//
// The saxophone takes (filosax) are used with their annotated notes, alone and mixed with their
// backing (piano, bass and drums) as loud as the sax and 6 dB under it. The solo voices carry no
// annotations: their reference notes are yinfft's own steady stretches (a voiced run at one
// rounded pitch for 80 ms or more), so the tracker's figure there is its own reference, not an
// anchor, and says only how far Kavrel is from a plain tracker.
//
// Taps: each note start tapped late 30 ms on average (sd 35 ms, normal; ten seeds), and exactly;
// the last tap where the last note ends.
//
//   bench_real_pitches RECORDINGS_DIR [verbose 0|1] [lowest MIDI note of the range]
//                      [reach before a tap ms] [way-in weight]
#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PitchTally.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"
#include "song/Song.h"

namespace {

using namespace kavrel;
namespace fs = std::filesystem;

constexpr int kSeeds = 10;
constexpr int kHop = 256;

struct PlayedNote {
    double startMs = 0;
    double endMs = 0;
    int note = 0;
};

struct Recording {
    std::string name;
    std::vector<float> solo;  // the voice or instrument alone, mono
    std::vector<float> backing;
    int rate = 0;
    std::vector<PlayedNote> notes;
};

std::vector<float> monoOf(const fs::path& path, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return {};
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        for (int c = 0; c < info.channels; ++c) {
            mono[i] +=
                frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)] /
                static_cast<float>(info.channels);
        }
    }
    rate = info.samplerate;
    return mono;
}

double numberAfter(const std::string& text, const std::string& key, std::size_t from) {
    const std::size_t at = text.find(key, from);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + key.size());
}

std::vector<PlayedNote> annotatedNotes(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<PlayedNote> notes;
    for (std::size_t at = s.find("\"a_start_time\""); at != std::string::npos;
         at = s.find("\"a_start_time\"", at + 1)) {
        notes.push_back({1000 * numberAfter(s, "\"a_start_time\":", at),
                         1000 * numberAfter(s, "\"a_end_time\":", at),
                         static_cast<int>(numberAfter(s, "\"midi_pitch\":", at))});
    }
    std::sort(notes.begin(), notes.end(),
              [](const PlayedNote& a, const PlayedNote& b) { return a.startMs < b.startMs; });
    return notes;
}

// yinfft's pitch (MIDI, fractional; NAN where unvoiced) every kHop samples.
std::vector<double> yinfftTrack(const std::vector<float>& mono, int rate) {
    aubio_pitch_t* pitch = new_aubio_pitch("yinfft", 2048, kHop, static_cast<uint_t>(rate));
    aubio_pitch_set_unit(pitch, "midi");
    aubio_pitch_set_silence(pitch, -50);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    std::vector<double> track;
    for (std::size_t at = 0; at + kHop <= mono.size(); at += kHop) {
        for (int i = 0; i < kHop; ++i) {
            fvec_set_sample(in, mono[at + static_cast<std::size_t>(i)], static_cast<uint_t>(i));
        }
        aubio_pitch_do(pitch, in, out);
        const double midi = fvec_get_sample(out, 0);
        // Silence reads 0; this aubio's yinfft confidence is not usable as a voicing gate.
        const bool voiced = midi > 30 && midi < 100;
        track.push_back(voiced ? midi : NAN);
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    return track;
}

double msOfHop(std::size_t hop, int rate) {
    return 1000.0 * static_cast<double>(hop * kHop) / rate;
}

// The median of yinfft's voiced pitches inside each note (aubio's window is centred a half
// window later than the hop it is given).
int trackerPitch(const std::vector<double>& track, int rate, const PlayedNote& n) {
    std::vector<double> inside;
    for (std::size_t h = 0; h < track.size(); ++h) {
        const double ms = msOfHop(h, rate) - 1000.0 * 1024 / rate;
        if (ms >= n.startMs && ms < n.endMs && !std::isnan(track[h])) {
            inside.push_back(track[h]);
        }
    }
    if (inside.empty()) {
        return -1;
    }
    std::nth_element(inside.begin(),
                     inside.begin() + static_cast<std::ptrdiff_t>(inside.size() / 2), inside.end());
    return static_cast<int>(std::lround(inside[inside.size() / 2]));
}

// A solo voice's reference notes: runs of voiced frames at one rounded pitch (after a median
// over five hops, which takes out single-hop octave slips), 80 ms or more.
std::vector<PlayedNote> steadyStretches(const std::vector<double>& raw, int rate) {
    std::vector<double> track(raw.size(), NAN);
    for (std::size_t h = 2; h + 2 < raw.size(); ++h) {
        std::vector<double> around(raw.begin() + static_cast<std::ptrdiff_t>(h - 2),
                                   raw.begin() + static_cast<std::ptrdiff_t>(h + 3));
        if (std::none_of(around.begin(), around.end(), [](double v) { return std::isnan(v); })) {
            std::nth_element(around.begin(), around.begin() + 2, around.end());
            track[h] = around[2];
        }
    }
    std::vector<PlayedNote> notes;
    std::size_t from = 0;
    const auto close = [&](std::size_t to) {
        const double startMs = msOfHop(from, rate) - 1000.0 * 1024 / rate;
        const double endMs = msOfHop(to, rate) - 1000.0 * 1024 / rate;
        if (to > from && !std::isnan(track[from]) && endMs - startMs >= 80) {
            notes.push_back({startMs, endMs, static_cast<int>(std::lround(track[from]))});
        }
    };
    for (std::size_t h = 1; h <= track.size(); ++h) {
        const bool same = h < track.size() && !std::isnan(track[h]) && !std::isnan(track[from]) &&
                          std::lround(track[h]) == std::lround(track[from]);
        if (!same) {
            close(h);
            from = h;
        }
    }
    return notes;
}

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

std::shared_ptr<Song> songOf(const std::vector<float>& mono, int rate) {
    auto song = std::make_shared<Song>(rate, static_cast<std::int64_t>(mono.size()),
                                       static_cast<std::int64_t>(mono.size()));
    std::vector<float> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = std::clamp(mono[i], -1.0F, 1.0F);
    }
    song->append(stereo.data(), static_cast<std::int64_t>(mono.size()));
    song->finish();
    return song;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (const float v : x) {
        sum += static_cast<double>(v) * v;
    }
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

std::vector<float> mixed(const Recording& r, double backingDb) {
    std::vector<float> mix = r.solo;
    const double gain =
        rms(r.solo) / std::max(1e-9, rms(r.backing)) * std::pow(10.0, backingDb / 20);
    for (std::size_t i = 0; i < mix.size() && i < r.backing.size(); ++i) {
        mix[i] += static_cast<float>(gain * r.backing[i]);
    }
    // Room for the sum: no clipping.
    float peak = 0;
    for (const float v : mix) {
        peak = std::max(peak, std::abs(v));
    }
    for (float& v : mix) {
        v *= peak > 0.99F ? 0.99F / peak : 1.0F;
    }
    return mix;
}

struct Anchor {
    int notes = 0;
    int right = 0;
};

// Everything of one kind of recording and tapping: Kavrel's guesses (every seed) and the
// anchors (once per note).
struct Total {
    bench::PitchTally kavrel;
    Anchor tracker;
    Anchor free;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr,
                     "usage: bench_real_pitches RECORDINGS_DIR [verbose 0|1]\n"
                     "(the real recordings, e.g. ../shared/recordings: not found here)\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const bool verbose = argc > 2 && std::atoi(argv[2]) != 0;
    PitchCandidateOptions options;
    options.lowestNote = argc > 3 ? std::atoi(argv[3]) : options.lowestNote;
    options.lateTapMs = argc > 4 ? std::atof(argv[4]) : options.lateTapMs;
    options.wayInWeight = argc > 5 ? std::atof(argv[5]) : options.wayInWeight;
    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = backend->noteModel();
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    std::vector<Recording> recordings;
    for (const char* take :
         {"Participant 1/01", "Participant 1/02", "Participant 2/01", "Participant 2/02"}) {
        Recording r;
        r.name = std::string("filosax ") + take;
        const fs::path takeDir = dir / "filosax" / take;
        const std::string backing = fs::path(take).filename().string();
        r.solo = monoOf(takeDir / "Sax.wav", r.rate);
        int rate = 0;
        for (const char* part : {"Piano_Drums.wav", "Bass_Drums.wav"}) {
            const std::vector<float> b = monoOf(dir / "filosax" / "Backing" / backing / part, rate);
            r.backing.resize(std::max(r.backing.size(), b.size()));
            for (std::size_t i = 0; i < b.size(); ++i) {
                r.backing[i] += b[i];
            }
        }
        r.notes = annotatedNotes(takeDir / "annotations.json");
        if (!r.solo.empty() && !r.notes.empty()) {
            recordings.push_back(std::move(r));
        }
    }
    for (const char* voice : {"voice-10.wav", "voice-14.wav"}) {
        Recording r;
        r.name = voice;
        r.solo = monoOf(dir / voice, r.rate);
        if (!r.solo.empty()) {
            r.notes = steadyStretches(yinfftTrack(r.solo, r.rate), r.rate);
        }
        if (!r.notes.empty()) {
            recordings.push_back(std::move(r));
        }
    }
    std::map<std::string, Total> totals;
    std::printf(
        "| recording | mix | taps | notes | first | among three | within an octave | orange of "
        "right | orange of wrong (wrong) | yinfft | model alone |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Recording& r : recordings) {
        const std::vector<double> backings =
            r.backing.empty() ? std::vector<double>{NAN} : std::vector<double>{NAN, 0, -6};
        for (const double db : backings) {
            const std::vector<float> audio = std::isnan(db) ? r.solo : mixed(r, db);
            const NoteModelRun run = activationsOf(
                *load.model, modelInputOf(*songOf(audio, r.rate), *backend->resampler()));
            if (!run.ok()) {
                std::fprintf(stderr, "the model failed: %s\n", run.error.c_str());
                return 1;
            }
            const std::vector<double> track = yinfftTrack(audio, r.rate);
            const std::vector<PlayedNote> heard = freeNotes(run.activations);
            Anchor tracker;
            Anchor free;
            for (const PlayedNote& n : r.notes) {
                ++tracker.notes;
                ++free.notes;
                tracker.right += trackerPitch(track, r.rate, n) == n.note ? 1 : 0;
                free.right += freePitch(heard, n) == n.note ? 1 : 0;
            }
            std::vector<double> starts;
            for (const PlayedNote& n : r.notes) {
                starts.push_back(n.startMs);
            }
            for (const bench::TapModel model : {bench::TapModel::Late, bench::TapModel::Exact}) {
                bench::PitchTally tally;
                const int seeds = model == bench::TapModel::Late ? kSeeds : 1;
                for (int seed = 0; seed < seeds; ++seed) {
                    std::vector<double> taps =
                        bench::tapsOf(starts, model, 100U + static_cast<unsigned>(seed));
                    taps.push_back(std::max(r.notes.back().endMs, taps.back() + 20));
                    const std::vector<NoteCandidates> found =
                        pitchCandidates(run.activations, taps, options);
                    for (std::size_t i = 0; i < r.notes.size(); ++i) {
                        tally.add(found[i], r.notes[i].note);
                        if (verbose && seed == 0 &&
                            (found[i].notes.empty() || found[i].notes[0] != r.notes[i].note)) {
                            std::printf("  %.0f ms played %d tapped %+.0f got", r.notes[i].startMs,
                                        r.notes[i].note, taps[i] - starts[i]);
                            for (const int n : found[i].notes) {
                                std::printf(" %d", n);
                            }
                            std::printf(" conf %.2f\n", found[i].confidence);
                        }
                    }
                }
                std::printf("| %s | %s | %s | %zu ", r.name.c_str(),
                            std::isnan(db) ? "alone" : (db == 0 ? "backing 0 dB" : "backing -6 dB"),
                            bench::nameOf(model), r.notes.size());
                tally.print();
                std::printf(" %.1f %% | %.1f %% |\n",
                            bench::PitchTally::share(tracker.right, tracker.notes),
                            bench::PitchTally::share(free.right, free.notes));
                const bool sax = !r.backing.empty();
                Total& total = totals[std::string(sax ? "saxophone | " : "voices | ") +
                                      (std::isnan(db) ? "alone" : "with backing") + " | " +
                                      bench::nameOf(model)];
                total.kavrel.add(tally);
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
        std::printf(" %.1f %% | %.1f %% |\n",
                    bench::PitchTally::share(total.tracker.right, total.tracker.notes),
                    bench::PitchTally::share(total.free.right, total.free.notes));
    }
    return 0;
}
