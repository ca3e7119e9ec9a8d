#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OutputDestinations.h"
#include "OutputError.h"
#include "ShortMessage.h"

namespace kavrel {

// What opening the output came to.
struct PortOpened {
    enum class Result {
        Open,
        NoDestination,  // nothing to open: the commands run silently
        Failed,
    };
    Result result = Result::Failed;
    OutputError failure;  // what failed, with Failed
    // The destinations the open found when it listed them, so that the chooser can show them
    // without asking the system a second time; nothing when it could not list.
    std::optional<std::vector<std::string>> listed;
    // The destination sounds through the program's sound output (the built-in synthesizer), so
    // its notes are heard as late as a song playing there.
    bool inSoundOutput = false;

    bool operator==(const PortOpened&) const = default;
};

// The system's MIDI output as the preview and the test note use it. The window thread opens
// and closes it; between the two, one player thread at a time sends.
class MidiOutput : public OutputDestinations {
  public:
    // Opens the chosen destination, or the default when the choice is no longer offered; the
    // destinations are listed once for it.
    virtual PortOpened open() = 0;
    // Nothing when the message went out, otherwise what failed.
    virtual std::optional<OutputError> send(const ShortMessage& message) = 0;
    // Silences every sounding note.
    virtual void reset() = 0;
    virtual void close() = 0;

    // The soundfonts the built-in synthesizer can load (full paths), and the one it loads; none
    // where there is no built-in synthesizer.
    virtual std::vector<std::string> soundFonts() { return {}; }
    virtual std::string soundFont() const { return {}; }
    // The synthesizer loads `path` the next time it opens; only while the output is closed.
    virtual void chooseSoundFont(const std::string& /*path*/) {}
};

}  // namespace kavrel
