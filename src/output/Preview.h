#pragma once

#include <cstdint>

#include "../form/Workspace.h"

namespace kavrel {

enum class PreviewRange {
    ToEnd,   // "試聴♪": from the selected row to the last row
    ToMark,  // "試聴♪(マークまで)": from the selected row to the next marked row
};

// The commands below play once the port is open: at once when it is, otherwise when the
// opener reports the open through the output's wake (the port then stays open). Only an
// opener that runs inline has them sounding before they return.

// Starts the preview of the melody list; returns while the first note sounds. The list
// scrolls by `pageLength` rows as the preview goes on. Refused while something plays.
void previewCommand(Workspace& ws, PreviewRange range, int pageLength);

// The preview of rows start to last (the selected row, if any, replaces start).
void previewRows(Workspace& ws, int start, int last, int pageLength);

// "停止♪": the preview ends when its sounding note does.
void stopPreviewCommand(Workspace& ws);

// "midi test": middle C for one second. Refused while something plays.
void testNoteCommand(Workspace& ws);

// Sounds one note, cutting off the audition before it (its note off first). Nothing while a
// preview or the test note plays or waits; a port that cannot open stays silent.
void auditionNote(Workspace& ws, uint8_t note, int64_t durationMs);

// Another output was chosen: what sounds stops and the port closes; the next command opens
// the new one.
void outputChosen(Workspace& ws);
// Another soundfont was chosen for the built-in synthesizer: it loads at the next note.
void soundFontChosen(Workspace& ws, const std::string& path);

// Shows what the opener and the player reported: the start of a command waiting for the
// port, the playing row and step, the scrolling, and at the end the error of a row that did
// not convert or of a message that did not go out (which closes the port).
void showOutputProgress(Workspace& ws);

// True while a preview plays the melody or waits for the port: commands that change the list
// are refused then.
bool previewRunning(const Workspace& ws);

// For a command that would change the list: while a preview plays, says so and returns true.
bool refuseWhilePreviewing(Workspace& ws);

// An open port that plays through the sound output (the built-in synthesizer) and sounds
// nothing: it renders silence into the stream, so that the stream's audio thread keeps
// waking.
bool holdsQuietSoundOutput(const OutputState& output);
// On each tick: such a port, quiet for kReleaseQuietPortMs, closes, and the stream stops with
// the song's; the next note opens it again (the synthesizer stays loaded).
void releaseQuietSoundOutput(Workspace& ws);
inline constexpr int kReleaseQuietPortMs = 10000;

// An open port that plays through the sound output: the window ticks while it is open, to
// notice the stream failing under it.
bool playsInSoundOutput(const OutputState& output);
// The sound output's stream failed: such a port stops what sounds and closes, so that the
// stream goes and the next command opens the port on a new one. True when something sounded.
bool portLostSoundOutput(Workspace& ws);

// The window is going away: silence and close the output now (waits for the opener).
void shutdownOutput(Workspace& ws);

}  // namespace kavrel
