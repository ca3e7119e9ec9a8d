// Exported files are read back by an independent reader, midicsv.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "MidiCsv.h"
#include "model/DecimalText.h"
#include "output/MelodyExport.h"

namespace kavrel {
namespace {

// midicsv's reading of the bytes, one line per event.
std::string readBack(const std::vector<uint8_t>& bytes) {
    // One file per test: ctest runs the tests of this program side by side.
    const std::string path = ::testing::TempDir() + "kavrel-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".mid";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before midicsv opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string events = testing::midicsv(path);
    std::remove(path.c_str());
    return events;
}

// The fourth field is the length in sixteenths and the last one the MIDI note number. Both are
// text, so a test can also pass an empty or malformed value.
MelodyRow note(const char* length, const char* number) {
    return MelodyRow{{"0", "0", "0", length, "4", "C", number}};
}

// A sixteenth is 120 ticks at 480 to the quarter. The lead-in of 2 puts the first note at 240, its
// length of 2 ends it at 480, the rest of 1 moves the next start to 600, and 3 more sixteenths end
// that note at 960. The closing rest sounds nothing but still moves End_track to 1080.
TEST(StandardMidiFile, APhraseWithALeadInRestReadsBackAsWritten) {
    const std::vector<MelodyRow> rows = {MelodyRow::startRow(), note("2", "64"),
                                         note("1", ""),  // no pitch: a rest
                                         note("3", "67"), note("1", "")};
    SmfSong song;
    // The quarter note of 500 ms becomes the 500000 microseconds of the Tempo event; the 3 beats
    // become the 3 of Time_signature, whose following 2 is the power of two for a quarter-note
    // beat.
    song.microsPerQuarter = microsPerQuarter("500", "120");
    song.beatsPerBar = 3;
    song.tracks.push_back(trackFromMelody("intro", rows, 2));
    EXPECT_EQ(readBack(writeStandardMidiFile(song)),
              "0, 0, Header, 1, 2, 480\n"
              "1, 0, Start_track\n"
              "1, 0, Tempo, 500000\n"
              "1, 0, Time_signature, 3, 2, 24, 8\n"
              "1, 0, End_track\n"
              "2, 0, Start_track\n"
              "2, 0, Title_t, \"intro\"\n"
              "2, 240, Note_on_c, 0, 64, 100\n"
              "2, 480, Note_off_c, 0, 64, 0\n"
              "2, 600, Note_on_c, 0, 67, 100\n"
              "2, 960, Note_off_c, 0, 67, 0\n"
              "2, 1080, End_track\n"  // after the rest at the end
              "0, 0, End_of_file\n");
}

TEST(StandardMidiFile, RepeatedNotesEndBeforeTheNextStartsAndLongGapsUseMultiByteDeltas) {
    const std::vector<MelodyRow> rows = {MelodyRow{}, note("4", "60"), note("4", "60"),
                                         note("160", "72")};
    SmfSong song;
    // The last argument shifts the whole track: nextBarStart(1, 4) is 1920, so the first note
    // lasts from 1920 to 2400 and the second from 2400 to 2880. The third lasts 160 * 120 = 19200
    // ticks, more than the 16383 that a two-byte delta can hold, and ends at 22080.
    song.tracks.push_back(trackFromMelody("a", rows, 0, nextBarStart(1, 4)));
    const std::string csv = readBack(writeStandardMidiFile(song));
    // Both events fall on tick 2400, so their order in the file matters: were the note-on first,
    // the note-off behind it would cut the repeated note short.
    EXPECT_NE(csv.find("2, 2400, Note_off_c, 0, 60, 0\n2, 2400, Note_on_c, 0, 60, 100\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("2, 22080, Note_off_c, 0, 72, 0\n"), std::string::npos) << csv;
}

// What a Standard MIDI File cannot hold is refused with the row, never wrapped or dropped.
TEST(MelodyExport, WhatTheFormatCannotHoldIsRefusedNamingTheRow) {
    struct Case {
        const char* what;
        std::vector<MelodyRow> rows;
        int leadIn;
        std::string message;
    };
    // 268435455 is 0x0FFFFFFF, the most that four bytes of seven bits hold. Divided by 120 ticks
    // it gives 2236962 whole sixteenths, so 2000000 + 236963 is one too many, and so is 2236962
    // after a lead-in of 1.
    const std::string limit =
        "で、MIDIファイルに書ける長さ(268435455ティック、16分音符2236962個)を超えます";
    const std::vector<Case> cases = {
        {"no length",
         {MelodyRow{}, note("4", "60"), note("", "62")},
         0,
         "2行目の音符長がありません"},
        {"a length that is no number",
         {MelodyRow{}, note("x", "60")},
         0,
         "1行目の音符長「x」が整数ではありません"},
        {"a negative length", {MelodyRow{}, note("-1", "60")}, 0, "1行目の音符長が負です"},
        {"35,791,395 sixteenths (wrapped to 104 ticks before)",
         {MelodyRow{}, note("35791395", "60")},
         0,
         "1行目" + limit},
        {"2,300,000 sixteenths (a five-byte delta before)",
         {MelodyRow{}, note("2300000", "60")},
         0,
         "1行目" + limit},
        {"lengths that add up beyond",
         {MelodyRow{}, note("2000000", "60"), note("236963", "64")},
         0,
         "2行目" + limit},
        {"a lead-in rest beyond", {MelodyRow{}, note("2236962", "60")}, 1, "1行目" + limit},
        {"a note number that is no number",
         {MelodyRow{}, note("4", "60"), note("4", "C4")},
         0,
         "2行目のノート番号「C4」はMIDIの音(0から127)ではありません"},
        {"note 128",
         {MelodyRow{}, note("4", "128")},
         0,
         "1行目のノート番号「128」はMIDIの音(0から127)ではありません"},
        {"note -1",
         {MelodyRow{}, note("4", "-1")},
         0,
         "1行目のノート番号「-1」はMIDIの音(0から127)ではありません"},
        {"a blank",
         {MelodyRow{}, note("4", " ")},
         0,
         "1行目のノート番号「 」はMIDIの音(0から127)ではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            trackFromMelody("a", c.rows, c.leadIn);
            // Reached when nothing was thrown; without it a melody that was accepted would pass
            // unnoticed.
            ADD_FAILURE() << "exported";
        } catch (const ExportError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The end tick depends on lengths and not on pitches, so the cases with a bad note number
        // are left out here.
        if (c.message.find("音符長") != std::string::npos ||
            c.message.find("超えます") != std::string::npos) {
            EXPECT_THROW(melodyEndTick(c.rows, c.leadIn, 0), ExportError);  // where the next starts
        }
    }
}

// The longest melody a file holds: every delta time in four bytes at most.
TEST(MelodyExport, TheLongestMelodyFitsFourByteDeltas) {
    // 2236961 + 1 sixteenths use up the limit exactly: 2236962 * 120 = 268435440, which is
    // kMaxMidiTick less its remainder of 15. The note itself ends one sixteenth earlier, at
    // 268435320.
    const std::vector<MelodyRow> rows = {MelodyRow{}, note("2236961", "60"), note("1", "")};
    EXPECT_EQ(melodyEndTick(rows, 0, 0), kMaxMidiTick - kMaxMidiTick % 120);
    SmfSong song;
    song.tracks.push_back(trackFromMelody("a", rows, 0));
    const std::string csv = readBack(writeStandardMidiFile(song));
    EXPECT_NE(csv.find("2, 268435320, Note_off_c, 0, 60, 0\n"), std::string::npos) << csv;

    SmfSong beyond;
    // This track is built by hand, past the checks of trackFromMelody, so the refusal has to come
    // from the writer itself, as a std::length_error and not an ExportError.
    beyond.tracks.push_back({"a", {{kMaxMidiTick, 1, 60}}});
    EXPECT_THROW(writeStandardMidiFile(beyond), std::length_error);
}

TEST(MelodyExport, TempoComesFromTheQuarterNoteThenTheTempo) {
    // A usable quarter-note length wins over the tempo: 496 ms gives 496000 although 120 beats
    // would give 500000. With 0 the tempo decides, 60000000 / 100 = 600000. If neither is a
    // positive number the result is 500000. 99999 ms would not fit the three bytes of a MIDI tempo
    // event, so it is passed over as well.
    struct Case {
        const char *quarterMs, *tempo;
        uint32_t micros;
    } cases[] = {{"496", "120", 496000}, {"0", "100", 600000}, {"", "", 500000},
                 {"abc", "0", 500000},   {"-5", "-3", 500000}, {"99999", "0", 500000}};
    for (const Case& c : cases) {
        EXPECT_EQ(microsPerQuarter(c.quarterMs, c.tempo), c.micros)
            << c.quarterMs << " " << c.tempo;
    }
    EXPECT_EQ(nextBarStart(0, 4), 0u);
    // A bar of 4 beats is 4 * 480 = 1920 ticks, and tick 1 rounds up to it. A tick already on a
    // bar line stays, as 0 does above and 1440 does below with 3 beats.
    EXPECT_EQ(nextBarStart(1, 4), 1920u);
    EXPECT_EQ(nextBarStart(1440, 3), 1440u);
}

}  // namespace
}  // namespace kavrel
