#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// One MIDI channel message of up to three bytes.
struct ShortMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    // The packed form: status in bits 0-7, first data byte in bits 8-15, second in bits 16-23.
    uint32_t packed() const;
    static ShortMessage unpack(uint32_t packed);

    // How many bytes the message takes on the wire: program change and channel pressure carry
    // one data byte, every other channel message two.
    int length() const;

    bool operator==(const ShortMessage&) const = default;
};

// Program 0 on channel 1, sent right after the output opens.
ShortMessage programChange();
// Note on and note off on channel 2, both with velocity 127.
ShortMessage noteOn(uint8_t note);
ShortMessage noteOff(uint8_t note);
// The channel volume (controller 7) of the notes' channel 2, 0 to 127.
ShortMessage channelVolume(uint8_t value);

// The note number as a MIDI data byte, or nothing when it lies outside 0 to 127.
std::optional<uint8_t> midiNote(int32_t noteNumber);

}  // namespace kavrel
