#pragma once

namespace kavrel {

// True when a JACK server runs. Never starts one, and keeps libjack's complaint about a
// missing server off the terminal.
bool jackServerRuns();

// The length of one processing cycle of the running JACK server in ms; 0 when none runs.
double jackCycleMs();

}  // namespace kavrel
