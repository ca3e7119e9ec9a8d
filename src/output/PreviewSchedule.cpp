/*
 * Turns rows of the melody into notes with an onset and a duration in milliseconds, and works out
 * where a preview ends and how far the list scrolls.
 */
#include "PreviewSchedule.h"

#include <algorithm>
#include <exception>

#include "../model/DecimalText.h"
#include "ShortMessage.h"

namespace kavrel {

namespace {

constexpr int kTestNote = 60;
constexpr int64_t kTestNoteMs = 1000;

}  // namespace

int lastRowUpToMark(const MelodyList& melody, const RowMarks& marks, int start) {
    for (int row = start + 1; row <= melody.lastRow(); ++row) {
        if (marks.isMarked(row)) {
            return row;
        }
    }
    return melody.lastRow();
}

PreviewSchedule schedulePreview(const MelodyList& melody, const std::string& resolution, int start,
                                int last) {
    PreviewSchedule schedule;
    int64_t onset = 0;
    for (int row = start; row <= last && row <= melody.lastRow(); ++row) {
        PreviewNote note;
        try {
            const int64_t length = fieldInt(melody, row, Field::Length);
            // With a length of 4 and a resolution of "120" the row lasts 480 ms, and the next
            // row's onset is 480 ms later.
            const int64_t duration = length * toInt(resolution);
            // A rest keeps its time in silence.
            const bool rest = isRest(melody.row(row));
            note = {row, onset, std::max<int64_t>(duration, 0),
                    rest ? std::nullopt : midiNote(fieldInt(melody, row, Field::NoteNumber))};
        } catch (const ConversionError& error) {
            // The rows converted so far stay in the schedule; a bad resolution fails at the first
            // row already, leaving no notes.
            schedule.failure = error.what();
            break;
        }
        schedule.notes.push_back(note);
        onset += note.durationMs;
    }
    return schedule;
}

PreviewSchedule testNoteSchedule() {
    return {{PreviewNote{-1, 0, kTestNoteMs, midiNote(kTestNote)}}, {}};
}

int pageLength(int listHeightPx, int rowHeightPx) {
    // A 200 px list with 18 px rows fits 11 rows and scrolls by 10.
    return rowHeightPx > 0 ? listHeightPx / rowHeightPx - 1 : 0;
}

}  // namespace kavrel
