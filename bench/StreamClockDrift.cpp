// The audio stream's clock against steady_clock on a private PulseAudio server's null sink,
// which the server paces by CLOCK_MONOTONIC: two streams side by side in one run, one read
// through libpulse's interpolated time and one from the server's timing reports as they
// stand. For each, a straight line fitted through the frame its clock says is heard and
// through the frames the server has taken from it (what the sink consumes), every 20 ms:
// their rates against the nominal one, in ppm, and how far the clock strays from its line,
// over the longest stretch without an underrun (one pauses the sink's taking of frames). The
// streams ask for the program's own buffer, as the null sink's pace depends on it.
//   bench_stream_clock_drift [seconds, 60]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "PulseServer.h"
#include "platform/PulseAudioStream.h"

using namespace kavrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 48000;

// A quiet tone; how far the stream has pulled it.
class CountingSource : public AudioSource {
  public:
    void mixInto(float* out, int frames, std::int64_t firstFrame) override {
        for (int i = 0; i < frames; ++i) {
            const float level = 0.05F * static_cast<float>((firstFrame + i) % 100) / 100;
            out[2 * i] += level;
            out[2 * i + 1] += level;
        }
        pulledTo.store(firstFrame + frames);
    }
    std::atomic<std::int64_t> pulledTo{0};
};

struct Line {
    double slope = 0;      // frames a second
    double intercept = 0;  // frames at time 0
    double worst = 0;      // the largest distance of a point from the line, in frames
};

Line fit(const std::vector<double>& x, const std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    double sx = 0;
    double sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxy = 0;
    double sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    Line line;
    line.slope = sxy / sxx;
    line.intercept = my - line.slope * mx;
    for (std::size_t i = 0; i < x.size(); ++i) {
        line.worst = std::max(line.worst, std::abs(y[i] - (line.intercept + line.slope * x[i])));
    }
    return line;
}

struct Series {
    Series(const char* seriesName, PulseClock reading)
        : name(seriesName), stream(kRate, {}, seriesName, reading) {}
    const char* name;
    PulseAudioStream stream;
    CountingSource source;
    std::vector<double> times, heard, pulled;
    std::vector<std::int64_t> underruns;  // so far, at each reading
};

// The longest stretch of readings with no underrun in it: [first, last).
std::pair<std::size_t, std::size_t> longestSteady(const std::vector<std::int64_t>& underruns) {
    std::pair<std::size_t, std::size_t> best{0, 0};
    for (std::size_t first = 0; first < underruns.size();) {
        std::size_t last = first;
        while (last < underruns.size() && underruns[last] == underruns[first]) {
            ++last;
        }
        if (last - first > best.second - best.first) {
            best = {first, last};
        }
        first = last;
    }
    return best;
}

std::vector<double> slice(const std::vector<double>& values,
                          std::pair<std::size_t, std::size_t> span) {
    return {values.begin() + static_cast<std::ptrdiff_t>(span.first),
            values.begin() + static_cast<std::ptrdiff_t>(span.second)};
}

double ppm(double framesPerSecond) {
    return (framesPerSecond / kRate - 1) * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    testing::PulseServer pulse;
    if (!pulse.ready()) {
        std::fprintf(stderr, "no PulseAudio server: %s\n", pulse.log().c_str());
        return 1;
    }
    Series interpolated("interpolated (pa_stream_get_time)", PulseClock::Interpolated);
    Series reported("timing report (read_index - sink_usec)", PulseClock::TimingReport);
    for (Series* series : {&interpolated, &reported}) {
        if (auto failure = series->stream.start(series->source)) {
            std::fprintf(stderr, "%s: %s\n", series->name, failure->detail.c_str());
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start's settling
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = Clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        for (Series* series : {&interpolated, &reported}) {
            const std::optional<AudioClockReading> reading = series->stream.clock();
            if (!reading) {
                continue;
            }
            series->times.push_back(t);
            series->heard.push_back(reading->frameHeardAt(now));
            series->pulled.push_back(static_cast<double>(series->source.pulledTo.load()));
            series->underruns.push_back(series->stream.underruns());
        }
    }
    std::printf("%d s, a reading every 20 ms, 2 streams on one null sink at %d Hz\n", seconds,
                kRate);
    for (Series* series : {&interpolated, &reported}) {
        const auto steady = longestSteady(series->underruns);
        if (steady.second - steady.first < 10) {
            std::printf("%s: too few readings without an underrun\n", series->name);
            continue;
        }
        const std::vector<double> times = slice(series->times, steady);
        const double span = times.back() - times.front();
        const Line heard = fit(times, slice(series->heard, steady));
        const Line pulled = fit(times, slice(series->pulled, steady));
        std::printf(
            "%s, over %.1f s without an underrun: clock %+.0f ppm (%+.2f ms a minute), strays"
            " up to %.2f ms from its line; frames taken by the server %+.0f ppm; %lld underruns"
            " in all\n",
            series->name, span, ppm(heard.slope), ppm(heard.slope) * 60e-3,
            heard.worst * 1000 / kRate, ppm(pulled.slope),
            static_cast<long long>(series->stream.underruns()));
    }
    return 0;
}
