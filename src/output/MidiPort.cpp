#include "MidiPort.h"

namespace kavrel {

void MidiPort::open(UserDialogs& dialogs) {
    close();
    deviceCount_ = output_ ? output_->deviceCount() : 0;
    if (deviceCount_ == 0) {
        dialogs.showMessage("iMidiDev=0");
        return;
    }
    const int result = output_->openDefault();
    if (result != 0) {
        throw MidiOpenError(output_->errorText(result));
    }
    open_ = true;
    send(programChange());
}

void MidiPort::send(const ShortMessage& message) {
    if (open_ && deviceCount_ != 0) {
        output_->send(message);
    }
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
