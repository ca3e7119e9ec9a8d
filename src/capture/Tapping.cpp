#include "Tapping.h"

#include <algorithm>

#include "../form/Resets.h"
#include "../model/DecimalText.h"

namespace kavrel {

namespace {

constexpr int kAveragedIntervals = 16;

// Steps shared by both modes once a tap is to be recorded.
void recordTap(Workspace& ws, Tap tap, const char* startRowInterval) {
    ++ws.stepCounter;
    MelodyRow row;
    row[Field::Timing] = toSignedText(tap.tick);
    const bool startsRun = ws.melody.empty() || tap.afterJump;
    row[Field::Interval] = startsRun ? startRowInterval : "";
    ws.melody.append(std::move(row));
    ws.showStep();
    if (ws.melody.size() >= 2) {
        if (!startsRun) {
            updateLastInterval(ws.melody);
        }
        ws.view.scrollToRow = ws.melody.lastRow();
    }
}

bool holdsFinishedMelody(const MelodyList& list) {
    return list.size() > 1 && (!list.field(1, Field::NoteNumber).empty() || isRest(list.row(1)));
}

}  // namespace

std::optional<uint32_t> tempoAverage(const MelodyList& list) {
    const int n = list.size();
    uint64_t sum = 0;
    uint32_t count = 0;
    for (int i = std::max(1, n - kAveragedIntervals); i < n; ++i) {
        if (list.field(i, Field::Interval) != kNoInterval) {
            sum += fieldUInt32(list, i, Field::Interval);
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(sum / count);
}

TapTaken tempoTap(Workspace& ws, Tap tap) {
    if (ws.stepCounter >= kTempoTapLimit) {
        ws.dialogs.showMessage("Step数が200を超えました");
        return TapTaken::Ignored;
    }
    if (ws.view.page == kSendMidiPage) {
        return TapTaken::Ignored;
    }
    // Tempo taps never join a melody: it goes only when the user agrees.
    if (!ws.melody.empty() && !ws.melody.holdsTempoTaps()) {
        if (!userAgreesToClear(ws)) {
            return TapTaken::Ignored;
        }
        clearMelody(ws);
        ws.stepCounter = 0;
    }
    recordTap(ws, tap, kNoInterval);
    if (const std::optional<uint32_t> average = tempoAverage(ws.melody)) {
        // Taps within one tick of each other have no tempo; "0" is what the label shows
        // before any tempo was measured, so it says the same here.
        ws.work.settings.tempo = *average == 0 ? "0" : toText(60000 / *average);
        ws.work.settings.quarterNoteMs = toText(*average);
    }
    return TapTaken::Recorded;
}

TapTaken melodyTap(Workspace& ws, Tap tap) {
    if (holdsFinishedMelody(ws.melody)) {
        if (!userAgreesToClear(ws)) {
            return TapTaken::Ignored;
        }
        clearMelody(ws);  // the tap that asked starts the new melody
    }
    if (ws.melody.holdsTempoTaps()) {
        clearMelody(ws);
    }
    if (ws.view.page == kSendMidiPage) {
        ws.markChanged();
        return TapTaken::Ignored;
    }
    if (tap.afterJump && !ws.melody.empty()) {
        if (ws.melody.size() > 1 && !userAgreesToClear(ws)) {
            return TapTaken::KeptCapture;
        }
        clearMelody(ws);
        ws.stepCounter = 0;
    }
    ws.markChanged();
    recordTap(ws, tap, "");
    return TapTaken::Recorded;
}

TapTaken ctrlTap(Workspace& ws, Tap tap) {
    if (ws.view.mode == kTempoPage) {
        return tempoTap(ws, tap);
    }
    if (ws.view.mode == kMelodyPage) {
        return melodyTap(ws, tap);
    }
    return TapTaken::Ignored;
}

}  // namespace kavrel
