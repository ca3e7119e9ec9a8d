/*
 * Tracks whether the output is open, so that sends are dropped and closes do nothing while it is
 * not.
 */
#include "MidiPort.h"

namespace kavrel {

PortOpened MidiPort::open() {
    close();
    if (!output_) {
        return {PortOpened::Result::NoDestination, {}, {}};
    }
    PortOpened opened = output_->open();
    if (opened.result != PortOpened::Result::Open) {
        return opened;
    }
    // Set before the program change goes out: while this is false, send skips the message and
    // close would leave the output open.
    open_ = true;
    if (auto failure = send(programChange())) {
        close();
        opened.result = PortOpened::Result::Failed;
        opened.failure = std::move(*failure);
    }
    return opened;
}

std::optional<OutputError> MidiPort::send(const ShortMessage& message) {
    if (open_) {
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
