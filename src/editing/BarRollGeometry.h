#pragma once

#include <string>

namespace kavrel {

// Where things go in the bar roll grid: column 0 is the label column, columns 1 to 160 are
// the sixteenth steps, row 0 the header and row 1 the steps. Pure functions the painter obeys.
namespace barroll {

inline constexpr int kFirstStepColumn = 1;
inline constexpr int kLastStepColumn = 160;
inline constexpr int kStepsPerBeat = 4;

// The step text of a rest's steps; a note's are "1" and "0" by row parity.
inline constexpr char kRestStep = '-';

enum class Fill { SkyBlue, MoneyGreen, Rest, White, None };

struct Rgb {
    int red, green, blue;
};
inline constexpr Rgb kSkyBlue{166, 202, 240};
inline constexpr Rgb kMoneyGreen{192, 220, 192};
inline constexpr Rgb kPlayhead{0, 64, 224};
inline constexpr int kPlayheadWidth = 2;

// The fill of a cell: step cells take their parity's colour, a rest's steps are drawn hollow,
// every other row-1 cell white; the header row keeps its fixed look.
Fill fillFor(int row, const std::string& text);

// A rest's hollow bar: the outline of a note's bar in grey over white.
inline constexpr Rgb kRestOutline{110, 110, 110};

// A black line along the left edge of the first step of every beat.
bool startsBeat(int column, int row);
// A red line along the left edge of the first step of every bar.
bool startsBar(int column, int row, int beats);

// The playhead: a blue line down the left edge of the step the preview sounds, through the
// header and the step row; none while nothing plays (-1) or the step is off the roll.
inline bool showsPlayhead(int column, int playingColumn) {
    return column == playingColumn && column >= kFirstStepColumn && column <= kLastStepColumn;
}

// The cursor's rectangle covers the lower half of the cell: its top, rounding toward zero.
inline int cursorTop(int top, int bottom) {
    return top + (bottom - top) / 2;
}

}  // namespace barroll
}  // namespace kavrel
