#include "FluidSynthEngine.h"

#include "JackProbe.h"

#include <fluidsynth.h>

#include <mutex>
#include <utility>

namespace kavrel {

namespace {

// FluidSynth reports its errors through a log function; the last one explains a failure.
std::mutex logMutex;
std::string lastLoggedError;

void keepError(int, const char* message, void*) {
    std::lock_guard lock(logMutex);
    lastLoggedError = message ? message : "";
}

std::string takeLoggedError() {
    std::lock_guard lock(logMutex);
    return std::exchange(lastLoggedError, {});
}

void routeLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, keepError, nullptr);
        fluid_set_log_function(FLUID_ERR, keepError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// The sound server first (PipeWire desktops answer as PulseAudio too), then the card
// directly, JACK last and only when its server already runs.
const char* const kAudioDrivers[] = {"pulseaudio", "alsa", "jack"};

}  // namespace

struct FluidSynthEngine::Backend {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* audio = nullptr;

    ~Backend() {
        if (audio) {
            delete_fluid_audio_driver(audio);
        }
        if (synth) {
            delete_fluid_synth(synth);
        }
        if (settings) {
            delete_fluid_settings(settings);
        }
    }
};

FluidSynthEngine::FluidSynthEngine(std::string soundFontPath)
    : soundFontPath_(std::move(soundFontPath)) {}

FluidSynthEngine::~FluidSynthEngine() = default;

std::optional<OutputError> FluidSynthEngine::load() {
    using Cause = OutputError::Cause;
    if (backend_) {
        return std::nullopt;
    }
    routeLogOnce();
    auto backend = std::make_unique<Backend>();
    backend->settings = new_fluid_settings();
    if (!backend->settings) {
        return OutputError{Cause::Synthesizer, {}, takeLoggedError()};
    }
    fluid_settings_setnum(backend->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(backend->settings, "synth.reverb.active", 0);
    fluid_settings_setint(backend->settings, "synth.chorus.active", 0);
    backend->synth = new_fluid_synth(backend->settings);
    if (!backend->synth) {
        return OutputError{Cause::Synthesizer, {}, takeLoggedError()};
    }
    if (soundFontPath_.empty() ||
        fluid_synth_sfload(backend->synth, soundFontPath_.c_str(), 1) == FLUID_FAILED) {
        return OutputError{Cause::SoundFont, soundFontPath_, takeLoggedError()};
    }
    backend_ = std::move(backend);
    return std::nullopt;
}

std::optional<OutputError> FluidSynthEngine::startAudio() {
    if (auto failure = load()) {
        return failure;
    }
    if (backend_->audio) {
        return std::nullopt;
    }
    // Each driver tried, with FluidSynth's text for it.
    std::string reasons;
    for (const char* driver : kAudioDrivers) {
        if (std::string(driver) == "jack" && !jackServerRuns()) {
            continue;  // its client would start a server of its own
        }
        if (fluid_settings_setstr(backend_->settings, "audio.driver", driver) != FLUID_OK) {
            continue;  // not built into this FluidSynth
        }
        backend_->audio = new_fluid_audio_driver(backend_->settings, backend_->synth);
        if (backend_->audio) {
            return std::nullopt;
        }
        reasons += std::string(reasons.empty() ? "" : "; ") + driver + ": " + takeLoggedError();
    }
    return OutputError{OutputError::Cause::AudioDevice, {}, reasons};
}

void FluidSynthEngine::stopAudio() {
    if (backend_ && backend_->audio) {
        delete_fluid_audio_driver(backend_->audio);
        backend_->audio = nullptr;
    }
}

void FluidSynthEngine::send(const ShortMessage& m) {
    if (!backend_) {
        return;
    }
    fluid_synth_t* synth = backend_->synth;
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, m.data1);
            break;
        case 0x90:
            if (m.data2 == 0) {
                fluid_synth_noteoff(synth, channel, m.data1);
            } else {
                fluid_synth_noteon(synth, channel, m.data1, m.data2);
            }
            break;
        case 0xB0:
            fluid_synth_cc(synth, channel, m.data1, m.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, m.data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, m.data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7));
            break;
        default:
            break;
    }
}

void FluidSynthEngine::silence() {
    if (backend_) {
        fluid_synth_all_sounds_off(backend_->synth, -1);
    }
}

void FluidSynthEngine::render(float* left, float* right, int frames) {
    if (backend_) {
        fluid_synth_write_float(backend_->synth, frames, left, 0, 1, right, 0, 1);
    }
}

}  // namespace kavrel
