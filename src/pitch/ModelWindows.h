#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "pitch/ModelAudio.h"
#include "pitch/NoteModel.h"

namespace kavrel {

// How audio longer than one window goes through the note model, as Basic Pitch's own
// JavaScript does it: windows overlap by 30 frames, the first starts half an overlap before the
// audio, the last is padded with silence; each window's outer 15 frames on both sides are
// dropped, and what is left is joined and cut to the audio's length.
namespace model_windows {

inline constexpr int kOverlapFrames = 30;
inline constexpr int kOverlapSamples = kOverlapFrames * NoteModel::kFrameHop;
inline constexpr int kHopSamples = NoteModel::kWindowSamples - kOverlapSamples;
inline constexpr int kKeptFrames = NoteModel::kWindowFrames - kOverlapFrames;

// The frames the whole of `samples` audio gives.
std::int64_t framesOf(std::int64_t samples);

// Where audio sample `sample` lies in the frames activationsOf gives (a fraction of a frame
// past the frame it falls in). Inside a window frames follow 256 samples apart, but each window
// keeps 142 frames for the 141.3 frames' worth of audio it steps on by, so a frame index is not
// simply the sample over 256: that drifts by a frame every 3.3 s.
double frameOfSample(double sample);

// The audio sample frame `frame` of activationsOf starts at: the inverse of frameOfSample at
// whole frames. Frames are 256 samples apart inside a window and 68 across a window's edge.
double sampleOfFrame(std::int64_t frame);

// How many windows audio of `samples` samples takes.
std::int64_t windowCountOf(std::int64_t samples);

// The audio sample window `index` starts at: the first starts half an overlap before the audio.
std::int64_t windowStartOf(std::int64_t index);
// A window (NoteModel::kWindowSamples long) from sample `first` of `audio` on, silence before
// its start and past its end; one at a time, since a whole song's windows would be as large
// again as the song.
void fillWindowFrom(std::span<const float> audio, std::int64_t first, std::span<float> window);

}  // namespace model_windows

// Shared between a run over a whole song and whoever waits for it: the share of the windows
// heard, and a request to stop.
struct ModelProgress {
    std::atomic<double> done{0};  // 0..1
    std::atomic<bool> cancelled{false};
};

// The activations of the whole of `audio` (mono at NoteModel::kSampleRate), one frame per
// NoteModel::kFrameHop samples, holding no more of it than one window; stops at the first
// window the model fails on, and says why audio that failed stopped. With `progress`, reports
// each window heard and stops between windows once it is cancelled (the run then has the error
// kModelRunCancelled).
NoteModelRun activationsOf(NoteModel& model, ModelAudio& audio, ModelProgress* progress = nullptr);
NoteModelRun activationsOf(NoteModel& model, std::span<const float> audio,
                           ModelProgress* progress = nullptr);

inline constexpr const char* kModelRunCancelled = "cancelled";

}  // namespace kavrel
