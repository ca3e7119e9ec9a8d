#include "MidiTempo.h"

#include <algorithm>
#include <cmath>

#include "../model/DecimalText.h"
#include "../model/Ticks.h"
#include "MelodyExport.h"

namespace kavrel {

namespace {

constexpr double kMicrosPerMinute = 60e6;
// A tempo event holds three bytes.
constexpr double kMaxMicrosPerQuarter = 0xFFFFFF;

}  // namespace

std::string shownTempo(const WorkSettings& work) {
    int64_t quarterMs = 0;
    try {
        quarterMs = toInt(work.quarterNoteMs);
    } catch (const ConversionError&) {
    }
    if (quarterMs <= 0) {
        return work.tempo;
    }
    const uint32_t micros = microsPerQuarter(work.quarterNoteMs, work.tempo);
    return toText(static_cast<int64_t>(std::lround(kMicrosPerMinute / micros)));
}

std::optional<SongLeadIn> songLeadIn(double beforeMs, uint32_t microsPerQuarter, int beatsPerBar) {
    const double beforeMicros = beforeMs * 1000;
    const int beats = std::max(beatsPerBar, 1);
    const double barMicros = static_cast<double>(microsPerQuarter) * beats;
    // Less than a tick of the file: nothing to keep.
    if (microsPerQuarter == 0 || beforeMicros * kTicksPerQuarter < microsPerQuarter) {
        return std::nullopt;
    }
    double bars = std::max(1.0, std::round(beforeMicros / barMicros));
    // A bar may not be so long that its quarter note leaves the tempo event's three bytes.
    bars = std::max(bars, std::ceil(beforeMicros / (kMaxMicrosPerQuarter * beats)));
    const double quarters = bars * beats;
    return SongLeadIn{static_cast<uint32_t>(quarters) * kTicksPerQuarter,
                      static_cast<uint32_t>(std::lround(beforeMicros / quarters))};
}

}  // namespace kavrel
