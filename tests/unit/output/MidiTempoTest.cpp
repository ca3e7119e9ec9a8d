// The MIDI file's tempo as the Tempo page shows it, and the song's time before the first note.
#include <cmath>
#include <map>
#include <sstream>

#include "MidiCsv.h"
#include "SongFormFixture.h"
#include "TempFolder.h"
#include "output/MidiTempo.h"

namespace kavrel::testing {
namespace {

// What an independent reader makes of a MIDI file's timing: the tempo map and the first note.
struct FileTiming {
    std::map<uint32_t, uint32_t> tempos;  // tick → µs per quarter note
    std::optional<uint32_t> firstNoteTick;

    // Where the first note sounds, in ms from the start, through the tempo map.
    double firstNoteMs() const {
        double micros = 0;
        uint32_t tick = 0;
        uint32_t tempo = 500000;
        for (const auto& [at, next] : tempos) {
            if (at >= *firstNoteTick) {
                break;
            }
            micros += static_cast<double>(at - tick) * tempo / 480;
            tick = at;
            tempo = next;
        }
        return (micros + static_cast<double>(*firstNoteTick - tick) * tempo / 480) / 1000;
    }
};

FileTiming timingOf(const std::string& path) {
    FileTiming timing;
    std::istringstream lines(midicsv(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string track, tick, type, value, note;
        std::getline(fields, track, ',');
        std::getline(fields, tick, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value, ',');
        const auto at = static_cast<uint32_t>(std::stoul(tick));
        if (type == " Tempo") {
            timing.tempos[at] = static_cast<uint32_t>(std::stoul(value));
        } else if (type == " Note_on_c" && !timing.firstNoteTick) {
            timing.firstNoteTick = at;
        }
    }
    return timing;
}

class MidiTempo : public SongFormFixture {
  protected:
    MidiTempo() {
        ws().work.settings.filePath = temp.prefix();
        ws().work.settings.title = "tempo";
    }
    std::string file() const { return temp.file("tempo.mid"); }

    TempFolder temp;
};

TEST_F(MidiTempo, ThePageShowsTheTempoTheFileHoldsAsANotationProgramReadsIt) {
    const struct {
        std::initializer_list<uint32_t> taps;
        uint32_t micros;
        const char* shown;
    } cases[] = {
        {{1000, 1500, 2010, 2490}, 496000, "121"},  // 120.97 beats per minute
        {{1000, 1500, 2000}, 500000, "120"},
        {{1000, 1333, 1666, 1999}, 333000, "180"},  // 180.18
        {{1000, 1701}, 701000, "86"},               // 85.59
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ws().view.mode = ws().view.page = kTempoPage;
        melody().clear();
        tapAt(c.taps);
        const std::string tapped = ws().work.settings.tempo;
        enterNotes({4, 4});
        dialogs.clear();
        form.saveMidiFile();
        const FileTiming timing = timingOf(file());
        ASSERT_EQ(timing.tempos.size(), 1u);
        EXPECT_EQ(timing.tempos.at(0), c.micros);
        EXPECT_EQ(shownTempo(ws().work.settings), c.shown);
        EXPECT_EQ(std::to_string(std::lround(60e6 / timing.tempos.at(0))), c.shown);
        // The phrase file keeps the tempo as it was measured.
        EXPECT_EQ(ws().work.settings.tempo, tapped);
    }
}

TEST_F(MidiTempo, WithoutAQuarterNoteTheStoredTempoIsShown) {
    for (const char* tempo : {"0", "96"}) {
        ws().work.settings.tempo = tempo;
        ws().work.settings.quarterNoteMs = "0";
        EXPECT_EQ(shownTempo(ws().work.settings), tempo);
    }
}

// Kept, the song before the first note goes first as whole bars: the first note sounds at its
// song time, at the melody's tempo and on a bar line.
TEST_F(MidiTempo, TheSongBeforeTheFirstNoteIsKeptWhenChosen) {
    ws().work.settings.quarterNoteMs = "500";
    ws().work.settings.tempo = "120";
    openSong();
    tapAgainstSong({3300, 3800, 4300, 4800});
    form.analyse();
    const double firstNoteMs = timings().front();
    ASSERT_NEAR(firstNoteMs, 3300, 2);
    const struct {
        bool kept;
        bool quarterRest;
        double soundsAtMs;
    } cases[] = {
        {false, false, 0},
        {false, true, 500},
        {true, false, firstNoteMs},
        {true, true, firstNoteMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kept) + std::to_string(c.quarterRest));
        ws().keySending.midiFromSongStart = c.kept;
        ws().phrase.leadInBoxes = {false, c.quarterRest, false, false};
        dialogs.clear();
        form.saveMidiFile();
        ASSERT_EQ(dialogs.texts(),
                  std::vector<std::string>{"MIDIファイルを保存しました\n" + file()});
        const FileTiming timing = timingOf(file());
        ASSERT_TRUE(timing.firstNoteTick);
        EXPECT_NEAR(timing.firstNoteMs(), c.soundsAtMs, 0.5);
        // The melody's own tempo from its first bar on.
        const uint32_t melodyStart = timing.tempos.rbegin()->first;
        EXPECT_EQ(timing.tempos.rbegin()->second, 500000u);
        EXPECT_EQ(melodyStart % (4 * 480), 0u);
        EXPECT_EQ(timing.tempos.size(), c.kept ? 2u : 1u);
    }
}

TEST_F(MidiTempo, AMelodyNotTappedAgainstTheSongHasNoSongBefore) {
    ws().work.settings.quarterNoteMs = "500";
    ws().keySending.midiFromSongStart = true;
    enterNotes({4, 4});
    form.saveMidiFile();
    const FileTiming timing = timingOf(file());
    EXPECT_EQ(timing.tempos.size(), 1u);
    EXPECT_EQ(timing.firstNoteTick, 0u);
}

// The lead-in's bars: about as many as fit at the melody's tempo, one at least, each quarter
// within what a tempo event holds.
TEST(SongLeadIn, BarsFitTheTimeBeforeTheMelody) {
    const struct {
        double beforeMs;
        uint32_t micros;
        int beats;
        uint32_t bars;
    } cases[] = {
        {3000, 500000, 4, 2}, {1000, 500000, 4, 1},     {100, 500000, 4, 1},
        {3000, 500000, 3, 2}, {600000, 500000, 4, 300}, {100000, 0xFFFFFF, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beforeMs);
        const auto leadIn = songLeadIn(c.beforeMs, c.micros, c.beats);
        ASSERT_TRUE(leadIn);
        EXPECT_EQ(leadIn->ticks, c.bars * c.beats * 480);
        EXPECT_LE(leadIn->microsPerQuarter, 0xFFFFFFu);
        EXPECT_NEAR(leadIn->ticks / 480.0 * leadIn->microsPerQuarter / 1000, c.beforeMs, 0.01);
    }
    EXPECT_FALSE(songLeadIn(0, 500000, 4));
    EXPECT_FALSE(songLeadIn(-20, 500000, 4));
    EXPECT_FALSE(songLeadIn(0.5, 500000, 4));  // less than a tick
}

}  // namespace
}  // namespace kavrel::testing
