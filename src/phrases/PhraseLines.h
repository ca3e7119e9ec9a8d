#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../model/MelodyList.h"
#include "../model/PhraseSettings.h"
#include "../model/TextLines.h"

namespace kavrel {

// The phrase lines of a melody and its phrase's settings: "MINIMUMONPU" and
// the minimum note, "BIKOU" and the phrase name, "REST" and the four lead-in flags, "HAN-ON"
// and the accidental preference, the start row's timing, seven lines per note row, "END".
TextLines phraseLinesOf(const MelodyList& melody, const PhraseSettings& phrase);

// Why a phrase could not be stored safely in the phrase lines or in a file, or
// nothing when it can: a phrase name that is a keyword, or a phrase name or melody field that
// would be read as the "END" line or cannot stand on a line (lineValueProblem).
std::optional<std::string> phraseRefusal(const MelodyList& melody, const PhraseSettings& phrase);

// Recall of phrase lines into a melody and its phrase's settings: the settings whose keywords stand
// where they belong, then the melody from the lines that follow, up to the first "END". The start
// row gets its timing only; a note row cut short by "END" keeps its missing fields empty.
// Throws ConversionError on a minimum note that is not a number.
void applyPhraseLines(MelodyList& melody, PhraseSettings& phrase, const TextLines& lines);

}  // namespace kavrel
