#pragma once

#include <string>

#include "../form/Workspace.h"

namespace kavrel {

// Where "MIDI保存" writes: the file path, the title, "-" and the phrase name when there is
// one, and ".mid", joined as typed.
std::string midiFilePath(const WorkSettings& work, const PhraseSettings& phrase);

// "MIDI保存": after the title check (and the same check of the phrase name), writes the
// melody in the list as a Standard MIDI File with the work's tempo and time signature and
// says where it wrote it. A failed write throws FileError and leaves an existing file whole.
void saveMidiFileCommand(Workspace& ws);

}  // namespace kavrel
