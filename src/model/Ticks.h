#pragma once

namespace kavrel {

// Sequencer ticks, as the outside sequencer and MIDI files count them: 480 per quarter note,
// so 120 per sixteenth, the unit of every note length.
inline constexpr int kTicksPerQuarter = 480;
inline constexpr int kTicksPerSixteenth = kTicksPerQuarter / 4;

}  // namespace kavrel
