#include "FluidSynthEngine.h"

#include "JackProbe.h"
#include "PulseSoundOutput.h"
#include "output/SynthesizerSource.h"

#include <fluidsynth.h>

#include <mutex>
#include <utility>

namespace kavrel {

namespace {

// The channel that holds the piano selected, so that its samples stay loaded; no message
// goes to it.
constexpr int kKeepLoadedChannel = 15;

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

// A message as FluidSynth takes it.
void applyTo(fluid_synth_t* synth, const ShortMessage& m) {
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

// FluidSynth driven by the stream's source, on the audio thread alone while the stream plays.
class FluidSynthRendering : public Synthesizer {
  public:
    explicit FluidSynthRendering(fluid_synth_t* synth) : synth_(synth) {}
    void apply(const ShortMessage& message) override { applyTo(synth_, message); }
    void silence() override { fluid_synth_all_sounds_off(synth_, -1); }
    void render(float* out, int frames) override {
        fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
    }

  private:
    fluid_synth_t* synth_;
};

}  // namespace

struct FluidSynthEngine::Backend {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* audio = nullptr;
    std::unique_ptr<FluidSynthRendering> rendering;
    std::unique_ptr<SynthesizerSource> source;
    SoundOutput* output = nullptr;  // set while it plays through it

    ~Backend() {
        if (output) {
            output->remove(*source);
        }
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

FluidSynthEngine::OwnDriver FluidSynthEngine::fallbackDriver() {
    // Three periods of 128 frames (8 ms at 48 kHz) instead of FluidSynth's sixteen of 64.
    return {{"alsa", "jack"}, 3, 128};
}

FluidSynthEngine::FluidSynthEngine(std::string soundFontPath, MakeStream makeStream)
    : soundFontPath_(std::move(soundFontPath)),
      ownOutput_(makePulseSoundOutput(makeStream)),
      output_(*ownOutput_) {}

FluidSynthEngine::FluidSynthEngine(std::string soundFontPath, SoundOutput& output)
    : soundFontPath_(std::move(soundFontPath)), output_(output) {}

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
    fluid_settings_setnum(backend->settings, "synth.sample-rate", output_.sampleRate());
    fluid_settings_setint(backend->settings, "synth.reverb.active", 0);
    fluid_settings_setint(backend->settings, "synth.chorus.active", 0);
    // Only the samples of the instruments selected are read into memory: FluidSynth keeps
    // them whole, and a large soundfont's would take most of the program's memory.
    fluid_settings_setint(backend->settings, "synth.dynamic-sample-loading", 1);
    backend->synth = new_fluid_synth(backend->settings);
    if (!backend->synth) {
        return OutputError{Cause::Synthesizer, {}, takeLoggedError()};
    }
    const int font = soundFontPath_.empty()
                         ? FLUID_FAILED
                         : fluid_synth_sfload(backend->synth, soundFontPath_.c_str(), 1);
    if (font == FLUID_FAILED) {
        return OutputError{Cause::SoundFont, soundFontPath_, takeLoggedError()};
    }
    // The piano the notes play is loaded here, not on the audio thread at the first program
    // change: a channel that nothing changes keeps it selected, so that a program change to
    // it on the others never lets its samples go and read them again.
    fluid_synth_program_select(backend->synth, kKeepLoadedChannel, font, 0, 0);
    backend->rendering = std::make_unique<FluidSynthRendering>(backend->synth);
    backend->source = std::make_unique<SynthesizerSource>(*backend->rendering);
    backend_ = std::move(backend);
    return std::nullopt;
}

std::optional<OutputError> FluidSynthEngine::startAudio() {
    if (auto failure = load()) {
        return failure;
    }
    if (backend_->audio || backend_->output) {
        return std::nullopt;
    }
    const auto streamFailure = output_.add(*backend_->source);
    if (!streamFailure) {
        backend_->output = &output_;
        backend_->source->follow(output_.stream());
        return std::nullopt;
    }
    auto driverFailure = startOwnDriver(fallbackDriver());
    if (driverFailure) {
        driverFailure->detail =
            "pulseaudio: " + streamFailure->detail + "; " + driverFailure->detail;
    }
    return driverFailure;
}

std::optional<OutputError> FluidSynthEngine::startOwnDriver(const OwnDriver& own) {
    if (auto failure = load()) {
        return failure;
    }
    if (backend_->audio || backend_->output) {
        return std::nullopt;
    }
    fluid_settings_setint(backend_->settings, "audio.periods", own.periods);
    fluid_settings_setint(backend_->settings, "audio.period-size", own.periodFrames);
    // Each driver tried, with FluidSynth's text for it.
    std::string reasons;
    for (const std::string& driver : own.drivers) {
        if (driver == "jack" && !jackServerRuns()) {
            continue;  // its client would start a server of its own
        }
        if (fluid_settings_setstr(backend_->settings, "audio.driver", driver.c_str()) != FLUID_OK) {
            continue;  // not built into this FluidSynth
        }
        backend_->audio = new_fluid_audio_driver(backend_->settings, backend_->synth);
        if (backend_->audio) {
            return std::nullopt;
        }
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + takeLoggedError();
    }
    return OutputError{OutputError::Cause::AudioDevice, {}, reasons};
}

void FluidSynthEngine::stopAudio() {
    if (!backend_) {
        return;
    }
    if (backend_->output) {
        backend_->output->remove(*backend_->source);
        backend_->output = nullptr;
        backend_->source->follow(nullptr);
        backend_->source->applyQueued();  // the last note offs
    }
    if (backend_->audio) {
        delete_fluid_audio_driver(backend_->audio);
        backend_->audio = nullptr;
    }
}

const AudioStream* FluidSynthEngine::stream() const {
    return backend_ && backend_->output ? backend_->output->stream() : nullptr;
}

std::int64_t FluidSynthEngine::lateMessages() const {
    return backend_ ? backend_->source->lateMessages() : 0;
}

void FluidSynthEngine::send(const ShortMessage& message) {
    if (!backend_) {
        return;
    }
    if (backend_->output) {
        backend_->source->send(message);  // a full queue drops it, as a busy port would
    } else {
        applyTo(backend_->synth, message);
    }
}

void FluidSynthEngine::silence() {
    if (!backend_) {
        return;
    }
    if (backend_->output) {
        backend_->source->silence();
    } else {
        fluid_synth_all_sounds_off(backend_->synth, -1);
    }
}

void FluidSynthEngine::render(float* left, float* right, int frames) {
    if (backend_) {
        fluid_synth_write_float(backend_->synth, frames, left, 0, 1, right, 0, 1);
    }
}

}  // namespace kavrel
