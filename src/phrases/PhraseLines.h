#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../model/Workspace.h"
#include "TextLines.h"

namespace kavrel {

// The phrase lines of the window's current melody and per-phrase settings: "MINIMUMONPU" and
// the minimum note, "BIKOU" and the phrase name, "REST" and the four lead-in flags, "HAN-ON"
// and the accidental preference, the start row's timing, seven lines per note row, "END".
TextLines phraseLinesOf(const Workspace& ws);

// Why the window's phrase could not be stored safely in the phrase lines or in a file, or
// nothing when it can: a phrase name that is a keyword, or a phrase name or melody field that
// would be read as the "END" line or cannot stand on a line (lineValueProblem).
std::optional<std::string> phraseRefusal(const Workspace& ws);

// Recall of phrase lines into the window: the per-phrase settings whose keywords stand where
// they belong, then the melody from the lines that follow, up to the first "END". The start
// row gets its timing only; a note row cut short by "END" keeps its missing fields empty.
// Throws ConversionError on a minimum note that is not a number.
void applyPhraseLines(Workspace& ws, const TextLines& lines);

}  // namespace kavrel
