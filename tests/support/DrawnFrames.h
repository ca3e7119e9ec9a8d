#pragma once

#include <cstddef>

#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"
#include "pitch/PitchActivations.h"

namespace kavrel::testing {

// Silent activations of `frames` frames, with pitches set by hand frame by frame.
struct DrawnFrames {
    PitchActivations a;

    explicit DrawnFrames(int frames) {
        a.frames = frames;
        a.notes.assign(static_cast<std::size_t>(frames) * PitchActivations::kPitches, 0.0F);
        a.onsets.assign(a.notes.size(), 0.0F);
    }
    static std::size_t at(int frame, int midi) {
        return static_cast<std::size_t>(frame) * PitchActivations::kPitches +
               static_cast<std::size_t>(midi - PitchActivations::kLowestMidiNote);
    }
    DrawnFrames& onset(int frame, int midi, float level) {
        a.onsets[at(frame, midi)] = level;
        return *this;
    }
    // The pitch sounds from `frame` on, without an onset.
    DrawnFrames& sound(int frame, int midi, float level) {
        return sound(frame, a.frames, midi, level);
    }
    // The pitch sounds over frames [from, to), without an onset.
    DrawnFrames& sound(int from, int to, int midi, float level) {
        for (int f = from; f < to && f < a.frames; ++f) {
            a.notes[at(f, midi)] = level;
        }
        return *this;
    }
};

// Where frame `frame` lies in the song.
inline double msOfFrame(int frame) {
    return 1000.0 * model_windows::sampleOfFrame(frame) / NoteModel::kSampleRate;
}

}  // namespace kavrel::testing
