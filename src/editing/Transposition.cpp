#include "Transposition.h"

#include <optional>
#include <vector>

#include "../model/DecimalText.h"
#include "AnalysisHint.h"
#include "PitchNames.h"

namespace kavrel {

std::optional<int32_t> semitoneStep(int32_t note, int delta) {
    if ((delta > 0 && note >= kHighestNote) || (delta < 0 && note <= kLowestNote)) {
        return std::nullopt;
    }
    return note + delta;
}

const char* semitoneLimitMessage(int delta) {
    return delta > 0 ? "これ以上半音上げられません(noteは127まで)"
                     : "これ以上半音下げられません(noteは0から)";
}

void accidentalsChanged(Workspace& ws) {
    renameNoteRows(ws.melody, prefersFlats(ws.phrase.accidentals));
}

bool transposeList(Workspace& ws, int delta) {
    MelodyList& melody = ws.melody;
    if (refusedBeforeAnalysis(ws)) {
        return false;
    }
    if (melody.size() < 2) {
        ws.dialogs.showMessage("音符がありません(TransPort)");
        return false;
    }
    // Every note is read and checked before the first is written, so a refusal or a field
    // that is not a number leaves the whole melody as it was.
    std::vector<std::optional<int32_t>> moved;  // nothing for a rest, which has no pitch to move
    for (int i = 1; i < melody.size(); ++i) {
        if (isRest(melody.row(i))) {
            moved.emplace_back();
            continue;
        }
        const auto note = semitoneStep(fieldInt(melody, i, Field::NoteNumber), delta);
        if (!note) {
            ws.dialogs.showMessage(semitoneLimitMessage(delta));
            return false;
        }
        moved.push_back(*note);
    }
    for (int i = 1; i < melody.size(); ++i) {
        if (const auto note = moved[static_cast<std::size_t>(i - 1)]) {
            melody.setField(i, Field::NoteNumber, toText(*note));
        }
    }
    accidentalsChanged(ws);
    ws.markChanged();
    return true;
}

}  // namespace kavrel
