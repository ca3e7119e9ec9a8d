#pragma once

namespace kavrel {

// Asks the scheduler to run the calling thread ahead of ordinary ones (round-robin real-time
// at a modest level), as MIDI and audio programs do for their timing threads. Allowed to
// root and to users with a real-time limit (the "audio" group when jackd2 set it up); for
// everyone else nothing changes. True when granted.
bool raiseToRealTimePriority();

}  // namespace kavrel
