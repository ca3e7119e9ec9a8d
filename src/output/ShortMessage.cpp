/*
 * Builds the MIDI messages for notes, volume and program, and packs their bytes into one integer
 * with the status lowest.
 */
#include "ShortMessage.h"

namespace kavrel {

namespace {

constexpr uint8_t kProgramChangeChannel1 = 0xC0;
constexpr uint8_t kNoteOnChannel2 = 0x91;
constexpr uint8_t kNoteOffChannel2 = 0x81;
constexpr uint8_t kFullVelocity = 127;

}  // namespace

uint32_t ShortMessage::packed() const {
    // noteOn(60) is 0x91, 0x3C, 0x7F and packs to 0x007F3C91.
    return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) |
           (static_cast<uint32_t>(data2) << 16);
}

ShortMessage ShortMessage::unpack(uint32_t packed) {
    return {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
            static_cast<uint8_t>((packed >> 16) & 0xFF)};
}

int ShortMessage::length() const {
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry a single data byte in MIDI, so data2 is not
    // counted for them; the channel in the low four bits plays no part.
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
}

ShortMessage programChange() {
    return {kProgramChangeChannel1, 0, 0};
}

ShortMessage noteOn(uint8_t note) {
    return {kNoteOnChannel2, note, kFullVelocity};
}

ShortMessage noteOff(uint8_t note) {
    return {kNoteOffChannel2, note, kFullVelocity};
}

ShortMessage channelVolume(uint8_t value) {
    constexpr uint8_t kControlChangeChannel2 = 0xB1;
    constexpr uint8_t kChannelVolume = 7;
    return {kControlChangeChannel2, kChannelVolume, value};
}

std::optional<uint8_t> midiNote(int32_t noteNumber) {
    // A data byte has seven bits, so 127 passes and 128 gives nothing.
    if (noteNumber < 0 || noteNumber > 127) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(noteNumber);
}

}  // namespace kavrel
