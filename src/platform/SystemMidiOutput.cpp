#include "SystemMidiOutput.h"

#include <algorithm>

namespace kavrel {

namespace {

constexpr int kOpenFailed = 1;

}  // namespace

const std::string SystemMidiOutput::kBuiltInSynthesizer = "内蔵シンセサイザー (FluidSynth)";

SystemMidiOutput::SystemMidiOutput(std::string soundFontPath) : synth_(std::move(soundFontPath)) {}

std::vector<std::string> SystemMidiOutput::destinations() {
    std::vector<std::string> result;
    if (!synth_.soundFontPath().empty()) {
        result.push_back(kBuiltInSynthesizer);
    }
    for (std::string& name : ports_.names()) {
        result.push_back(std::move(name));
    }
    return result;
}

std::string SystemMidiOutput::pick(const std::vector<std::string>& available) const {
    if (std::find(available.begin(), available.end(), chosen_) != available.end()) {
        return chosen_;
    }
    return available.empty() ? std::string() : available.front();
}

std::string SystemMidiOutput::effectiveDestination() {
    return pick(destinations());
}

int SystemMidiOutput::deviceCount() {
    return static_cast<int>(destinations().size());
}

int SystemMidiOutput::openDefault() {
    close();
    const std::string destination = effectiveDestination();
    openError_.clear();
    if (destination.empty()) {
        openError_ = "no MIDI output";
        return kOpenFailed;
    }
    if (destination == kBuiltInSynthesizer) {
        if (!synth_.startAudio(openError_)) {
            return kOpenFailed;
        }
        opened_ = Opened::Synthesizer;
        return 0;
    }
    if (!ports_.open(destination, openError_)) {
        return kOpenFailed;
    }
    opened_ = Opened::Port;
    return 0;
}

std::string SystemMidiOutput::errorText(int) {
    return openError_;
}

void SystemMidiOutput::send(const ShortMessage& message) {
    if (opened_ == Opened::Synthesizer) {
        synth_.send(message);
    } else if (opened_ == Opened::Port) {
        ports_.send(message);
    }
}

void SystemMidiOutput::reset() {
    if (opened_ == Opened::Synthesizer) {
        synth_.silence();
    } else if (opened_ == Opened::Port) {
        ports_.silence();
    }
}

void SystemMidiOutput::close() {
    if (opened_ == Opened::Synthesizer) {
        synth_.stopAudio();
    } else if (opened_ == Opened::Port) {
        ports_.close();
    }
    opened_ = Opened::None;
}

}  // namespace kavrel
