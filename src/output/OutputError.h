#pragma once

#include <string>

namespace kavrel {

// What went wrong with the MIDI output, as its backend saw it: which step failed and the
// library's own text. The message the user reads is worded from it in the core.
struct OutputError {
    enum class Cause {
        NoOutput,     // there was nothing to open
        Synthesizer,  // the built-in synthesizer could not be made
        SoundFont,    // the built-in synthesizer's soundfont (the subject) did not load
        AudioDevice,  // no sound server or card would play the built-in synthesizer
        PortGone,     // the MIDI port (the subject) is no longer there
        PortRefused,  // the MIDI port (the subject) did not take the connection
        SendFailed,   // a message did not reach the MIDI port (the subject)
        Backends,     // the program's MIDI module (the subject) did not load
        SoundServer,  // no sound server answered the audio stream
        // The sound server went away under the playing stream.
        SoundServerGone,
        // The JACK server stopped under the MIDI port (the subject) connected to it.
        JackServerGone,
    };
    Cause cause = Cause::NoOutput;
    std::string subject;  // the soundfont's file or the port's name
    std::string detail;   // the library's text, untranslated; may be empty

    bool operator==(const OutputError&) const = default;
};

// "音を出せません: " (or "音が出なくなりました: " when a server went away while playing), what
// failed and what the user can do, then the library's text.
std::string outputErrorMessage(const OutputError& error);

}  // namespace kavrel
