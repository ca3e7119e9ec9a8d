/*
 * Measures how strongly the sound changes at each hop of a song, giving one curve value per hop.
 * Each hop is mixed to mono, turned into a spectrum by aubio's phase vocoder and reduced to a
 * single number by the chosen description. Progress and cancelling go through the shared
 * OnsetProgress, and a cancelled or impossible run gives no curve at all.
 */
#include "AubioOnsetDetection.h"

#include <aubio/aubio.h>

#include <memory>
#include <vector>

#include "song/Song.h"

namespace kavrel {
namespace {

// aubio's objects, freed however detection ends.
struct AubioObjects {
    aubio_pvoc_t* vocoder = nullptr;
    aubio_specdesc_t* description = nullptr;
    fvec_t* input = nullptr;
    cvec_t* spectrum = nullptr;
    fvec_t* output = nullptr;

    // The input is only a hop long because the vocoder keeps the rest of the window from earlier
    // calls.
    AubioObjects(const char* method, int window, int hop)
        : vocoder(new_aubio_pvoc(static_cast<uint_t>(window), static_cast<uint_t>(hop))),
          description(new_aubio_specdesc(method, static_cast<uint_t>(window))),
          input(new_fvec(static_cast<uint_t>(hop))),
          spectrum(new_cvec(static_cast<uint_t>(window))),
          output(new_fvec(1)) {}
    ~AubioObjects() {
        if (output != nullptr) {
            del_fvec(output);
        }
        if (spectrum != nullptr) {
            del_cvec(spectrum);
        }
        if (input != nullptr) {
            del_fvec(input);
        }
        if (description != nullptr) {
            del_aubio_specdesc(description);
        }
        if (vocoder != nullptr) {
            del_aubio_pvoc(vocoder);
        }
    }
    // A copy would free the same aubio objects twice.
    AubioObjects(const AubioObjects&) = delete;
    AubioObjects& operator=(const AubioObjects&) = delete;

    // Must hold before any member is used; if one is missing, the destructor still frees the
    // others.
    bool made() const {
        return vocoder != nullptr && description != nullptr && input != nullptr &&
               spectrum != nullptr && output != nullptr;
    }
};

// With hops of 128 frames this is 32768 frames, about 0.7 s of a 48 kHz song between looks at the
// cancel flag.
constexpr int kHopsPerProgress = 256;

}  // namespace

std::optional<OnsetCurve> AubioOnsetDetection::detect(const Song& song, OnsetProgress& progress) {
    const int hop = settings_.hopFrames;
    const int window = settings_.windowFrames;
    if (hop <= 0 || window < hop || song.sampleRate() <= 0) {
        return std::nullopt;
    }
    AubioObjects aubio(settings_.method.c_str(), window, hop);
    if (!aubio.made()) {
        return std::nullopt;
    }
    const std::int64_t frames = song.decodedFrames();
    // Rounded up, so a partly filled last hop has its value too: 1000 frames in hops of 128 make
    // 8.
    const std::int64_t hops = (frames + hop - 1) / hop;
    // At 48 kHz with a window of 1024 and a hop of 128, the curve starts at -8 ms and steps by
    // about 2.67 ms.
    const double rate = song.sampleRate();
    // Value k comes after frames up to (k + 1) hops went in; a step in the sound shows most
    // when it reaches the middle of the window, half a window before that.
    OnsetCurve curve{(hop - window / 2.0) * 1000.0 / rate, hop * 1000.0 / rate, {}};
    curve.strength.reserve(static_cast<std::size_t>(hops));
    std::vector<float> stereo(static_cast<std::size_t>(hop) * Song::kChannels);
    for (std::int64_t k = 0; k < hops; ++k) {
        if (k % kHopsPerProgress == 0) {
            if (progress.cancelled.load()) {
                return std::nullopt;
            }
            progress.done.store(static_cast<double>(k) / static_cast<double>(hops));
        }
        song.read(k * hop, hop, stereo.data());
        for (std::size_t f = 0; f < static_cast<std::size_t>(hop); ++f) {
            aubio.input->data[f] = 0.5F * (stereo[2 * f] + stereo[2 * f + 1]);
        }
        // Hops must go through in order and without gaps, since the vocoder's window overlaps the
        // hops before.
        aubio_pvoc_do(aubio.vocoder, aubio.input, aubio.spectrum);
        aubio_specdesc_do(aubio.description, aubio.spectrum, aubio.output);
        curve.strength.push_back(aubio.output->data[0]);
    }
    progress.done.store(1.0);
    return curve;
}

}  // namespace kavrel
