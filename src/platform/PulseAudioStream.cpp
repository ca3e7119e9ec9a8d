#include "PulseAudioStream.h"

#include "ThreadPriority.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace kavrel {

namespace {

constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);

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
    PulseGrantedBuffer granted;
    PublishedClock* clock = nullptr;
    std::atomic<std::int64_t>* underruns = nullptr;
    std::atomic<bool>* realTime = nullptr;

    ~State() { close(); }

    void signal() { pa_threaded_mainloop_signal(mainloop, 0); }

    static void contextChanged(pa_context*, void* self) { static_cast<State*>(self)->signal(); }
    static void streamChanged(pa_stream*, void* self) { static_cast<State*>(self)->signal(); }
    static void underflowed(pa_stream*, void* self) { ++*static_cast<State*>(self)->underruns; }

    // The frame being heard now: pa_stream_get_time() interpolates the server's last timing
    // report to this moment and takes the sink's latency off it.
    void readClock() {
        pa_usec_t usecs = 0;
        if (pa_stream_get_time(stream, &usecs) != 0) {
            return;  // no timing report yet
        }
        const auto frame = static_cast<std::int64_t>(static_cast<double>(usecs) * sampleRate / 1e6);
        clock->publish({frame, std::chrono::steady_clock::now(), sampleRate});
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
    }
};

PulseAudioStream::PulseAudioStream(int sampleRate, PulseBufferRequest request, std::string name)
    : sampleRate_(sampleRate), request_(request), name_(std::move(name)) {}

PulseAudioStream::~PulseAudioStream() {
    stop();
}

std::optional<OutputError> PulseAudioStream::start(AudioSource& renderer) {
    stop();
    auto state = std::make_unique<State>();
    state->renderer = &renderer;
    state->sampleRate = sampleRate_;
    state->clock = &clock_;
    state->underruns = &underruns_;
    state->realTime = &realTime_;
    underruns_ = 0;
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
    const auto periodBytes = static_cast<std::uint32_t>(request_.periodFrames * kFrameBytes);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = periodBytes * static_cast<std::uint32_t>(request_.periods);
    attributes.prebuf = static_cast<std::uint32_t>(-1);  // the whole target: no data is skipped
    attributes.minreq = periodBytes;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        return unlockedFailure(state->lastError());
    }
    if (!state->waitFor([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                        [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); })) {
        return unlockedFailure(state->lastError());
    }
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream)) {
        state->granted.targetFrames = static_cast<int>(granted->tlength / kFrameBytes);
        state->granted.requestFrames = static_cast<int>(granted->minreq / kFrameBytes);
    }
    // With ADJUST_LATENCY the target length is the whole latency, the sink's part included
    // (its timing reports say otherwise until it has rewound after our stream joined). A
    // message placed this far ahead of what is heard is never late: the target, the request
    // being rendered, and one more for a sender that sent a request's time before the thread
    // woke.
    latencyFrames_ = state->granted.targetFrames + 2 * state->granted.requestFrames;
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

std::int64_t PulseAudioStream::underruns() const {
    return underruns_;
}

PulseGrantedBuffer PulseAudioStream::granted() const {
    return state_ ? state_->granted : PulseGrantedBuffer{};
}

}  // namespace kavrel
