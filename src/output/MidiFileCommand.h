#pragma once

#include <optional>
#include <string>

#include "../form/Workspace.h"

namespace kavrel {

// Where "MIDI保存" writes: the file path, the title, "-" and the phrase name when there is
// one, and ".mid", joined as typed.
std::string midiFilePath(const WorkSettings& work, const PhraseSettings& phrase);

// "MIDI保存": after the title check (and the same check of the phrase name), writes the
// melody in the list as a Standard MIDI File with the work's tempo and time signature and
// says where it wrote it. With `firstNoteSongMs` (the song time of the first note, when the
// melody was tapped against the song and the user keeps it), the song before the melody goes
// first as bars of their own tempo (songLeadIn). A failed write throws FileError and leaves an
// existing file whole.
void saveMidiFileCommand(Workspace& ws, std::optional<double> firstNoteSongMs = std::nullopt);

}  // namespace kavrel
