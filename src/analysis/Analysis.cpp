#include "Analysis.h"

#include <vector>

#include "../editing/AnalysisHint.h"
#include "../editing/BarRoll.h"
#include "../editing/PitchNames.h"
#include "../editing/TenBars.h"
#include "../model/DecimalText.h"

namespace kavrel {

std::optional<uint32_t> analyseNotes(Workspace& ws, UnitRule rule) {
    MelodyList& melody = ws.melody;
    const int n = melody.size();
    if (n < 2) {
        ws.dialogs.showMessage("音符が足りません");
        return 0;
    }
    // Every interval is read before anything is written, so a bad one changes nothing. A rest
    // that has a length keeps it, and its interval (0 when entered by key) does not count
    // towards the shortest.
    std::vector<int> measured;
    std::vector<uint32_t> intervals;
    for (int k = 1; k < n; ++k) {
        if (isRest(melody.row(k)) && !melody.field(k, Field::Length).empty()) {
            continue;
        }
        measured.push_back(k);
        if (melody.field(k, Field::Interval) == kNoInterval) {
            ws.dialogs.showMessage(
                "曲が飛んだところ（ループ・頭出し）で途切れたテンポのタップは解析できません");
            return std::nullopt;
        }
        intervals.push_back(fieldUInt32(melody, k, Field::Interval));
    }
    const int32_t quarterNoteMs = toInt(ws.work.settings.quarterNoteMs);
    const Quantisation result = quantise(intervals, {rule, quarterNoteMs, ws.phrase.minimumNote,
                                                     ws.work.settings.minimumResolution});
    ws.work.settings.minimumInterval = toText(result.shortest);
    if (!result.refusal.empty()) {
        ws.dialogs.showMessage(result.refusal);
        return std::nullopt;
    }
    if (result.notes.empty()) {
        return 0;
    }
    // The preview sounds each sixteenth for the tapped tempo's; with no tempo tapped (a melody
    // tapped against the song may have none) that would be 0 ms, and every note silent: the
    // sixteenth the analysis measured stands in.
    const int32_t tempoSixteenthMs = quarterNoteMs / 4;
    ws.work.settings.resolution =
        tempoSixteenthMs > 0 ? toText(tempoSixteenthMs) : toText(result.sixteenthMs);
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const int k = measured[i];
        const NoteLength& note = result.notes[i];
        MelodyRow row = melody.row(k);
        row[Field::Correction] = toText(note.correction);
        row[Field::Length] = toText(note.sixteenths);
        if (row[Field::Octave].empty()) {
            setDefaultPitch(row);
        }
        melody.setRow(k, std::move(row));
    }
    return result.shortest;
}

void cutToTenBars(MelodyList& melody, int total) {
    int64_t remaining = total;
    while (remaining > kTenBars && melody.size() > 2) {
        remaining -= fieldInt(melody, melody.lastRow(), Field::Length);
        melody.remove(melody.lastRow());
    }
}

void analyseCommand(Workspace& ws, UnitRule rule) {
    if (rule == UnitRule::Tempo && !tempoSixteenth(toInt(ws.work.settings.quarterNoteMs))) {
        ws.dialogs.showMessage(kNoTempoMessage);
        return;
    }
    MelodyList& melody = ws.melody;
    if (melody.empty()) {
        ws.dialogs.showMessage("音符がありません(解析)");
        return;
    }
    if (melody.size() > 1 &&
        (!melody.field(1, Field::NoteNumber).empty() || isRest(melody.row(1))) &&
        !ws.dialogs.askYesNo("再解析すると音符長が変更されます。いいですか？",
                             UserDialogs::Default::Yes)) {
        return;
    }
    if (!analyseNotes(ws, rule)) {
        return;  // refused: nothing was written, so there is nothing to redraw or cut
    }
    forgetAnalyseFirstHint(ws);
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    ws.view.focus = Focus::MelodyList;
    const int total = totalLength(melody);
    if (total > kTenBars) {
        ws.dialogs.showMessage("解析:10小節数を超えました\n超えた部分を削除します");
        cutToTenBars(melody, total);
        rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    }
}

}  // namespace kavrel
