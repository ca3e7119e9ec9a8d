#pragma once

namespace kavrel {

// Key codes as the handlers and the key sending count them (the Windows virtual-key numbers,
// which the outside sequencer's key strokes also use).
enum VirtualKey : int {
    kVkControl = 17,
    kVkEscape = 27,    // stops the note model hearing the song
    kVkDigit0 = 0x30,  // the digit keys 0 to 9 are 0x30 to 0x39, their characters' codes
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkDelete = 46,
    kVkF2 = 113,  // F2 to F4, F6 and F11: the song's transport
    kVkF3 = 114,
    kVkF4 = 115,
    kVkF5 = 116,
    kVkF6 = 117,
    kVkF7 = 118,
    kVkF8 = 119,
    kVkF9 = 120,
    kVkF10 = 121,  // F10 and F12: the pitches suggested from the song
    kVkF11 = 122,
    kVkF12 = 123,
    kVkColon = 0xBA,  // the ":" key of a Japanese keyboard
    kVkOther = 0xFF,  // any other key that is not a modifier (Shift, Alt, …)
};

}  // namespace kavrel
