#include "MidiPort.h"

namespace kavrel {

PortOpened MidiPort::open() {
    close();
    deviceCount_ = output_ ? output_->deviceCount() : 0;
    if (deviceCount_ == 0) {
        return {PortOpened::Result::NoDevice, {}};
    }
    if (auto failure = output_->openDefault()) {
        return {PortOpened::Result::Failed, std::move(*failure)};
    }
    open_ = true;
    if (auto failure = send(programChange())) {
        close();
        return {PortOpened::Result::Failed, std::move(*failure)};
    }
    return {PortOpened::Result::Open, {}};
}

std::optional<OutputError> MidiPort::send(const ShortMessage& message) {
    if (open_ && deviceCount_ != 0) {
        return output_->send(message);
    }
    return std::nullopt;
}

void MidiPort::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    output_->reset();
    output_->close();
}

}  // namespace kavrel
