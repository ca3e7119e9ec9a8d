#pragma once

// The real recordings the pitch benchmarks read (they are not part of the project: each bench
// takes their folder as an argument): the filosax saxophone takes with their annotated notes
// and their backing; a solo singer annotated by ear (vocadito's track 1 with its annotators'
// notes, as mirdata's test resources ship them); and two more solo singers without annotations,
// whose reference notes come from aubio's yinfft on the solo voice.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "song/Song.h"

namespace kavrel::bench {

struct PlayedNote {
    double startMs = 0;
    double endMs = 0;
    int note = 0;  // MIDI
    // Where the reference heard its pitch (MIDI with a fraction; NAN when only the note is known).
    double pitch = NAN;
};

struct Recording {
    std::string name;
    std::vector<float> solo;     // the voice or instrument alone, mono
    std::vector<float> backing;  // its accompaniment, mono; empty when it has none
    int rate = 0;
    std::vector<PlayedNote> notes;
    bool voice = false;
    bool byEar = false;  // the reference is people's, not a pitch tracker's
};

// Every recording found under `shared` (../shared/recordings) and, when given, `vocadito`
// (mirdata's tests/resources/mir_datasets/vocadito, or a folder holding vocadito_1.wav and
// vocadito_1_notesA1.csv). The annotated voice is sung
// alone and, as a voice over a real backing, over the first filosax backing looped under it.
std::vector<Recording> realRecordings(const std::filesystem::path& shared,
                                      const std::filesystem::path& vocadito);

// The solo mixed with its backing `backingDb` under the solo's level (NAN: the solo alone),
// scaled down where the sum would clip.
std::vector<float> mixed(const Recording& recording, double backingDb);

// yinfft's pitch (MIDI, fractional; NAN where unvoiced) every kTrackerHop samples, and the
// median of its voiced pitches inside a note (-1 when none).
inline constexpr int kTrackerHop = 256;
std::vector<double> yinfftTrack(const std::vector<float>& mono, int rate);
int trackerPitch(const std::vector<double>& track, int rate, const PlayedNote& note);

std::shared_ptr<Song> songOf(const std::vector<float>& mono, int rate);

const char* nameOf(double backingDb);  // "alone", "backing 0 dB", "backing -6 dB"

}  // namespace kavrel::bench
