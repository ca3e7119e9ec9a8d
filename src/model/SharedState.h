#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kavrel {

// Row marks exist for rows 0 to 159; a row beyond has none (reads unmarked, cannot be set).
class RowMarks {
  public:
    static constexpr int kCount = 160;

    bool isMarked(int row) const { return row >= 0 && row < kCount && flags_[row] != 0; }
    void set(int row, bool marked) {
        if (row >= 0 && row < kCount) {
            flags_[row] = marked ? 1 : 0;
        }
    }
    void clearAll() { flags_.fill(0); }
    // Row `row` was removed from the list: the marks of the rows after it move up with them.
    void removeRow(int row) {
        for (int r = row; r >= 0 && r < kCount; ++r) {
            set(r, isMarked(r + 1));
        }
    }
    bool operator==(const RowMarks&) const = default;

  private:
    std::array<uint8_t, kCount> flags_{};
};

// The phrase file a work was opened from when it was not opened whole: "ファイル保存" asks
// before it replaces that file, which still holds what the work lacks.
struct IncompleteSource {
    std::string path;        // the file's canonical path; empty when the work is whole
    bool partly = false;     // reading stopped at a fault: later phrases were not opened
    bool undecoded = false;  // bytes that could not be decoded became U+FFFD

    bool operator==(const IncompleteSource&) const = default;
};

// Flags and counters that the window's handlers share, held once for the window.
struct SharedState {
    uint32_t stepCounter = 0;  // taps since the last new work / new phrase
    bool changed = false;      // the melody differs from what the phrase book last saw
    bool unsaved = false;      // the phrase book changed since the phrase file was written
    RowMarks marks;
    int copySourceRow = -1;  // -1 = none
    int copyTargetRow = -1;  // -1 = none
    bool playing = false;
    int currentPage = 0;    // 0 Tempo, 1 Melody, 2 sendMIDI
    int previousPage = -1;  // -1 = none
    // The outside sequencer's window from the last window search (0 = none), how many
    // windows that search found, and whether its keys are being sent right now.
    uint64_t targetWindow = 0;
    int matchCount = 0;
    bool sendingKeys = false;
    IncompleteSource openedFrom;
};

}  // namespace kavrel
