#include "SampleRateResampler.h"

#include <samplerate.h>

#include <cmath>

namespace kavrel {

std::vector<float> SampleRateResampler::resample(std::span<const float> input, int fromRate,
                                                 int toRate) {
    if (fromRate <= 0 || toRate <= 0 || input.empty()) {
        return {};
    }
    const double ratio = static_cast<double>(toRate) / fromRate;
    std::vector<float> output(
        static_cast<std::size_t>(std::ceil(static_cast<double>(input.size()) * ratio)) + 1);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = output.data();
    data.output_frames = static_cast<long>(output.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) {
        return {};
    }
    output.resize(static_cast<std::size_t>(data.output_frames_gen));
    return output;
}

}  // namespace kavrel
