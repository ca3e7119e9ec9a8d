#include "MidiPort.h"

namespace kavrel {

void MidiPort::open(UserDialogs& dialogs) {
    close();
    deviceCount_ = output_ ? output_->deviceCount() : 0;
    if (deviceCount_ == 0) {
        dialogs.showMessage("iMidiDev=0");
        return;
    }
    if (const auto failure = output_->openDefault()) {
        throw MidiOpenError(outputErrorMessage(*failure));
    }
    open_ = true;
    if (const auto failure = send(programChange())) {
        close();
        throw MidiOpenError(outputErrorMessage(*failure));
    }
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
