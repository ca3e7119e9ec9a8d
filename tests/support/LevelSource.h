#pragma once

#include <cstdint>

#include "output/AudioSource.h"

namespace kavrel::testing {

// Adds `level` to every sample: a source whose share of a mix is plain to see.
class LevelSource : public AudioSource {
  public:
    explicit LevelSource(float level) : level_(level) {}
    void mixInto(float* out, int frames, std::int64_t) override {
        for (int i = 0; i < 2 * frames; ++i) {
            out[i] += level_;
        }
    }

  private:
    float level_;
};

}  // namespace kavrel::testing
