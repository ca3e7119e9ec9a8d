#include "ModelWindows.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace model_windows {

std::int64_t framesOf(std::int64_t samples) {
    // Whole frames a second (86), and then the same double arithmetic as the JavaScript, so
    // that the count matches at every length.
    constexpr int kFramesPerSecond = NoteModel::kSampleRate / NoteModel::kFrameHop;
    constexpr double kFramesPerSample =
        static_cast<double>(kFramesPerSecond) / NoteModel::kSampleRate;
    return static_cast<std::int64_t>(std::floor(static_cast<double>(samples) * kFramesPerSample));
}

double frameOfSample(double sample) {
    const double window = std::floor(sample / kHopSamples);
    const double inWindow = (sample - window * kHopSamples) / NoteModel::kFrameHop;
    return window * kKeptFrames + std::min(inWindow, static_cast<double>(kKeptFrames));
}

double sampleOfFrame(std::int64_t frame) {
    const std::int64_t window = frame >= 0 ? frame / kKeptFrames : (frame + 1) / kKeptFrames - 1;
    const std::int64_t inWindow = frame - window * kKeptFrames;
    return static_cast<double>(window) * kHopSamples +
           static_cast<double>(inWindow) * NoteModel::kFrameHop;
}

namespace {
constexpr auto kLeadSamples = static_cast<std::int64_t>(kOverlapSamples / 2);
}

std::int64_t windowCountOf(std::int64_t samples) {
    // Windows start at every hop before the end of the audio padded with the lead-in.
    const std::int64_t padded = kLeadSamples + std::max<std::int64_t>(samples, 0);
    return (padded + kHopSamples - 1) / kHopSamples;
}

void fillWindow(std::span<const float> audio, std::int64_t index, std::span<float> window) {
    std::fill(window.begin(), window.end(), 0.0F);
    const std::int64_t start = index * kHopSamples;
    const std::int64_t padded = kLeadSamples + static_cast<std::int64_t>(audio.size());
    // Samples of the padded signal [start, start + window) that come from the audio.
    const std::int64_t from = std::max(start, kLeadSamples);
    const std::int64_t to = std::min({start + NoteModel::kWindowSamples, padded,
                                      start + static_cast<std::int64_t>(window.size())});
    if (from < to) {
        std::copy(audio.begin() + (from - kLeadSamples), audio.begin() + (to - kLeadSamples),
                  window.begin() + (from - start));
    }
}

}  // namespace model_windows

NoteModelRun activationsOf(NoteModel& model, std::span<const float> audio,
                           ModelProgress* progress) {
    using namespace model_windows;
    NoteModelRun result;
    const std::int64_t wanted = framesOf(static_cast<std::int64_t>(audio.size()));
    result.activations.reserve(static_cast<int>(wanted));
    const std::int64_t windows = windowCountOf(static_cast<std::int64_t>(audio.size()));
    std::vector<float> window(NoteModel::kWindowSamples);
    for (std::int64_t index = 0; index < windows && result.activations.frames < wanted; ++index) {
        if (progress) {
            if (progress->cancelled.load()) {
                result.error = kModelRunCancelled;
                return result;
            }
            progress->done.store(static_cast<double>(index) / static_cast<double>(windows));
        }
        fillWindow(audio, index, window);
        NoteModelRun run = model.run(window);
        if (!run.ok()) {
            result.error = std::move(run.error);
            return result;
        }
        const auto left = static_cast<int>(wanted - result.activations.frames);
        result.activations.append(run.activations, kOverlapFrames / 2, std::min(kKeptFrames, left));
    }
    if (progress) {
        progress->done.store(1.0);
    }
    return result;
}

}  // namespace kavrel
