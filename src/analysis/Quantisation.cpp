/*
 * Turns tap intervals in milliseconds into note lengths counted in sixteenths. quantise finds the
 * shortest interval, asks unitOf for the length of a sixteenth under the chosen rule and passes
 * each interval through noteLength. A shortest interval or a unit of 0 ends the work before
 * noteLength could divide by it.
 */
#include "Quantisation.h"

#include <algorithm>

namespace kavrel {

namespace {

// The unit under the settings' rule, or nothing with `refusal` saying why.
std::optional<uint32_t> unitOf(uint32_t shortest, const QuantiseSettings& settings,
                               std::string& refusal) {
    if (settings.rule == UnitRule::Tempo) {
        const auto unit = tempoSixteenth(settings.quarterNoteMs);
        if (!unit) {
            refusal = kNoTempoMessage;
        }
        return unit;
    }
    const auto unit = sixteenthLength(shortest, settings.minimumNote, settings.minimumResolution);
    if (!unit) {
        refusal =
            "この最小音符と最小分解能の組み合わせでは解析できません\n"
            "最小音符を選び直してください";
        return std::nullopt;
    }
    // Whole-number division can reach 0 here: a shortest interval of 7 ms with a half as the
    // minimum note gives 7 / 8 = 0.
    if (*unit == 0) {
        refusal =
            "最小間隔が短すぎて16分音符の長さが0msになるため、解析できません\n"
            "最小音符を小さくしてください";
        return std::nullopt;
    }
    return unit;
}

}  // namespace

std::optional<uint32_t> sixteenthLength(uint32_t minimumInterval,
                                        std::optional<NoteValue> minimumNote,
                                        std::optional<NoteValue> minimumResolution) {
    if (minimumResolution == NoteValue::Sixteenth && minimumNote) {
        switch (*minimumNote) {
            case NoteValue::Sixteenth:
                return minimumInterval;
            case NoteValue::Eighth:
                return minimumInterval / 2;
            case NoteValue::Quarter:
                return minimumInterval / 4;
            case NoteValue::Half:
                return minimumInterval / 8;
        }
        return std::nullopt;
    }
    if (minimumResolution == NoteValue::Eighth && minimumNote == NoteValue::Eighth) {
        return minimumInterval;
    }
    return std::nullopt;
}

std::optional<uint32_t> tempoSixteenth(int32_t quarterNoteMs) {
    if (quarterNoteMs < 4) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(quarterNoteMs) / 4;
}

NoteLength noteLength(uint32_t interval, uint32_t sixteenthMs) {
    // Unsigned 32-bit throughout, as the tick counter counts.
    const uint32_t correction = interval * 100u / sixteenthMs;
    // An interval of 260 ms with a unit of 100 ms gives a correction of 260 and a length of 310 /
    // 100 = 3. Under half a unit the length is 0.
    return {correction, (correction + 50u) / 100u};
}

Quantisation quantise(const std::vector<uint32_t>& intervals, const QuantiseSettings& settings) {
    Quantisation result;
    if (!intervals.empty()) {
        result.shortest = *std::min_element(intervals.begin(), intervals.end());
    }
    if (result.shortest == 0) {
        return result;
    }
    const auto unit = unitOf(result.shortest, settings, result.refusal);
    if (!unit) {
        return result;
    }
    result.sixteenthMs = *unit;
    for (uint32_t interval : intervals) {
        result.notes.push_back(noteLength(interval, *unit));
    }
    return result;
}

// Both sides are multiplied out in 64 bits, so nothing is rounded and nothing overflows. With a
// sixteenth of 125 ms the right side is 250: 49 ms gives 245 and is flagged, 50 ms gives 250 and
// is not.
bool likelyDoubleTap(uint32_t interval, uint32_t tempoSixteenthMs) {
    return uint64_t{interval} * 5 < uint64_t{tempoSixteenthMs} * 2;
}

}  // namespace kavrel
