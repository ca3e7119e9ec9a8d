/*
 * Judges which rows of a melody were probably tapped twice, from how short their interval is
 * against the tapped tempo. The tempo text becomes a sixteenth first; without one no row is
 * flagged. Row 0 keeps its false flag, as the loop starts at 1.
 */
#include "DoubleTaps.h"

#include <optional>

#include "../model/DecimalText.h"
#include "Quantisation.h"

namespace kavrel {

namespace {

std::optional<int32_t> numberIn(std::string_view text) {
    try {
        return toInt(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<bool> likelyDoubleTapRows(const MelodyList& melody, std::string_view quarterNoteMs) {
    std::vector<bool> suspect(static_cast<std::size_t>(melody.size()), false);
    const auto quarter = numberIn(quarterNoteMs);
    const auto sixteenth = quarter ? tempoSixteenth(*quarter) : std::nullopt;
    if (!sixteenth || melody.holdsTempoTaps()) {
        return suspect;
    }
    for (int row = 1; row < melody.size(); ++row) {
        if (!melody.field(row, Field::Length).empty()) {
            continue;  // analysed or entered by hand: the length says what the note is
        }
        const auto interval = numberIn(melody.field(row, Field::Interval));
        // A negative number becomes a very large one in the cast, so it is never flagged.
        suspect[static_cast<std::size_t>(row)] =
            interval && likelyDoubleTap(static_cast<uint32_t>(*interval), *sixteenth);
    }
    return suspect;
}

}  // namespace kavrel
