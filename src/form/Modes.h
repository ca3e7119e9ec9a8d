#pragma once

#include <string>

#include "Workspace.h"

namespace kavrel {

// The user chose page `page` on the tabs (the page is already shown). Leaving Tempo empties
// the list, asking first for a changed melody (No puts the page back); coming back to Tempo
// with rows asks first and may send the user back.
void choosePage(Workspace& ws, int page);

// The mode radio group's selection changed: show the page of that index and record it as the
// page shown, nothing more.
void chooseMode(Workspace& ws, int item);

// Key p: the next page and the next mode item, Tempo after sendMIDI. Reaching Melody from
// Tempo empties the list as a tab change does (and asks for a changed melody).
void cycleMode(Workspace& ws);

// Runs whenever the window has handled all pending events: the focus display in status
// panel 1, the help labels, the list highlight, the bar roll's bold font and "変更".
void idleRefresh(Workspace& ws);

// Text of the version message box.
std::string versionMessage();

}  // namespace kavrel
