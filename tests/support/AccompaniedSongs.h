#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "RenderedSongs.h"

namespace kavrel::testing {

// What plays under a melody on channel 0: nothing, a pad and a bass 6 dB under it, or those
// with drums at the melody's level.
enum class Backing { None, PadAndBass, Drums };

// GM channel volume is 40·log10(value / 127) dB: 90 is 6 dB under full.
inline constexpr std::uint8_t kSixDbUnder = 90;

// A bass on every beat (channel 1), a pad chord a bar long (channel 2) through C, F, G and C
// from C3 up, and with drums a kick or snare on every beat and hi-hats on every half beat
// (channel 9), from `fromMs` to `endMs` at `bpm`.
inline std::vector<SongNote> accompaniment(double bpm, double fromMs, double endMs,
                                           Backing backing) {
    std::vector<SongNote> notes;
    if (backing == Backing::None) {
        return notes;
    }
    const double beatMs = 60000.0 / bpm;
    static const std::uint8_t kRoots[] = {48, 53, 55, 48};
    int beat = 0;
    for (double at = fromMs; at < endMs; at += beatMs, ++beat) {
        const std::uint8_t root = kRoots[(beat / 4) % 4];
        notes.push_back({at, 0.9 * beatMs, 1, static_cast<std::uint8_t>(root - 12), 100});
        if (beat % 4 == 0) {
            for (const int step : {0, 4, 7}) {
                notes.push_back(
                    {at, 4 * beatMs - 20, 2, static_cast<std::uint8_t>(root + step), 90});
            }
        }
        if (backing == Backing::Drums) {
            notes.push_back({at, 50, 9, static_cast<std::uint8_t>(beat % 2 == 0 ? 36 : 38), 110});
            notes.push_back({at, 30, 9, 42, 80});
            notes.push_back({at + beatMs / 2, 30, 9, 42, 70});
        }
    }
    return notes;
}

// `melody` (channel 0) played by General MIDI `program` over `backing` (fingered bass, warm pad)
// at `bpm` from `fromMs` to `endMs`, into a song of `totalMs`.
inline std::shared_ptr<Song> renderAccompanied(std::vector<SongNote> melody, std::uint8_t program,
                                               Backing backing, double bpm, double fromMs,
                                               double endMs, double totalMs) {
    std::vector<ChannelProgram> programs = {{0, program}};
    const std::vector<SongNote> backingNotes = accompaniment(bpm, fromMs, endMs, backing);
    melody.insert(melody.end(), backingNotes.begin(), backingNotes.end());
    if (backing != Backing::None) {
        programs.push_back({1, 33});
        programs.push_back({2, 89});
    }
    std::vector<ShortMessage> setup;
    for (const std::uint8_t channel : {1, 2, 9}) {
        setup.push_back({static_cast<std::uint8_t>(0xB0 | channel), 7, kSixDbUnder});
    }
    return renderSong(melody, programs, totalMs, setup);
}

// A tune of `count` notes from `leadInMs` at `bpm` that a pitch finder can get wrong: steps,
// leaps up to an octave and repeated notes between A3 and A5 (over the pad's C3–G4), eighths
// to halves, legato; the same for the same `seed`.
inline std::vector<SongNote> leapingMelody(unsigned seed, int count, double bpm, double leadInMs) {
    static const int kSixteenths[] = {2, 2, 3, 4, 4, 6, 8};
    static const int kSteps[] = {-12, -7, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 7, 12};
    std::mt19937 random(seed);
    const auto pick = [&random](int size) { return static_cast<int>(random() % size); };
    std::vector<SongNote> notes;
    double at = leadInMs;
    int note = 69;
    for (int i = 0; i < count; ++i) {
        const double lengthMs = kSixteenths[pick(std::size(kSixteenths))] * 15000.0 / bpm;
        int next = note + kSteps[pick(std::size(kSteps))];
        if (next < 57 || next > 81) {
            next = note - (next - note);
        }
        note = next;
        notes.push_back({at, 0.92 * lengthMs, 0, static_cast<std::uint8_t>(note), 100});
        at += lengthMs;
    }
    return notes;
}

}  // namespace kavrel::testing
