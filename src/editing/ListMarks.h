#pragma once

#include <array>
#include <cstdint>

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

// The melody list's marks and the rows a copy takes from and goes to.
struct ListMarks {
    RowMarks marks;
    int copySourceRow = -1;  // -1 = none
    int copyTargetRow = -1;  // -1 = none
};

}  // namespace kavrel
