#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavrel {

// What the note model hears, mono at its own rate, a piece at a time: a whole song need not be
// held at the model's rate beside everything else.
class ModelAudio {
  public:
    virtual ~ModelAudio() = default;

    // Appends up to `most` of the next samples to `to` and says how many; 0 once it has given
    // everything, or failed.
    virtual std::size_t readInto(std::vector<float>& to, std::size_t most) = 0;
    // About how many samples it gives in all, for telling progress.
    virtual std::int64_t expectedSamples() const = 0;
    // Why it stopped early; empty when it gave everything.
    virtual std::string failure() const { return {}; }
};

// Audio already held whole.
class HeldModelAudio : public ModelAudio {
  public:
    explicit HeldModelAudio(std::span<const float> samples) : samples_(samples) {}

    std::size_t readInto(std::vector<float>& to, std::size_t most) override {
        const std::size_t count = std::min(most, samples_.size() - given_);
        to.insert(to.end(), samples_.begin() + static_cast<std::ptrdiff_t>(given_),
                  samples_.begin() + static_cast<std::ptrdiff_t>(given_ + count));
        given_ += count;
        return count;
    }
    std::int64_t expectedSamples() const override {
        return static_cast<std::int64_t>(samples_.size());
    }

  private:
    std::span<const float> samples_;
    std::size_t given_ = 0;
};

}  // namespace kavrel
