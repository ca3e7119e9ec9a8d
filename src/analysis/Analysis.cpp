#include "Analysis.h"

#include "../editing/BarRoll.h"
#include "../editing/PitchNames.h"
#include "../editing/TenBars.h"
#include "../model/DecimalText.h"

namespace kavrel {

namespace {

// Minimum-note items, as ComboBox1 and ComboBox2 list them.
enum NoteValue { kSixteenth = 0, kEighth = 1, kQuarter = 2, kHalf = 3 };

}  // namespace

std::optional<uint32_t> sixteenthLength(uint32_t minimumInterval, int minimumNote,
                                        int minimumResolution) {
    if (minimumResolution == kSixteenth) {
        switch (minimumNote) {
            case kSixteenth:
                return minimumInterval;
            case kEighth:
                return minimumInterval / 2;
            case kQuarter:
                return minimumInterval / 4;
            case kHalf:
                return minimumInterval / 8;
            default:
                return std::nullopt;
        }
    }
    if (minimumResolution == kEighth && minimumNote == kEighth) {
        return minimumInterval;
    }
    return std::nullopt;
}

std::optional<uint32_t> analyseNotes(Workspace& ws) {
    MelodyList& melody = ws.melody;
    FormValues& form = ws.form;
    const int n = melody.size();
    if (n < 2) {
        ws.dialogs.showMessage("音符が足りません");
        return 0;
    }
    uint32_t minimum = toUInt32(melody.field(1, Field::Interval));
    for (int k = 2; k < n; ++k) {
        const uint32_t interval = toUInt32(melody.field(k, Field::Interval));
        if (interval < minimum) {
            minimum = interval;
        }
    }
    form.minimumInterval = toText(minimum);
    if (minimum == 0) {
        return 0;
    }
    const auto unit = sixteenthLength(minimum, form.minimumNote, form.minimumResolution);
    if (!unit) {
        ws.dialogs.showMessage(
            "この最小音符と最小分解能の組み合わせでは解析できません\n"
            "最小音符を選び直してください");
        return std::nullopt;
    }
    if (*unit == 0) {
        ws.dialogs.showMessage(
            "最小間隔が短すぎて16分音符の長さが0msになるため、解析できません\n"
            "最小音符を小さくしてください");
        return std::nullopt;
    }
    form.resolution = toText(toInt(form.quarterNoteMs) / 4);
    for (int k = 1; k < n; ++k) {
        MelodyRow row = melody.row(k);
        // Unsigned 32-bit throughout, as the tick counter counts.
        const uint32_t correction = toUInt32(row[Field::Interval]) * 100u / *unit;
        const uint32_t length = (correction + 50u) / 100u;
        row[Field::Correction] = toText(correction);
        row[Field::Length] = toText(length);
        if (row[Field::Octave].empty()) {
            setDefaultPitch(row);
        }
        melody.setRow(k, std::move(row));
    }
    return minimum;
}

void cutToTenBars(MelodyList& melody, int total) {
    int64_t remaining = total;
    while (remaining > kTenBars && melody.size() > 2) {
        remaining -= toInt(melody.field(melody.lastRow(), Field::Length));
        melody.remove(melody.lastRow());
    }
}

void analyseCommand(Workspace& ws) {
    MelodyList& melody = ws.melody;
    if (melody.empty()) {
        ws.dialogs.showMessage("音符がありません(解析)");
        return;
    }
    if (melody.size() > 1 && !melody.field(1, Field::NoteNumber).empty() &&
        !ws.dialogs.askYesNo("再解析すると音符長が変更されます。いいですか？",
                             UserDialogs::Default::Yes)) {
        return;
    }
    if (!analyseNotes(ws)) {
        return;  // refused: nothing was written, so there is nothing to redraw or cut
    }
    rebuildBarRoll(ws);
    ws.form.focus = Focus::MelodyList;
    const int total = totalLength(melody);
    if (total > kTenBars) {
        ws.dialogs.showMessage("解析:10小節数を超えました\n超えた部分を削除します");
        cutToTenBars(melody, total);
        rebuildBarRoll(ws);
    }
}

}  // namespace kavrel
