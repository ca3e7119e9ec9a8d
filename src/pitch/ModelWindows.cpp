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

std::vector<std::vector<float>> windowsOf(std::span<const float> audio) {
    const auto lead = static_cast<std::int64_t>(kOverlapSamples / 2);
    const auto padded = lead + static_cast<std::int64_t>(audio.size());
    std::vector<std::vector<float>> windows;
    for (std::int64_t start = 0; start < padded; start += kHopSamples) {
        std::vector<float>& window = windows.emplace_back(NoteModel::kWindowSamples, 0.0F);
        // Samples of the padded signal [start, start + window) that come from the audio.
        const std::int64_t from = std::max(start, lead);
        const std::int64_t to = std::min(start + NoteModel::kWindowSamples, padded);
        if (from < to) {
            std::copy(audio.begin() + (from - lead), audio.begin() + (to - lead),
                      window.begin() + (from - start));
        }
    }
    return windows;
}

}  // namespace model_windows

NoteModelRun activationsOf(NoteModel& model, std::span<const float> audio,
                           ModelProgress* progress) {
    using namespace model_windows;
    NoteModelRun result;
    const std::int64_t wanted = framesOf(static_cast<std::int64_t>(audio.size()));
    const std::vector<std::vector<float>> windows = windowsOf(audio);
    std::size_t heard = 0;
    for (const std::vector<float>& window : windows) {
        if (result.activations.frames >= wanted) {
            break;
        }
        if (progress) {
            if (progress->cancelled.load()) {
                result.error = kModelRunCancelled;
                return result;
            }
            progress->done.store(static_cast<double>(heard) / static_cast<double>(windows.size()));
        }
        ++heard;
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
