#include "Tapping.h"

#include <algorithm>

#include "../form/Resets.h"
#include "../model/DecimalText.h"

namespace kavrel {

namespace {

constexpr int kAveragedIntervals = 16;

// Steps shared by both modes once a tap is to be recorded.
void recordTap(Workspace& ws, uint32_t tick, const char* startRowInterval) {
    ++ws.stepCounter;
    MelodyRow row;
    row[Field::Timing] = toSignedText(tick);
    row[Field::Interval] = ws.melody.empty() ? startRowInterval : "";
    ws.melody.append(std::move(row));
    ws.showStep();
    if (ws.melody.size() >= 2) {
        updateLastInterval(ws.melody);
        ws.view.scrollToRow = ws.melody.lastRow();
    }
}

bool holdsFinishedMelody(const MelodyList& list) {
    return list.size() > 1 && !list.field(1, Field::NoteNumber).empty();
}

}  // namespace

uint32_t tempoAverage(const MelodyList& list) {
    const int n = list.size();
    const int first = std::max(1, n - kAveragedIntervals);
    uint32_t sum = 0;
    for (int i = first; i < n; ++i) {
        sum += fieldUInt32(list, i, Field::Interval);
    }
    return sum / static_cast<uint32_t>(n - first);
}

void tempoTap(Workspace& ws, uint32_t tick) {
    if (ws.stepCounter >= kTempoTapLimit) {
        ws.dialogs.showMessage("Step数が200を超えました");
        return;
    }
    if (ws.view.page == kSendMidiPage) {
        return;
    }
    // Tempo taps never join a melody: it goes only when the user agrees.
    if (!ws.melody.empty() && !ws.melody.holdsTempoTaps()) {
        if (!userAgreesToClear(ws)) {
            return;
        }
        clearMelody(ws);
        ws.stepCounter = 0;
    }
    recordTap(ws, tick, " ");
    if (ws.melody.size() >= 2) {
        const uint32_t average = tempoAverage(ws.melody);
        // Taps within one tick of each other have no tempo; "0" is what the label shows
        // before any tempo was measured, so it says the same here.
        ws.work.settings.tempo = average == 0 ? "0" : toText(60000 / average);
        ws.work.settings.quarterNoteMs = toText(average);
    }
}

void melodyTap(Workspace& ws, uint32_t tick) {
    if (holdsFinishedMelody(ws.melody)) {
        if (userAgreesToClear(ws)) {
            clearMelody(ws);
        }
        return;
    }
    if (ws.melody.holdsTempoTaps()) {
        clearMelody(ws);
    }
    ws.markChanged();
    if (ws.view.page == kSendMidiPage) {
        return;
    }
    recordTap(ws, tick, "");
}

void ctrlTap(Workspace& ws, uint32_t tick) {
    if (ws.view.mode == kTempoPage) {
        tempoTap(ws, tick);
    } else if (ws.view.mode == kMelodyPage) {
        melodyTap(ws, tick);
    }
}

}  // namespace kavrel
