#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrel {

// One activation, 0..1, kept in 16 bits: a whole song's notes and onsets take half the memory
// of floats, and a level is off by at most 8e-6, far below anything that reads them.
class Activation {
  public:
    Activation() = default;
    Activation(float level)  // NOLINT(google-explicit-constructor): a level stands for one
        : stored_(static_cast<std::uint16_t>(
              std::lround(std::clamp(level, 0.0F, 1.0F) * static_cast<float>(kFull)))) {}
    operator float() const {  // NOLINT(google-explicit-constructor)
        return static_cast<float>(stored_) / static_cast<float>(kFull);
    }
    friend bool operator==(Activation, Activation) = default;

  private:
    static constexpr std::uint16_t kFull = 65535;
    std::uint16_t stored_ = 0;
};

// The note model's activations, 0..1 per frame of 256 samples at 22,050 Hz: whether each of the
// piano's 88 pitches sounds (notes) or starts (onsets), and, for one window of the model only,
// the finer pitch contour, three bins per semitone over the same range (nothing reads it over a
// whole song, where it would be more than half of the memory).
struct PitchActivations {
    static constexpr int kPitches = 88;
    static constexpr int kLowestMidiNote = 21;  // A0
    static constexpr int kContourBins = 3 * kPitches;

    int frames = 0;
    std::vector<Activation> notes;   // frames × kPitches, frame by frame
    std::vector<Activation> onsets;  // frames × kPitches
    std::vector<float> contours;     // frames × kContourBins

    float note(int frame, int pitch) const { return notes[index(frame, pitch, kPitches)]; }
    float onset(int frame, int pitch) const { return onsets[index(frame, pitch, kPitches)]; }
    float contour(int frame, int bin) const { return contours[index(frame, bin, kContourBins)]; }

    // Whether the notes and onsets of every frame are there: what the model gave for a whole
    // song, not a run stopped before its first frame.
    bool holdsEveryFrame() const {
        return frames > 0 &&
               onsets.size() >= static_cast<std::size_t>(frames) * std::size_t{kPitches} &&
               notes.size() == onsets.size();
    }

    // Makes room for `frames` frames of notes and onsets.
    void reserve(int frames);
    // Keeps the first `frames` frames at most.
    void truncate(int frames);
    // Appends `count` frames of the notes and onsets of `other` from `first` on.
    void append(const PitchActivations& other, int first, int count);

  private:
    static std::size_t index(int frame, int column, int columns) {
        return static_cast<std::size_t>(frame) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    }
};

}  // namespace kavrel
