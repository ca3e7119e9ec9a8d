// The "音域" against real sound: how often the first pitch candidate (and any of the three) is
// the note sung or played, and how many first guesses are an octave, a twelfth or two octaves
// off, with the old default range C3–C6, a wider default E2–C6, and the range lineRangeOf finds
// from the tapped line (and a few other ways of finding it, for comparison). Material: the two
// solo singers voice-10 and voice-14, and the four filosax saxophone takes alone and mixed with
// both their backing tracks as loud as the sax and 6 dB under it.
//
// The singers come without note annotations: the reference is made here with aubio's yinfft on
// the solo voice (window 2048, hop 256 at 44.1 kHz, frames louder than -45 dB): a note is a run
// of such frames whose median pitch stays within 0.75 semitone of where it started, at least
// 100 ms long; its pitch is the rounded median of its frames. The saxophone's notes are the data
// set's own (a_start_time, a_end_time, midi_pitch).
//
// Taps: one at each note start and one at the last note's end, tapped as people tap along, late
// by 30 ms on average with a normal spread of 35 ms (five tappings, fixed seeds), and exactly on
// the starts as the other anchor.
//
//   bench_line_range RECORDINGS   (the shared recordings folder, e.g. ../shared/recordings)
#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "pitch/LineRange.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"
#include "song/Song.h"

namespace {

using namespace kavrel;

struct RefNote {
    double startMs;
    double endMs;
    int note;
};

struct Material {
    std::string name;
    std::vector<float> mono;  // 44.1 kHz
    std::vector<RefNote> notes;
};

constexpr int kRate = 44100;

std::vector<float> readMono(const std::filesystem::path& path) {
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
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum +=
                frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        }
        mono[i] = sum / static_cast<float>(info.channels);
    }
    return mono;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (const float v : x) {
        sum += static_cast<double>(v) * v;
    }
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The solo voice's notes as yinfft hears them (see the top).
std::vector<RefNote> trackedNotes(const std::vector<float>& mono) {
    constexpr uint_t kHop = 256;
    constexpr uint_t kWindow = 2048;
    aubio_pitch_t* pitch = new_aubio_pitch("yinfft", kWindow, kHop, kRate);
    aubio_pitch_set_unit(pitch, "midi");
    aubio_pitch_set_silence(pitch, -45);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    std::vector<double> midi;
    for (std::size_t at = 0; at + kHop <= mono.size(); at += kHop) {
        std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(at), kHop, in->data);
        aubio_pitch_do(pitch, in, out);
        // yinfft's confidence reads below 0 on this voice throughout: aubio's silence gate
        // (0 Hz under -45 dB) and a pitch a voice can have say what is sung.
        const bool voiced = out->data[0] > 30 && out->data[0] < 90;
        midi.push_back(voiced ? out->data[0] : -1.0);
    }
    del_fvec(in);
    del_fvec(out);
    del_aubio_pitch(pitch);
    const double frameMs = 1000.0 * kHop / kRate;
    std::vector<RefNote> notes;
    std::vector<double> run;
    std::size_t runStart = 0;
    const auto close = [&](std::size_t end) {
        if (run.size() * frameMs >= 100) {
            notes.push_back({static_cast<double>(runStart) * frameMs,
                             static_cast<double>(end) * frameMs,
                             static_cast<int>(std::lround(median(run)))});
        }
        run.clear();
    };
    for (std::size_t f = 0; f < midi.size(); ++f) {
        // Smoothed over 5 frames, so that one stray frame neither ends nor starts a note.
        std::vector<double> around;
        for (std::size_t g = f >= 2 ? f - 2 : 0; g < std::min(midi.size(), f + 3); ++g) {
            if (midi[g] > 0) {
                around.push_back(midi[g]);
            }
        }
        if (midi[f] < 0 || around.size() < 3) {
            close(f);
            continue;
        }
        const double here = median(around);
        if (!run.empty() && std::abs(here - median(run)) > 0.75) {
            close(f);
        }
        if (run.empty()) {
            runStart = f;
        }
        run.push_back(here);
    }
    close(midi.size());
    return notes;
}

std::vector<RefNote> annotatedNotes(const std::filesystem::path& json) {
    std::ifstream file(json);
    const nlohmann::json data = nlohmann::json::parse(file);
    std::vector<RefNote> notes;
    for (const auto& n : data["notes"]) {
        notes.push_back({n["a_start_time"].get<double>() * 1000,
                         n["a_end_time"].get<double>() * 1000, n["midi_pitch"].get<int>()});
    }
    std::sort(notes.begin(), notes.end(),
              [](const RefNote& a, const RefNote& b) { return a.startMs < b.startMs; });
    return notes;
}

std::shared_ptr<Song> songOf(const std::vector<float>& mono) {
    auto song = std::make_shared<Song>(kRate, static_cast<std::int64_t>(mono.size()),
                                       static_cast<std::int64_t>(mono.size()));
    std::vector<float> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = std::clamp(mono[i], -1.0F, 1.0F);
    }
    song->append(stereo.data(), static_cast<std::int64_t>(mono.size()));
    song->finish();
    return song;
}

struct Tally {
    int notes = 0, first = 0, three = 0, overtone = 0, below = 0, belowRight = 0;
    void add(const NoteCandidates& c, int played) {
        ++notes;
        const bool right = !c.notes.empty() && c.notes[0] == played;
        first += right ? 1 : 0;
        three += std::find(c.notes.begin(), c.notes.end(), played) != c.notes.end() ? 1 : 0;
        const int off = c.notes.empty() ? 0 : std::abs(c.notes[0] - played);
        overtone += (off == 12 || off == 19 || off == 24) ? 1 : 0;
        below += played < 48 ? 1 : 0;
        belowRight += played < 48 && right ? 1 : 0;
    }
    void add(const Tally& t) {
        notes += t.notes, first += t.first, three += t.three, overtone += t.overtone;
        below += t.below, belowRight += t.belowRight;
    }
};

struct Way {
    const char* name;
    std::optional<NoteRange> fixed;
    LineRangeOptions finding;
};

std::vector<double> tapsOf(const std::vector<RefNote>& notes, std::mt19937* random) {
    std::normal_distribution<double> late(30, 35);
    std::vector<double> taps;
    for (const RefNote& n : notes) {
        const double tap = n.startMs + (random ? late(*random) : 0.0);
        taps.push_back(std::max(taps.empty() ? 0.0 : taps.back() + 1, tap));
    }
    taps.push_back(std::max(taps.back() + 1, notes.back().endMs));
    return taps;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::filesystem::exists(std::filesystem::path(argv[1]) / "voice-10.wav")) {
        std::fprintf(stderr,
                     "usage: bench_line_range RECORDINGS (the shared recordings folder with "
                     "voice-10.wav, voice-14.wav and filosax/; not found)\n");
        return 1;
    }
    const std::filesystem::path root = argv[1];
    std::vector<Material> materials;
    for (const char* voice : {"voice-10", "voice-14"}) {
        Material m{voice, readMono(root / (std::string(voice) + ".wav")), {}};
        m.notes = trackedNotes(m.mono);
        materials.push_back(std::move(m));
    }
    for (const char* player : {"Participant 1", "Participant 2"}) {
        for (const char* take : {"01", "02"}) {
            const auto dir = root / "filosax" / player / take;
            const std::vector<float> sax = readMono(dir / "Sax.wav");
            std::vector<float> backing =
                readMono(root / "filosax" / "Backing" / take / "Piano_Drums.wav");
            const std::vector<float> bass =
                readMono(root / "filosax" / "Backing" / take / "Bass_Drums.wav");
            for (std::size_t i = 0; i < backing.size() && i < bass.size(); ++i) {
                backing[i] += bass[i];
            }
            const std::vector<RefNote> notes = annotatedNotes(dir / "annotations.json");
            const std::string name = std::string("sax ") + player[12] + "/" + take;
            for (const double db : {-100.0, 0.0, -6.0}) {
                const double gain =
                    db < -60 ? 0.0 : rms(sax) / rms(backing) * std::pow(10, db / 20);
                std::vector<float> mix = sax;
                for (std::size_t i = 0; i < mix.size() && i < backing.size(); ++i) {
                    mix[i] = 0.5F * (mix[i] + static_cast<float>(gain) * backing[i]);
                }
                materials.push_back({name + (db < -60  ? " alone"
                                             : db == 0 ? " +backing 0 dB"
                                                       : " +backing -6 dB"),
                                     mix, notes});
            }
        }
    }
    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = backend->noteModel();
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    LineRangeOptions tight;
    tight.endShare = 0;
    tight.margin = 1;
    LineRangeOptions loose;
    loose.endShare = 0.1;
    loose.margin = 3;
    LineRangeOptions wideSearch;
    wideSearch.searched = {36, 96};
    const std::vector<Way> ways = {
        {"C3-C6 (old default)", NoteRange{48, 84}, {}},
        {"E2-C6 (wider default)", NoteRange{40, 84}, {}},
        {"C2-C7 (searched)", NoteRange{36, 96}, {}},
        {"found (5 %, ±2, as the window)", std::nullopt, {}},
        {"found (ends, ±1)", std::nullopt, tight},
        {"found (10 %, ±3)", std::nullopt, loose},
        {"found in C2-C7", std::nullopt, wideSearch},
    };
    for (const bool late : {true, false}) {
        std::printf(
            "\n%s\n\n| material | notes (below C3) | range way | first right | among three "
            "| octave/twelfth of first | below C3 right | found range |\n"
            "|---|---|---|---|---|---|---|---|\n",
            late ? "taps late 30 ± 35 ms (normal), five tappings" : "taps exact");
        std::vector<Tally> totals(ways.size());
        for (const Material& m : materials) {
            const NoteModelRun run =
                activationsOf(*load.model, modelInputOf(*songOf(m.mono), *backend->resampler()));
            if (!run.ok()) {
                std::fprintf(stderr, "%s: %s\n", m.name.c_str(), run.error.c_str());
                return 1;
            }
            for (std::size_t w = 0; w < ways.size(); ++w) {
                Tally tally;
                std::string found;
                for (int tapping = 0; tapping < (late ? 5 : 1); ++tapping) {
                    std::mt19937 random(static_cast<unsigned>(tapping + 1));
                    const std::vector<double> taps = tapsOf(m.notes, late ? &random : nullptr);
                    std::optional<NoteRange> range = ways[w].fixed;
                    if (!range) {
                        range = lineRangeOf(run.activations, taps, ways[w].finding);
                        found += range ? " " + std::to_string(range->lowest) + "-" +
                                             std::to_string(range->highest)
                                       : " none";
                    }
                    PitchCandidateOptions options;
                    options.lowestNote = range ? range->lowest : 48;
                    options.highestNote = range ? range->highest : 84;
                    const auto candidates = pitchCandidates(run.activations, taps, options);
                    for (std::size_t i = 0; i < m.notes.size(); ++i) {
                        tally.add(candidates[i], m.notes[i].note);
                    }
                }
                totals[w].add(tally);
                int lo = 127, hi = 0;
                for (const RefNote& n : m.notes) {
                    lo = std::min(lo, n.note), hi = std::max(hi, n.note);
                }
                std::printf(
                    "| %s | %zu (%d) notes %d-%d | %s | %.1f %% | %.1f %% | %.1f %% | %d/%d |%s "
                    "|\n",
                    m.name.c_str(), m.notes.size(), tally.below / (late ? 5 : 1), lo, hi,
                    ways[w].name, 100.0 * tally.first / tally.notes,
                    100.0 * tally.three / tally.notes, 100.0 * tally.overtone / tally.notes,
                    tally.belowRight, tally.below, found.c_str());
            }
        }
        for (std::size_t w = 0; w < ways.size(); ++w) {
            const Tally& t = totals[w];
            std::printf("| all | %d | %s | %.1f %% | %.1f %% | %.1f %% | %d/%d | |\n", t.notes,
                        ways[w].name, 100.0 * t.first / t.notes, 100.0 * t.three / t.notes,
                        100.0 * t.overtone / t.notes, t.belowRight, t.below);
        }
    }
    return 0;
}
