#pragma once

#include <cstddef>
#include <vector>

namespace kavrel {

// The note model's activations, 0..1 per frame of 256 samples at 22,050 Hz: whether each of the
// piano's 88 pitches sounds (notes) or starts (onsets), and, for one window of the model only,
// the finer pitch contour, three bins per semitone over the same range (nothing reads it over a
// whole song, where it would be more than half of the memory).
struct PitchActivations {
    static constexpr int kPitches = 88;
    static constexpr int kLowestMidiNote = 21;  // A0
    static constexpr int kContourBins = 3 * kPitches;

    int frames = 0;
    std::vector<float> notes;     // frames × kPitches, frame by frame
    std::vector<float> onsets;    // frames × kPitches
    std::vector<float> contours;  // frames × kContourBins

    float note(int frame, int pitch) const { return notes[index(frame, pitch, kPitches)]; }
    float onset(int frame, int pitch) const { return onsets[index(frame, pitch, kPitches)]; }
    float contour(int frame, int bin) const { return contours[index(frame, bin, kContourBins)]; }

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
