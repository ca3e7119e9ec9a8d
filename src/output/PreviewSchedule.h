#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../editing/ListMarks.h"
#include "../model/MelodyList.h"

namespace kavrel {

// One sounding row of a preview, timed from the preview's start.
struct PreviewNote {
    int row = -1;                 // melody row; -1 for the test note, which shows no row
    int64_t onsetMs = 0;          // the previous note's onset plus its duration
    int64_t durationMs = 0;       // length x resolution
    std::optional<uint8_t> note;  // nothing: a note number no data byte can carry; sounds silent
};

struct PreviewSchedule {
    std::vector<PreviewNote> notes;
    // The conversion error of the row after the last note, which ends the preview there;
    // empty when every row of the range converted.
    std::string failure;
};

// The last row of "play up to the mark": the first marked row after `start`, or the list's
// last row when none follows (or `start` is itself the last row).
int lastRowUpToMark(const MelodyList& melody, const RowMarks& marks, int start);

// Rows start to last, each sounding its length times the resolution in ms (a negative
// product sounds for no time); a rest is silent for its time. Notes follow each other without
// gaps. A row whose length,
// the resolution or whose note number is not a number ends the schedule before that row.
PreviewSchedule schedulePreview(const MelodyList& melody, const std::string& resolution, int start,
                                int last);

// Middle C for one second.
PreviewSchedule testNoteSchedule();

// How many rows the list scrolls by: the rows that fit its height, less one.
int pageLength(int listHeightPx, int rowHeightPx);

}  // namespace kavrel
