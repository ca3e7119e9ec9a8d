#pragma once

#include <optional>

namespace kavrel {

// True when a JACK server runs. Never starts one, and keeps libjack's complaint about a
// missing server off the terminal.
bool jackServerRuns();

// The length of one processing cycle of the running JACK server in ms; nothing when none
// runs. One client open answers both questions.
std::optional<double> jackCycleMs();

}  // namespace kavrel
