#pragma once

namespace kavrel {

// True when a JACK server runs. Never starts one, and keeps libjack's complaint about a
// missing server off the terminal.
bool jackServerRuns();

}  // namespace kavrel
