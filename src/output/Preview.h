#pragma once

#include "../model/Workspace.h"

namespace kavrel {

enum class PreviewRange {
    ToEnd,   // "試聴♪": from the selected row to the last row
    ToMark,  // "試聴♪(マークまで)": from the selected row to the next marked row
};

// Starts the preview of the melody list; returns while the first note sounds. The list
// scrolls by `pageLength` rows as the preview goes on. Refused while something plays.
void previewCommand(Workspace& ws, PreviewRange range, int pageLength);

// The preview of rows start to last (the selected row, if any, replaces start).
void previewRows(Workspace& ws, int start, int last, int pageLength);

// "停止♪": the preview ends when its sounding note does.
void stopPreviewCommand(Workspace& ws);

// "midi test": middle C for one second. Refused while something plays.
void testNoteCommand(Workspace& ws);

// Shows what the player reported: the playing row, the scrolling, and at the end the
// closing of the output and the error of a row that did not convert.
void showOutputProgress(Workspace& ws);

// True while a preview plays the melody: commands that change the list are refused then.
bool previewRunning(const Workspace& ws);

// For a command that would change the list: while a preview plays, says so and returns true.
bool refuseWhilePreviewing(Workspace& ws);

// The window is going away: silence and close the output now.
void shutdownOutput(Workspace& ws);

}  // namespace kavrel
