#pragma once

#include <string>

#include "song/OnsetDetection.h"

namespace kavrel {

// The onset curve of a song's mono mix from one of aubio's spectral descriptions.
class AubioOnsetDetection : public OnsetDetection {
  public:
    struct Settings {
        // The modified Kullback-Leibler distance of successive spectra placed rendered notes
        // closest and most evenly beside spectral flux, HFC, the complex domain and others.
        std::string method = "mkl";
        int windowFrames = 1024;
        // An eighth of the window: under 3 ms at 48 kHz, fine enough to place a tap by.
        int hopFrames = 128;
    };

    AubioOnsetDetection() = default;
    explicit AubioOnsetDetection(Settings settings) : settings_(std::move(settings)) {}

    std::optional<OnsetCurve> detect(const Song& song, OnsetProgress& progress) override;

  private:
    Settings settings_;
};

}  // namespace kavrel
