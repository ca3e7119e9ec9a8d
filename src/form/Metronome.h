#pragma once

#include <optional>

#include "SongSession.h"
#include "Workspace.h"

namespace kavrel {

// Ctrl+M: the metronome on or off, at the tempo tapped on the Tempo page and on its beat: from
// `beatMs`, the song time of the last tempo tap heard in this song, else from where the song
// is heard now. It sounds with the song only, and says so in the status bar.
void toggleMetronome(Workspace& ws, SongSession& song, std::optional<double> beatMs);

// A tempo tap heard in the song at `beatMs`: a sounding metronome takes on the new tempo and
// that beat, so that it can be tapped along to until it agrees with the song.
void metronomeFollowsTap(const Workspace& ws, SongSession& song, double beatMs);

}  // namespace kavrel
