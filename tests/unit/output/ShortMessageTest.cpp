/*
 * Checks how short MIDI messages are packed into one integer and measured on the wire, which note
 * numbers pass as data bytes, and how a page length follows from heights.
 */
#include <gtest/gtest.h>

#include "output/PreviewSchedule.h"
#include "output/ShortMessage.h"

namespace kavrel {
namespace {

TEST(ShortMessage, PacksStatusThenDataBytes) {
    EXPECT_EQ(programChange().packed(), 0x0000C0u);
    // The status sits in the lowest byte: 0x91, then 0x3C (60), then 0x7F.
    EXPECT_EQ(noteOn(60).packed(), 0x7F3C91u);
    EXPECT_EQ(noteOff(72).packed(), 0x7F4881u);
    EXPECT_EQ(ShortMessage::unpack(0x7F3C91u), noteOn(60));
}

TEST(ShortMessage, ProgramChangeTakesTwoBytesOnTheWire) {
    EXPECT_EQ(programChange().length(), 2);
    EXPECT_EQ((ShortMessage{0xD1, 5, 0}).length(), 2);
    EXPECT_EQ(noteOn(60).length(), 3);
    EXPECT_EQ(noteOff(60).length(), 3);
}

TEST(ShortMessage, OnlyNotesZeroTo127BecomeDataBytes) {
    EXPECT_EQ(midiNote(0), std::optional<uint8_t>(0));
    EXPECT_EQ(midiNote(127), std::optional<uint8_t>(127));
    EXPECT_FALSE(midiNote(128));
    EXPECT_FALSE(midiNote(-1));
    EXPECT_FALSE(midiNote(60 + 256));  // would wrap to 60 as a byte
}

TEST(PageLength, RowsThatFitLessOne) {
    // 194 / 18 gives 10 whole rows, less one is 9; a row height of 0 yields 0 instead of a
    // division.
    EXPECT_EQ(pageLength(194, 18), 9);
    EXPECT_EQ(pageLength(18, 18), 0);
    EXPECT_EQ(pageLength(100, 0), 0);
}

}  // namespace
}  // namespace kavrel
