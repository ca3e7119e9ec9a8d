/*
 * Converts one channel of samples from one rate to another, piece by piece, through a
 * libsamplerate state. A successful start sets the ratio that process needs; the state then
 * carries the filter's history from piece to piece until the piece marked last. Results are
 * appended to the caller's vector.
 */
#include "SampleRateResampler.h"

#include <samplerate.h>

#include <cmath>

namespace kavrel {

SampleRateResampler::SampleRateResampler() = default;

SampleRateResampler::~SampleRateResampler() {
    if (state_) {
        src_delete(state_);
    }
}

bool SampleRateResampler::start(int fromRate, int toRate) {
    // Cleared first, so that after a failed start process refuses to run rather than use the old
    // ratio.
    ratio_ = 0;
    if (fromRate <= 0 || toRate <= 0) {
        return false;
    }
    if (!state_) {
        int error = 0;
        state_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
    } else if (src_reset(state_) != 0) {
        return false;
    }
    if (!state_) {
        return false;
    }
    ratio_ = static_cast<double>(toRate) / fromRate;
    return true;
}

bool SampleRateResampler::process(std::span<const float> input, bool last,
                                  std::vector<float>& output) {
    if (!state_ || ratio_ <= 0) {
        return false;
    }
    // Room for what this piece gives, and the filter's tail once it ends.
    constexpr std::size_t kTailRoom = 4096;
    // With 1000 samples at ratio 0.5 this is 500 + 4096 = 4596, the room offered anew in each
    // round.
    const auto room =
        static_cast<std::size_t>(std::ceil(static_cast<double>(input.size()) * ratio_)) + kTailRoom;
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
        const std::size_t before = output.size();
        output.resize(before + room);
        data.data_out = output.data() + before;
        data.output_frames = static_cast<long>(room);
        if (src_process(state_, &data) != 0) {
            // Drops only this round's room; samples from earlier rounds stay in the output.
            output.resize(before);
            return false;
        }
        // Cuts the unused room, so the next round appends directly after the real samples.
        output.resize(before + static_cast<std::size_t>(data.output_frames_gen));
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // Input left over means the room ran out; at the end, the tail comes until none is left.
        const bool more = data.input_frames > 0 || (last && data.output_frames_gen > 0);
        if (!more) {
            return true;
        }
    }
}

}  // namespace kavrel
