#pragma once

namespace kavrel {

// Keeps libjack's complaints (e.g. about a missing server) off the terminal from now on.
void keepJackQuiet();

// True when a JACK server runs. Never starts one, and keeps libjack's complaint about a
// missing server off the terminal.
bool jackServerRuns();

}  // namespace kavrel
