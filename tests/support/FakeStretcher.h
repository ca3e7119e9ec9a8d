#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "song/SongPlayback.h"
#include "song/TimeStretcher.h"

namespace kavrel::testing {

// Resets of every stand-in, in order, to tell which was readied last.
inline int fakeResets = 0;

// A stand-in for the real stretcher that is exact about time and nothing else: raw output
// frame j holds input frame (j - latency) / ratio, held, so it keeps a delay of its own and
// asks for a pad and a start delay just as the real one does.
class FakeStretcher : public TimeStretcher {
  public:
    FakeStretcher(int pad, int latency) : pad_(pad), latency_(latency) {}

    void reset(double timeRatio, double pitchScale) override {
        ratio_ = timeRatio;
        pitchScale_ = pitchScale;
        input_[0].clear();
        input_[1].clear();
        retrieved_ = 0;
        ++resets_;
        resetOrder_ = ++fakeResets;
    }
    int startPad() const override { return pad_; }
    int startDelay() const override {
        return latency_ + static_cast<int>(std::lround(pad_ * ratio_));
    }
    int samplesRequired() const override { return available() > 0 ? 0 : 100; }
    int maxProcessSize() const override { return 512; }
    void process(const float* const* channels, int frames) override {
        for (int c = 0; c < 2; ++c) {
            input_[c].insert(input_[c].end(), channels[c], channels[c] + frames);
        }
    }
    int available() const override {
        const double producible = latency_ + static_cast<double>(input_[0].size()) * ratio_;
        return static_cast<int>(std::ceil(producible)) - static_cast<int>(retrieved_);
    }
    int retrieve(float* const* channels, int frames) override {
        const int got = std::min(frames, available());
        for (int f = 0; f < got; ++f, ++retrieved_) {
            const long j = retrieved_ - latency_;
            const long from = j < 0 ? -1 : static_cast<long>(std::floor(j / ratio_));
            for (int c = 0; c < 2; ++c) {
                channels[c][f] = from < 0 ? 0.0F : input_[c][static_cast<std::size_t>(from)];
            }
        }
        return got;
    }

    double ratio() const { return ratio_; }
    double pitchScale() const { return pitchScale_; }
    int resets() const { return resets_; }
    int resetOrder() const { return resetOrder_; }

  private:
    int pad_;
    int latency_;
    double ratio_ = 1;
    double pitchScale_ = 1;
    std::vector<float> input_[2];
    long retrieved_ = 0;
    int resets_ = 0;
    int resetOrder_ = 0;
};

// The two stretchers a playback takes, and where to look at each.
struct FakeStretchers {
    FakeStretcher* first = nullptr;
    FakeStretcher* second = nullptr;
    SongPlayback::Stretchers owned;

    const FakeStretcher& lastReadied() const {
        return first->resetOrder() > second->resetOrder() ? *first : *second;
    }
    int resets() const { return first->resets() + second->resets(); }
};

inline FakeStretchers fakeStretchers(int pad, int latency) {
    auto first = std::make_unique<FakeStretcher>(pad, latency);
    auto second = std::make_unique<FakeStretcher>(pad, latency);
    FakeStretchers result{first.get(), second.get(), {}};
    result.owned = {std::move(first), std::move(second)};
    return result;
}

}  // namespace kavrel::testing
