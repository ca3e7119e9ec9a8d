#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../model/NoteValue.h"

namespace kavrel {

// Where the length of a sixteenth comes from.
enum class UnitRule {
    Shortest,  // "解析": the shortest interval is the minimum note
    Tempo,     // "テンポで解析": a quarter of the quarter note tapped on the Tempo page
};

// What the rules read besides the intervals.
struct QuantiseSettings {
    UnitRule rule = UnitRule::Shortest;
    int32_t quarterNoteMs = 0;  // the tapped quarter note; 0 before any tempo was tapped
    // For the shortest rule: the phrase's minimum note and the work's minimum resolution.
    std::optional<NoteValue> minimumNote = NoteValue::Sixteenth;
    std::optional<NoteValue> minimumResolution = NoteValue::Sixteenth;
};

// One interval as the analysis writes it: hundredths of a sixteenth and the rounded length.
struct NoteLength {
    uint32_t correction = 0;
    uint32_t sixteenths = 0;
};

struct Quantisation {
    uint32_t shortest = 0;          // the shortest interval, shown as "min="
    uint32_t sixteenthMs = 0;       // the unit; 0 when there are no lengths
    std::string refusal;            // why there is no unit, for the user; empty otherwise
    std::vector<NoteLength> notes;  // one per interval; empty without a unit
};

// What "テンポで解析" says, and changes nothing, before a tempo was tapped.
inline constexpr const char* kNoTempoMessage = "先にテンポを計測してください";

// Milliseconds per sixteenth for the shortest tapped interval, given the minimum note and
// the minimum resolution (item indexes of their boxes). Nothing for a combination that has no
// defined unit.
std::optional<uint32_t> sixteenthLength(uint32_t minimumInterval,
                                        std::optional<NoteValue> minimumNote,
                                        std::optional<NoteValue> minimumResolution);

// The sixteenth of the tapped tempo in whole ms; nothing before a tempo was tapped, or for
// one so fast that its sixteenth would be 0 ms.
std::optional<uint32_t> tempoSixteenth(int32_t quarterNoteMs);

// The interval in hundredths of `sixteenthMs` (unsigned 32-bit, as the tick counter counts)
// and that rounded half up.
NoteLength noteLength(uint32_t interval, uint32_t sixteenthMs);

// Both rules on tap intervals in ms. There are no notes when the shortest interval is 0
// (rows entered by hand carry no tap) or when the rule has no unit (then `refusal` says why).
Quantisation quantise(const std::vector<uint32_t>& intervals, const QuantiseSettings& settings);

// An interval under 40 % of the tempo's sixteenth is too short to be a note of the tune:
// most likely Ctrl went down twice for one note.
bool likelyDoubleTap(uint32_t interval, uint32_t tempoSixteenthMs);

}  // namespace kavrel
