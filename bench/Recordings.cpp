/*
 * Loads real solo recordings with their reference notes, mixes backings under them and runs
 * aubio's yinfft tracker as a yardstick for pitch benches. realRecordings gathers audio and notes
 * from disk. A caller then passes each recording through mixed, and the result to yinfftTrack for
 * the tracker's pitches and to songOf for the note model's input. A track holds one MIDI pitch per
 * hop, and msOfHop alone turns hop indices into times, both when reference notes are cut from a
 * track and when trackerPitch reads one note out of it. NaN has two meanings here: an unvoiced hop
 * in a track, and "no backing" as a level.
 */
#include "Recordings.h"

#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kavrel::bench {

namespace {

namespace fs = std::filesystem;

// In samples. The tracker is created with this window and msOfHop takes half of it off, so both
// must use the same value.
constexpr int kTrackerWindow = 2048;

// Averages the channels of each frame, so a stereo pair of 0.4 and 0.2 gives 0.3. A file that
// can't be opened gives an empty vector and leaves `rate` as it was; callers take the empty vector
// as "not there".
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
    const auto channels = static_cast<std::size_t>(info.channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += frames[i * channels + c];
        }
        mono[i] = sum / static_cast<float>(channels);
    }
    rate = info.samplerate;
    return mono;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (const float v : x) {
        sum += static_cast<double>(v) * v;
    }
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

void sortByStart(std::vector<PlayedNote>& notes) {
    std::sort(notes.begin(), notes.end(),
              [](const PlayedNote& a, const PlayedNote& b) { return a.startMs < b.startMs; });
}

// A file that can't be opened gives no notes, while malformed JSON throws from the parser. Times
// are turned from seconds into milliseconds.
std::vector<PlayedNote> filosaxNotes(const fs::path& json) {
    std::ifstream file(json);
    if (!file) {
        return {};
    }
    const nlohmann::json data = nlohmann::json::parse(file);
    std::vector<PlayedNote> notes;
    for (const auto& n : data["notes"]) {
        notes.push_back({n["a_start_time"].get<double>() * 1000,
                         n["a_end_time"].get<double>() * 1000, n["midi_pitch"].get<int>()});
    }
    sortByStart(notes);
    return notes;
}

// vocadito's notes: one per line, "start s, frequency Hz, duration s".
std::vector<PlayedNote> vocaditoNotes(const fs::path& csv) {
    std::ifstream file(csv);
    std::vector<PlayedNote> notes;
    std::string line;
    while (std::getline(file, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        double start = 0;
        double hz = 0;
        double duration = 0;
        // A line that doesn't start with three numbers, such as a header, is skipped, and so is a
        // frequency of zero or less, which has no logarithm. 450 Hz gives 69.39: the note is 69,
        // and the unrounded pitch is kept beside it to show how far off the semitone it was sung.
        if (fields >> start >> hz >> duration && hz > 0) {
            const double pitch = 69 + 12 * std::log2(hz / 440);
            notes.push_back({1000 * start, 1000 * (start + duration),
                             static_cast<int>(std::lround(pitch)), pitch});
        }
    }
    sortByStart(notes);
    return notes;
}

// Takes its own copy because nth_element reorders it. `v` must not be empty; with an even count
// the upper of the two middle values is returned, so 60, 61, 62, 63 gives 62.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double msOfHop(std::size_t hop, int rate) {
    // aubio's window ends with the hop it is given: its pitch is that of the window's middle.
    return 1000.0 * (static_cast<double>(hop + 1) * kTrackerHop - kTrackerWindow / 2.0) / rate;
}

// A solo voice's reference notes from the tracker: runs of voiced hops (smoothed over five, so
// that one stray hop neither ends nor starts a note) whose pitch stays within 0.75 semitone of
// the run's median, 100 ms or more, each the rounded median of its hops.
std::vector<PlayedNote> trackedNotes(const std::vector<double>& track, int rate) {
    std::vector<PlayedNote> notes;
    std::vector<double> run;
    std::size_t runStart = 0;
    // Ends the run before hop `end`, which is not part of it. A run that is too short is dropped,
    // but cleared all the same so that the next one starts fresh.
    const auto close = [&](std::size_t end) {
        const double startMs = msOfHop(runStart, rate);
        const double endMs = msOfHop(end, rate);
        if (!run.empty() && endMs - startMs >= 100) {
            const double pitch = median(run);
            notes.push_back({startMs, endMs, static_cast<int>(std::lround(pitch)), pitch});
        }
        run.clear();
    };
    for (std::size_t h = 0; h < track.size(); ++h) {
        std::vector<double> around;
        for (std::size_t g = h >= 2 ? h - 2 : 0; g < std::min(track.size(), h + 3); ++g) {
            if (!std::isnan(track[g])) {
                around.push_back(track[g]);
            }
        }
        if (std::isnan(track[h]) || around.size() < 3) {
            close(h);
            continue;
        }
        // With hops 60, 60, 72, 60, 60 around it, the stray 72 is read as 60.
        const double here = median(around);
        // Measured against the whole run's median rather than the previous hop, so a slow glide is
        // split too once it has drifted far enough. The hop that broke the run then opens the next
        // one.
        if (!run.empty() && std::abs(here - median(run)) > 0.75) {
            close(h);
        }
        if (run.empty()) {
            runStart = h;
        }
        run.push_back(here);
    }
    // A note still sounding at the end of the track has no later hop to close it.
    close(track.size());
    return notes;
}

std::vector<float> backingOf(const fs::path& filosax, const std::string& take, int& rate) {
    std::vector<float> backing;
    for (const char* part : {"Piano_Drums.wav", "Bass_Drums.wav"}) {
        const std::vector<float> b = monoOf(filosax / "Backing" / take / part, rate);
        // Grows to the longer part and never shrinks; the new samples are zero, so a part that is
        // missing or shorter simply adds nothing there.
        backing.resize(std::max(backing.size(), b.size()));
        for (std::size_t i = 0; i < b.size(); ++i) {
            backing[i] += b[i];
        }
    }
    return backing;
}

}  // namespace

std::vector<Recording> realRecordings(const fs::path& shared, const fs::path& vocadito) {
    std::vector<Recording> recordings;
    const fs::path filosax = shared / "filosax";
    for (const char* take :
         {"Participant 1/01", "Participant 1/02", "Participant 2/01", "Participant 2/02"}) {
        Recording r;
        r.name = std::string("filosax ") + take;
        r.solo = monoOf(filosax / take / "Sax.wav", r.rate);
        // Kept apart from r.rate, which must stay the solo's own.
        int rate = 0;
        // The backing is found by the take's last folder alone: both participants' "01" share one.
        r.backing = backingOf(filosax, fs::path(take).filename().string(), rate);
        r.notes = filosaxNotes(filosax / take / "annotations.json");
        r.byEar = true;
        if (!r.solo.empty() && !r.notes.empty()) {
            recordings.push_back(std::move(r));
        }
    }
    if (!vocadito.empty()) {
        Recording r;
        r.name = "vocadito_1";
        // As mirdata's test resources lay them out, or all in one folder.
        const auto inside = [&](const char* folder, const char* file) {
            return fs::exists(vocadito / folder / file) ? vocadito / folder / file
                                                        : vocadito / file;
        };
        r.solo = monoOf(inside("Audio", "vocadito_1.wav"), r.rate);
        int rate = 0;
        r.backing = backingOf(filosax, "01", rate);
        r.notes = vocaditoNotes(inside("Annotations/Notes", "vocadito_1_notesA1.csv"));
        r.voice = true;
        r.byEar = true;
        if (!r.solo.empty() && !r.notes.empty()) {
            recordings.push_back(std::move(r));
        }
    }
    for (const char* voice : {"voice-10", "voice-14"}) {
        Recording r;
        r.name = voice;
        r.solo = monoOf(shared / (std::string(voice) + ".wav"), r.rate);
        // These voices have no annotation, so the tracker's own output, cut into notes, becomes
        // their reference.
        r.notes = trackedNotes(yinfftTrack(r.solo, r.rate), r.rate);
        r.voice = true;
        if (!r.solo.empty() && !r.notes.empty()) {
            recordings.push_back(std::move(r));
        }
    }
    return recordings;
}

std::vector<float> mixed(const Recording& r, double backingDb) {
    std::vector<float> mix = r.solo;
    if (std::isnan(backingDb) || r.backing.empty()) {
        return mix;
    }
    // Brings the backing to the solo's RMS, then shifts it by the decibels asked for: a solo at
    // 0.1 over a backing at 0.2 with -6 dB gives 0.5 * 0.501, about 0.25. The floor keeps a silent
    // backing from dividing by zero.
    const double gain =
        rms(r.solo) / std::max(1e-9, rms(r.backing)) * std::pow(10.0, backingDb / 20);
    // A backing shorter than the solo is looped under it.
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] += static_cast<float>(gain * r.backing[i % r.backing.size()]);
    }
    float peak = 0;
    for (const float v : mix) {
        peak = std::max(peak, std::abs(v));
    }
    // The whole mix is scaled by one factor, which keeps the balance between solo and backing; a
    // mix that peaks at 0.99 or less is left alone.
    for (float& v : mix) {
        v *= peak > 0.99F ? 0.99F / peak : 1.0F;
    }
    return mix;
}

std::vector<double> yinfftTrack(const std::vector<float>& mono, int rate) {
    aubio_pitch_t* pitch =
        new_aubio_pitch("yinfft", kTrackerWindow, kTrackerHop, static_cast<uint_t>(rate));
    aubio_pitch_set_unit(pitch, "midi");
    aubio_pitch_set_silence(pitch, -50);
    fvec_t* in = new_fvec(kTrackerHop);
    fvec_t* out = new_fvec(1);
    std::vector<double> track;
    // The hops go in order because the tracker's window spans earlier ones. A tail shorter than a
    // hop is left out.
    for (std::size_t at = 0; at + kTrackerHop <= mono.size(); at += kTrackerHop) {
        std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(at), kTrackerHop, in->data);
        aubio_pitch_do(pitch, in, out);
        // Silence reads 0 and this aubio's yinfft confidence is no voicing gate: a pitch a voice
        // or a saxophone can have says what sounds.
        const double midi = out->data[0];
        // An unvoiced hop still gets an entry, since the index is what gives a hop its time.
        track.push_back(midi > 30 && midi < 100 ? midi : NAN);
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    return track;
}

// The rounded median of the voiced hops from the note's start up to, but not including, its end; a
// few octave slips don't move it. -1, which matches no played note, when none is voiced.
int trackerPitch(const std::vector<double>& track, int rate, const PlayedNote& note) {
    std::vector<double> inside;
    for (std::size_t h = 0; h < track.size(); ++h) {
        const double ms = msOfHop(h, rate);
        if (ms >= note.startMs && ms < note.endMs && !std::isnan(track[h])) {
            inside.push_back(track[h]);
        }
    }
    return inside.empty() ? -1 : static_cast<int>(std::lround(median(inside)));
}

std::shared_ptr<Song> songOf(const std::vector<float>& mono, int rate) {
    auto song = std::make_shared<Song>(rate, static_cast<std::int64_t>(mono.size()),
                                       static_cast<std::int64_t>(mono.size()));
    std::vector<float> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // The same sample goes to left and right, as the song is filled with interleaved stereo;
        // its lengths are counted in frames, hence mono.size() and not stereo.size().
        stereo[2 * i] = stereo[2 * i + 1] = std::clamp(mono[i], -1.0F, 1.0F);
    }
    song->append(stereo.data(), static_cast<std::int64_t>(mono.size()));
    song->finish();
    return song;
}

const char* nameOf(double backingDb) {
    // NaN has to be tested first: it equals nothing, so it would otherwise fall through to the -6
    // dB label.
    if (std::isnan(backingDb)) {
        return "alone";
    }
    return backingDb == 0 ? "backing 0 dB" : "backing -6 dB";
}

}  // namespace kavrel::bench
