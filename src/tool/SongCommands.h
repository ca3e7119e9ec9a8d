#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

class PitchBackend;
class SongBackend;

// What the song commands hear songs through; the tool's main makes the module loaders, tests
// hand in fakes. Either may be missing, and then its commands say so.
struct SongToolBackends {
    SongBackend* songs = nullptr;
    PitchBackend* pitch = nullptr;
};

// kavrel-tool pitches SONG --taps TAPS: for each note between two taps (ms of song time, one a
// line, "-" reads `in`), up to three MIDI notes the song plays there, best first, a tab and how
// sure the first is (0–1).
int runPitches(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, const SongToolBackends& backends);

// kavrel-tool snap SONG --taps TAPS: the taps moved onto the song's note starts as
// "発音に合わせる" moves them, one a line in ms.
int runSnap(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const SongToolBackends& backends);

}  // namespace kavrel
