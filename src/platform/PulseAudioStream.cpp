#include "PulseAudioStream.h"

#include "ThreadPriority.h"

#include <pulse/pulseaudio.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

namespace kavrel {

namespace {

constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);
// A clock read taking longer than this was preempted: the reading is dropped, as its moment
// could be anywhere in between (a loaded machine without real-time priority does this).
constexpr auto kLongestClockRead = std::chrono::microseconds(500);

}  // namespace

// Everything libpulse's thread touches. Its callbacks run on that thread with the main loop's
// lock held; start() and stop() take the lock to talk to it.
struct PulseAudioStream::State {
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    AudioSource* renderer = nullptr;
    int sampleRate = 0;
    std::int64_t framesWritten = 0;  // the stream frame the next block starts at
    bool prioritised = false;
    PulseBufferRequest request;
    PulseClock clockReading = PulseClock::Interpolated;
    timeval lastReport{};
    bool updatingTiming = false;
    bool growing = false;  // a larger buffer was asked for and not granted yet
    int askedPeriods = 0;  // the periods asked for last
    PublishedClock* clock = nullptr;
    std::atomic<std::int64_t>* underruns = nullptr;
    std::atomic<bool>* realTime = nullptr;
    std::atomic<int>* targetFrames = nullptr;
    std::atomic<int>* requestFrames = nullptr;
    std::atomic<int>* latencyFrames = nullptr;
    std::atomic<int>* grownPeriods = nullptr;
    std::atomic<int>* failedWith = nullptr;
    bool started = false;  // start() has returned it playing

    ~State() { close(); }

    void signal() { pa_threaded_mainloop_signal(mainloop, 0); }

    // A server that goes away fails the context and the stream on libpulse's thread; the
    // window thread learns of it through `failedWith` alone.
    void failIfNot(bool good) {
        if (started && !good) {
            const int code = pa_context_errno(context);
            failedWith->store(code != PA_OK ? code : PA_ERR_UNKNOWN);
        }
    }
    static void contextChanged(pa_context* context, void* self) {
        auto& state = *static_cast<State*>(self);
        state.failIfNot(PA_CONTEXT_IS_GOOD(pa_context_get_state(context)));
        state.signal();
    }
    static void streamChanged(pa_stream* stream, void* self) {
        auto& state = *static_cast<State*>(self);
        state.failIfNot(PA_STREAM_IS_GOOD(pa_stream_get_state(stream)));
        state.signal();
    }
    static void underflowed(pa_stream*, void* self) {
        auto& state = *static_cast<State*>(self);
        ++*state.underruns;
        state.grow();
    }

    pa_buffer_attr attributesFor(int periods) const {
        const auto periodBytes = static_cast<std::uint32_t>(request.periodFrames * kFrameBytes);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.tlength = periodBytes * static_cast<std::uint32_t>(periods);
        attributes.prebuf = static_cast<std::uint32_t>(-1);  // the whole target: nothing skipped
        attributes.minreq = periodBytes;
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        return attributes;
    }

    // Takes what the server granted. With ADJUST_LATENCY the target length is the whole
    // latency, the sink's part included (its timing reports say otherwise until it has rewound
    // after our stream joined). A message placed this far ahead of what is heard is never late:
    // the target, the request being rendered, and one more for a sender that sent a request's
    // time before the thread woke.
    void takeGranted() {
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
        if (!granted) {
            return;
        }
        const auto target = static_cast<int>(granted->tlength / kFrameBytes);
        const auto minimum = static_cast<int>(granted->minreq / kFrameBytes);
        targetFrames->store(target);
        requestFrames->store(minimum);
        latencyFrames->store(target + 2 * minimum);
    }

    // Doubles the buffer up to its bound. One change at a time: an underrun reported while
    // the server answers the last one came from the buffer before it.
    void grow() {
        const int periods = targetFrames->load() / std::max(request.periodFrames, 1);
        const int wanted = std::min(2 * std::max(periods, 1), request.mostPeriods);
        if (growing || wanted <= periods) {
            return;
        }
        const pa_buffer_attr attributes = attributesFor(wanted);
        if (pa_operation* operation =
                pa_stream_set_buffer_attr(stream, &attributes, &State::grown, this)) {
            growing = true;
            askedPeriods = wanted;
            pa_operation_unref(operation);
        }
    }

    static void grown(pa_stream*, int, void* self) {
        auto& state = *static_cast<State*>(self);
        state.growing = false;
        state.takeGranted();
        state.grownPeriods->store(state.askedPeriods);
    }

    // The frame being heard now: pa_stream_get_time() interpolates the server's last timing
    // report to this moment and takes the sink's latency off it.
    void readClock() {
        if (clockReading == PulseClock::TimingReport) {
            readTimingReport();
            return;
        }
        pa_usec_t usecs = 0;
        const auto before = std::chrono::steady_clock::now();
        if (pa_stream_get_time(stream, &usecs) != 0) {
            return;  // no timing report yet
        }
        const auto after = std::chrono::steady_clock::now();
        if (after - before > kLongestClockRead) {
            return;  // preempted meanwhile: when the time was read is not known
        }
        const auto frame = static_cast<std::int64_t>(static_cast<double>(usecs) * sampleRate / 1e6);
        clock->publish({frame, before + (after - before) / 2, sampleRate});
    }

    // The frame being heard when the server answered its last timing request: what it had
    // taken from the stream less what its sink still held. The report's time is the server's
    // wall clock, as old now as it is by the wall clock here. A report older than a tenth of a
    // second is asked anew, so that an underrun is followed soon.
    void readTimingReport() {
        const pa_timing_info* info = pa_stream_get_timing_info(stream);
        const auto before = std::chrono::steady_clock::now();
        timeval wallNow{};
        gettimeofday(&wallNow, nullptr);
        const auto after = std::chrono::steady_clock::now();
        if (after - before > kLongestClockRead) {
            return;  // preempted meanwhile
        }
        const auto steadyNow = before + (after - before) / 2;
        const bool valid = info && !info->read_index_corrupt && info->read_index >= 0;
        const auto age =
            valid ? std::chrono::microseconds(
                        static_cast<std::int64_t>(pa_timeval_diff(&wallNow, &info->timestamp)) *
                        (pa_timeval_cmp(&wallNow, &info->timestamp) >= 0 ? 1 : -1))
                  : std::chrono::microseconds(0);
        if (!updatingTiming && (!valid || age > std::chrono::milliseconds(100))) {
            if (pa_operation* update =
                    pa_stream_update_timing_info(stream, &State::timingUpdated, this)) {
                updatingTiming = true;
                pa_operation_unref(update);
            }
        }
        if (!valid || !info->playing ||
            (info->timestamp.tv_sec == lastReport.tv_sec &&
             info->timestamp.tv_usec == lastReport.tv_usec)) {
            return;
        }
        lastReport = info->timestamp;
        const double frame = static_cast<double>(info->read_index) / kFrameBytes -
                             static_cast<double>(info->sink_usec) * sampleRate / 1e6;
        clock->publish({std::llround(frame), steadyNow - age, sampleRate});
    }

    static void timingUpdated(pa_stream*, int, void* self) {
        static_cast<State*>(self)->updatingTiming = false;
    }

    // libpulse's thread asks for `bytes` more: the renderer fills them, block by block as the
    // server lends its memory.
    static void requested(pa_stream* stream, std::size_t bytes, void* self) {
        auto& state = *static_cast<State*>(self);
        if (!state.prioritised) {
            state.prioritised = true;
            *state.realTime = raiseToRealTimePriority();
        }
        state.readClock();
        while (bytes >= kFrameBytes) {
            void* data = nullptr;
            std::size_t length = bytes;
            if (pa_stream_begin_write(stream, &data, &length) != 0 || !data) {
                return;
            }
            const int frames = static_cast<int>(std::min(length, bytes) / kFrameBytes);
            if (frames == 0) {
                pa_stream_cancel_write(stream);
                return;
            }
            auto* samples = static_cast<float*>(data);
            std::fill_n(samples, kChannels * frames, 0.0F);
            state.renderer->mixInto(samples, frames, state.framesWritten);
            state.framesWritten += frames;
            pa_stream_write(stream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= frames * kFrameBytes;
        }
    }

    // Waits on the main loop (its lock held) until `done`, false when `failed` came first.
    template <typename Done, typename Failed>
    bool waitFor(Done done, Failed failed) {
        while (!done()) {
            if (failed()) {
                return false;
            }
            pa_threaded_mainloop_wait(mainloop);
        }
        return true;
    }

    std::string lastError() const {
        return context ? pa_strerror(pa_context_errno(context)) : "PulseAudio main loop";
    }

    void close() {
        if (!mainloop) {
            return;
        }
        pa_threaded_mainloop_lock(mainloop);
        if (stream) {
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock(mainloop);
        pa_threaded_mainloop_stop(mainloop);
        pa_threaded_mainloop_free(mainloop);
        mainloop = nullptr;
        clock->clear();
        targetFrames->store(0);
        requestFrames->store(0);
    }
};

PulseAudioStream::PulseAudioStream(int sampleRate, PulseBufferRequest request, std::string name,
                                   PulseClock clockReading)
    : sampleRate_(sampleRate),
      request_(request),
      name_(std::move(name)),
      clockReading_(clockReading) {}

PulseAudioStream::~PulseAudioStream() {
    stop();
}

std::optional<OutputError> PulseAudioStream::start(AudioSource& renderer) {
    stop();
    auto state = std::make_unique<State>();
    state->renderer = &renderer;
    state->sampleRate = sampleRate_;
    state->request = request_;
    state->clockReading = clockReading_;
    state->clock = &clock_;
    state->underruns = &underruns_;
    state->realTime = &realTime_;
    state->targetFrames = &targetFrames_;
    state->requestFrames = &requestFrames_;
    state->latencyFrames = &latencyFrames_;
    state->grownPeriods = &grownPeriods_;
    state->failedWith = &failedWith_;
    underruns_ = 0;
    failedWith_ = kPlaying;
    const auto failure = [&](const std::string& detail) {
        return OutputError{OutputError::Cause::SoundServer, {}, detail};
    };
    state->mainloop = pa_threaded_mainloop_new();
    if (!state->mainloop) {
        return failure("pa_threaded_mainloop_new");
    }
    pa_threaded_mainloop_set_name(state->mainloop, "kavrel-audio");
    state->context = pa_context_new(pa_threaded_mainloop_get_api(state->mainloop), name_.c_str());
    if (!state->context) {
        return failure("pa_context_new");
    }
    pa_context_set_state_callback(state->context, &State::contextChanged, state.get());
    // Never autospawn: a sound server started for us would outlive the program.
    if (pa_context_connect(state->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return failure(state->lastError());
    }
    if (pa_threaded_mainloop_start(state->mainloop) < 0) {
        return failure("pa_threaded_mainloop_start");
    }
    pa_threaded_mainloop_lock(state->mainloop);
    const auto unlockedFailure = [&](const std::string& detail) {
        pa_threaded_mainloop_unlock(state->mainloop);
        return failure(detail);
    };
    pa_context* context = state->context;
    if (!state->waitFor([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
                        [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); })) {
        return unlockedFailure(state->lastError());
    }
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate_),
                                kChannels};
    state->stream = pa_stream_new(context, name_.c_str(), &format, nullptr);
    if (!state->stream) {
        return unlockedFailure(state->lastError());
    }
    pa_stream* stream = state->stream;
    pa_stream_set_state_callback(stream, &State::streamChanged, state.get());
    pa_stream_set_write_callback(stream, &State::requested, state.get());
    pa_stream_set_underflow_callback(stream, &State::underflowed, state.get());
    const pa_buffer_attr attributes = state->attributesFor(
        std::clamp(grownPeriods_.load(), request_.periods, request_.mostPeriods));
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        return unlockedFailure(state->lastError());
    }
    if (!state->waitFor([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                        [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); })) {
        return unlockedFailure(state->lastError());
    }
    state->takeGranted();
    state->started = true;
    pa_threaded_mainloop_unlock(state->mainloop);
    state_ = std::move(state);
    return std::nullopt;
}

void PulseAudioStream::stop() {
    state_.reset();  // closes it first
}

int PulseAudioStream::latencyFrames() const {
    return latencyFrames_;
}

std::optional<AudioClockReading> PulseAudioStream::clock() const {
    return clock_.latest();
}

std::optional<OutputError> PulseAudioStream::failure() const {
    const int code = failedWith_;
    if (code == kPlaying) {
        return std::nullopt;
    }
    return OutputError{OutputError::Cause::SoundServerGone, {}, pa_strerror(code)};
}

std::int64_t PulseAudioStream::underruns() const {
    return underruns_;
}

PulseGrantedBuffer PulseAudioStream::granted() const {
    return {targetFrames_.load(), requestFrames_.load()};
}

}  // namespace kavrel
