#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "MelodyRow.h"

namespace kavrel {

// What changed in a melody list, told to the one view that shows it.
struct MelodyChange {
    enum class Kind { Inserted, Removed, FieldsChanged, Reset };
    Kind kind;
    int first = 0;  // first row affected (Inserted, Removed, FieldsChanged)
    int last = 0;   // last row affected, inclusive
};

// The melody: row 0 is the start row (the first tap), rows 1 and on are note rows.
// Every field is text; numbers are converted where they are used.
class MelodyList {
  public:
    using Observer = std::function<void(const MelodyChange&)>;

    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    int lastRow() const { return size() - 1; }
    // Taps of the Tempo page: the start row's interval is a single blank.
    bool holdsTempoTaps() const {
        return !empty() && rows_.front()[Field::Interval] == kNoInterval;
    }

    const MelodyRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    const std::string& field(int index, Field f) const { return row(index)[f]; }
    const std::vector<MelodyRow>& rows() const { return rows_; }

    void setField(int index, Field f, std::string text);
    void setRow(int index, MelodyRow row);
    void append(MelodyRow row);
    void insert(int index, MelodyRow row);
    void remove(int index);
    void clear();
    void replaceAll(std::vector<MelodyRow> rows);

    // One observer at a time: the list view of the window.
    void setObserver(Observer observer) { observer_ = std::move(observer); }

  private:
    void notify(MelodyChange::Kind kind, int first, int last);

    std::vector<MelodyRow> rows_;
    Observer observer_;
};

// Field `f` of `row`, row `index` of its melody, as a whole number (as toInt); a text that is
// none throws ConversionError naming the row and field: "3行目の音符長「abc」は整数ではありません".
int32_t fieldInt(const MelodyRow& row, int index, Field f);
int32_t fieldInt(const MelodyList& list, int index, Field f);
// The same as an unsigned 32-bit count (tick counts and intervals wrap).
uint32_t fieldUInt32(const MelodyList& list, int index, Field f);

// Sum of the lengths of rows 1 to n-1 in sixteenths; 0 with fewer than two rows.
// Throws ConversionError on a length that is not a number.
int totalLength(const MelodyList& list);

// With two rows or more: the last row's interval := its timing minus the previous row's
// timing, in 32-bit wrap-around arithmetic, and never below 0.
void updateLastInterval(MelodyList& list);

}  // namespace kavrel
