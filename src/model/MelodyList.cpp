/*
 * Holds the rows of a melody as text, reports each edit to one observer, and reads numbers back
 * out of those texts. The editing methods change rows_ first and notify last, so the observer
 * already sees the new rows. The free functions build on fieldInt, which turns a bad text into an
 * error naming its row.
 */
#include "MelodyList.h"

#include <algorithm>

#include "DecimalText.h"

namespace kavrel {

void MelodyList::setField(int index, Field f, std::string text) {
    rows_.at(static_cast<std::size_t>(index))[f] = std::move(text);
    notify(MelodyChange::Kind::FieldsChanged, index, index);
}

void MelodyList::setRow(int index, MelodyRow row) {
    rows_.at(static_cast<std::size_t>(index)) = std::move(row);
    notify(MelodyChange::Kind::FieldsChanged, index, index);
}

void MelodyList::append(MelodyRow row) {
    rows_.push_back(std::move(row));
    notify(MelodyChange::Kind::Inserted, lastRow(), lastRow());
}

// The caller must keep `index` within 0 to size(), as nothing here checks it; size() adds the row
// at the end.
void MelodyList::insert(int index, MelodyRow row) {
    rows_.insert(rows_.begin() + index, std::move(row));
    notify(MelodyChange::Kind::Inserted, index, index);
}

void MelodyList::remove(int index) {
    rows_.erase(rows_.begin() + index);
    notify(MelodyChange::Kind::Removed, index, index);
}

void MelodyList::clear() {
    replaceAll({});
}

void MelodyList::replaceAll(std::vector<MelodyRow> rows) {
    rows_ = std::move(rows);
    notify(MelodyChange::Kind::Reset, 0, 0);
}

void MelodyList::notify(MelodyChange::Kind kind, int first, int last) {
    if (observer_) {
        observer_(MelodyChange{kind, first, last});
    }
}

int32_t fieldInt(const MelodyRow& row, int index, Field f) {
    try {
        return toInt(row[f]);
    } catch (const ConversionError&) {
        // toInt knows only the text, so its error is caught and thrown again with the place. The
        // index goes in unshifted: row 0 is the start row, so the third note row reads 3行目.
        throw ConversionError(row[f], toText(index) + "行目の" + fieldName(f));
    }
}

int32_t fieldInt(const MelodyList& list, int index, Field f) {
    return fieldInt(list.row(index), index, f);
}

uint32_t fieldUInt32(const MelodyList& list, int index, Field f) {
    return static_cast<uint32_t>(fieldInt(list, index, f));
}

int totalLength(const MelodyList& list) {
    int64_t total = 0;
    // Row 0 is no note: the length in MelodyRow::startRow() is empty and would make fieldInt
    // throw.
    for (int i = 1; i < list.size(); ++i) {
        total += fieldInt(list, i, Field::Length);
    }
    return static_cast<int>(total);
}

// With fewer than two rows, row last - 1 does not exist and at() throws. Timings "-6" and then
// "10" give 16; "1000" and then "995" give -5, stored as "0".
void updateLastInterval(MelodyList& list) {
    const int last = list.lastRow();
    // The difference of the low 32 bits is right across the tick counter's wrap; taken as
    // signed, a tap stamped a little before the one above it (the song replays a few
    // milliseconds when its speed changes) is 0 ms after it, not 49 days.
    const auto interval = static_cast<int32_t>(fieldUInt32(list, last, Field::Timing) -
                                               fieldUInt32(list, last - 1, Field::Timing));
    list.setField(last, Field::Interval, toText(std::max(interval, 0)));
}

}  // namespace kavrel
