/*
 * Checks what is computed from the rows of a MelodyList, the sum of lengths and the last interval,
 * and which change notices its observer gets. Fields are text, so the sums depend on the
 * conversions of DecimalText and fail where those fail.
 */
#include <gtest/gtest.h>

#include "model/DecimalText.h"
#include "model/MelodyList.h"

namespace kavrel {
namespace {

MelodyList withLengths(std::initializer_list<const char*> lengths) {
    MelodyList list;
    // With no lengths given the list still holds this row, which must add nothing to
    // totalLength().
    list.append(MelodyRow::startRow());
    for (const char* length : lengths) {
        MelodyRow row = MelodyRow::enteredNote(1);
        row[Field::Length] = length;
        list.append(row);
    }
    return list;
}

TEST(MelodyList, TotalLengthSumsNoteRowsOnly) {
    EXPECT_EQ(totalLength(MelodyList{}), 0);
    EXPECT_EQ(totalLength(withLengths({})), 0);
    EXPECT_EQ(totalLength(withLengths({"4", "4", "8"})), 16);
}

TEST(MelodyList, TotalLengthFailsOnAnUnanalysedRow) {
    // An empty length throws; it is not counted as 0.
    EXPECT_THROW(totalLength(withLengths({"4", ""})), ConversionError);
}

TEST(MelodyList, LastIntervalWrapsPastTheSignedRange) {
    MelodyList list;
    list.append(MelodyRow{{toSignedText(2147483000u), "", "", "", "", "", ""}});
    // The sum 2147484296 is above 2147483647, so it is written as 2147484296 - 4294967296 =
    // -2147483000. The interval still comes out as 1296 because the difference wraps the same way.
    list.append(MelodyRow{{toSignedText(2147483000u + 1296u), "", "", "", "", "", ""}});
    updateLastInterval(list);
    EXPECT_EQ(list.field(1, Field::Timing), "-2147483000");
    EXPECT_EQ(list.field(1, Field::Interval), "1296");
}

TEST(MelodyList, TellsItsObserverWhatChanged) {
    MelodyList list;
    std::vector<MelodyChange::Kind> seen;
    list.setObserver([&](const MelodyChange& c) { seen.push_back(c.kind); });
    list.append(MelodyRow{});
    list.setField(0, Field::Length, "4");
    list.insert(0, MelodyRow{});
    // The insert at 0 moved the first row to index 1, so this removes the row whose length was
    // set.
    list.remove(1);
    list.clear();
    using K = MelodyChange::Kind;
    EXPECT_EQ(seen,
              (std::vector<K>{K::Inserted, K::FieldsChanged, K::Inserted, K::Removed, K::Reset}));
}

}  // namespace
}  // namespace kavrel
