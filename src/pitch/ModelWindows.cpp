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

void fillWindowFrom(std::span<const float> audio, std::int64_t first, std::span<float> window) {
    std::fill(window.begin(), window.end(), 0.0F);
    const std::int64_t from = std::max<std::int64_t>(first, 0);
    const std::int64_t to = std::min(first + static_cast<std::int64_t>(window.size()),
                                     static_cast<std::int64_t>(audio.size()));
    if (from < to) {
        std::copy(audio.begin() + from, audio.begin() + to, window.begin() + (from - first));
    }
}

std::int64_t windowStartOf(std::int64_t index) {
    return index * kHopSamples - kLeadSamples;
}

}  // namespace model_windows

NoteModelRun activationsOf(NoteModel& model, ModelAudio& audio, ModelProgress* progress) {
    using namespace model_windows;
    NoteModelRun result;
    const std::int64_t expectedWindows =
        std::max<std::int64_t>(windowCountOf(audio.expectedSamples()), 1);
    result.activations.reserve(static_cast<int>(framesOf(audio.expectedSamples())));
    // The audio from sample `heldFrom` on, as far as it has been read: never more than a window
    // and the step to the next.
    std::vector<float> held;
    std::int64_t heldFrom = 0;
    bool ended = false;
    std::vector<float> window(NoteModel::kWindowSamples);
    for (std::int64_t index = 0;; ++index) {
        const std::int64_t start = windowStartOf(index);
        const std::int64_t end = start + NoteModel::kWindowSamples;
        while (!ended && heldFrom + static_cast<std::int64_t>(held.size()) < end) {
            const auto wanted =
                static_cast<std::size_t>(end - heldFrom - static_cast<std::int64_t>(held.size()));
            ended = audio.readInto(held, wanted) == 0;
        }
        if (ended && !audio.failure().empty()) {
            result.error = audio.failure();
            return result;
        }
        const std::int64_t known = heldFrom + static_cast<std::int64_t>(held.size());
        // Past the end: the windows that ran last kept more frames than the audio gives.
        if (ended &&
            (index >= windowCountOf(known) || result.activations.frames >= framesOf(known))) {
            result.activations.truncate(static_cast<int>(framesOf(known)));
            break;
        }
        if (progress) {
            if (progress->cancelled.load()) {
                result.error = kModelRunCancelled;
                return result;
            }
            progress->done.store(
                std::min(static_cast<double>(index) / static_cast<double>(expectedWindows), 1.0));
        }
        fillWindowFrom(held, start - heldFrom, window);
        NoteModelRun run = model.run(window);
        if (!run.ok()) {
            result.error = std::move(run.error);
            return result;
        }
        result.activations.append(run.activations, kOverlapFrames / 2, kKeptFrames);
        // The next window starts a hop on: nothing before it is needed again.
        const std::int64_t next = std::clamp<std::int64_t>(start + kHopSamples - heldFrom, 0,
                                                           static_cast<std::int64_t>(held.size()));
        held.erase(held.begin(), held.begin() + next);
        heldFrom += next;
    }
    if (progress) {
        progress->done.store(1.0);
    }
    return result;
}

NoteModelRun activationsOf(NoteModel& model, std::span<const float> audio,
                           ModelProgress* progress) {
    HeldModelAudio held(audio);
    return activationsOf(model, held, progress);
}

}  // namespace kavrel
