#pragma once

#include <string>

#include "../model/Settings.h"
#include "../song/LoopMarkers.h"
#include "SongSession.h"
#include "Workspace.h"

namespace kavrel {

// "ループ2「サビ」 0:45.2–0:52.0", or without a name "ループ2 0:45.2–0:52.0".
std::string loopMarkerText(int number, const LoopMarker& marker, int sampleRate);

// The named loops of the song loaded, kept in the settings file for each song (never in the
// phrase file: they belong to the recording, not to the work). Read the first time the song
// is asked about; every change is written at once.
class SongLoops {
  public:
    // The loops of the song `song` holds now; none without a song.
    const LoopMarkers& of(const SongSession& song, SettingsStore* settings);
    // A–B as the first free loop.
    void store(Workspace& ws, SongSession& song, SettingsStore* settings);
    // Loop `number` (1 to 9): its A and B, looped from A.
    void choose(Workspace& ws, SongSession& song, SettingsStore* settings, int number);
    // An empty name removes the loop.
    void rename(SongSession& song, SettingsStore* settings, int number, const std::string& name);

  private:
    void save(SettingsStore* settings) const;

    std::string path_;
    LoopMarkers markers_;
};

}  // namespace kavrel
