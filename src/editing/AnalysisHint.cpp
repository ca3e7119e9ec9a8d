#include "AnalysisHint.h"

namespace kavrel {

bool awaitsAnalysis(const MelodyList& melody) {
    if (melody.empty() || melody.holdsTempoTaps()) {
        return false;
    }
    for (int row = 1; row < melody.size(); ++row) {
        const MelodyRow& note = melody.row(row);
        if (note[Field::Length].empty() || (note[Field::NoteNumber].empty() && !isRest(note))) {
            return true;
        }
    }
    // A start row alone: a tap waiting for the next, or a start row entered by key ("0").
    return melody.size() == 1 && melody.field(0, Field::Timing) != "0";
}

bool refusedBeforeAnalysis(Workspace& ws) {
    if (ws.melody.holdsTempoTaps()) {
        return true;
    }
    if (!awaitsAnalysis(ws.melody)) {
        return false;
    }
    ws.view.status.notice = kAnalyseFirstHint;
    return true;
}

void forgetAnalyseFirstHint(Workspace& ws) {
    if (ws.view.status.notice == kAnalyseFirstHint) {
        ws.view.status.notice.clear();
    }
}

}  // namespace kavrel
