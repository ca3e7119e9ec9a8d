// The pitches suggested from the song in the real window, on the offscreen platform: a melody
// tapped against a song whose pitches a scripted note model hears, its marks in the list and the
// bar roll, the keys typed into the list, and the range boxes.
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "FakeAudioStream.h"
#include "FakeSongBackend.h"
#include "ManualClock.h"
#include "ScoredPitchBackend.h"
#include "WindowFixture.h"
#include "app/BarRollView.h"
#include "app/MelodyTableModel.h"
#include "model/DecimalText.h"
#include "model/VirtualKey.h"
#include "output/Preview.h"
#include "output/SharedSoundOutput.h"

using namespace kavrel;
using namespace kavrel::testing;

// Builds a real main window on fake song, sound and pitch parts, has a melody tapped against the
// song, and reads the outcome back from the list, the bar roll and the range boxes. makeSongWindow
// comes first in each case, because it creates the window and the parts that the window only
// points to. tapAndAnalyse then works on the loaded song and leaves analysed notes for the checks.
// After calls that go past the widgets, showValues is needed before a widget is read.
class SuggestionWindowTest : public QObject, WindowFixture {
    Q_OBJECT

  private:
    static constexpr int kStreamRate = 48000;

    // `keep` puts what the settings file holds, before the window reads it.
    void makeSongWindow(const std::map<std::string, std::string>& keep = {}) {
        freshParts();
        for (const auto& [key, value] : keep) {
            // Marked present only when there is something to hold; with an empty `keep` the
            // settings stay as freshParts left them.
            settings.present = true;
            settings.keys[{"setting", key}] = value;
        }
        songs = std::make_unique<FakeSongBackend>();
        songs->addSong("/music/song.flac", 44100, 20);
        // The output owns the stream made here and the test keeps a bare pointer to drive it. That
        // pointer is null until the output first calls this function.
        sound = std::make_unique<SharedSoundOutput>(kStreamRate, [this] {
            auto made = std::make_unique<FakeAudioStream>(kStreamRate);
            stream = made.get();
            return made;
        });
        pitch.score = melodyScore;
        // The fixture's usual parts with three replaced. The window gets plain pointers, so
        // ownership stays with this class.
        WindowBackends parts = backends();
        parts.songs = songs.get();
        parts.sound = sound.get();
        parts.pitch = &pitch;
        window = std::make_unique<MainWindow>(parts);
        ws().output.clock = &clock;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The song heard to its end by the window's own timer, then the melody tapped against it
    // from 0.5 s to 2.5 s of song time and analysed.
    void tapAndAnalyse() {
        MainForm& form = window->form();
        window->openSongFile("/music/song.flac");
        // Waiting runs the event loop, which the window's timer needs to get through the song.
        // Both conditions count: not being busy alone does not show that a song was loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!form.songBusy() && form.song().loaded(), 60000);
        ws().view.mode = ws().view.page = kMelodyPage;
        // F2 goes down here and again after the last tap, so the taps fall between the two
        // presses.
        form.keyDown(kVkF2, 0);
        // 3 * 48000 is 144000, so 282 pulls of 512 take the stream just past three seconds,
        // matching the 3000 ms set on the clock below.
        for (int pulled = 0; pulled < 3 * kStreamRate; pulled += 512) {
            stream->pull(512);
        }
        stream->setClock(0, PlayerClock::TimePoint{});
        clock.advanceToMs(3000);
        const auto tap = [&](uint32_t tick) {
            form.keyDown(kVkControl, tick);
            form.keyUp(kVkControl);
        };
        // A trial tap shows how far the song time given to a tap lies from its key tick; the row
        // it leaves is cleared before the real taps.
        tap(1000);
        const auto offset =
            static_cast<int64_t>(toUInt32(ws().melody.field(0, Field::Timing))) - 1000;
        ws().melody.clear();
        // Five taps 500 ms apart bound four notes, rows 1 to 4, with row 0 as the start. If the
        // trial tap was timed at 3000, the offset is 2000 and the tap for 500 needs tick -1500.
        // The cast wraps that to 4294965796, and adding 2000 in 32 bits gives 500 again.
        for (const int ms : {500, 1000, 1500, 2000, 2500}) {
            tap(static_cast<uint32_t>(ms - offset));
        }
        form.keyDown(kVkF2, 0);
        form.analyse();
        window->showValues();
    }

    QTableView* list() { return find<QTableView>("ListView1"); }
    // The list's columns are numbered as Field is, so a field serves directly as the column.
    QVariant cell(int row, Field f, int role = Qt::DisplayRole) {
        return list()->model()->index(row, static_cast<int>(f)).data(role);
    }
    QColor pitchColour(int row) {
        return cell(row, Field::NoteNumber, Qt::ForegroundRole).value<QColor>();
    }

    // Focus and row are set before the key, since the key acts on the selected row.
    void pressInList(int row, Qt::Key key) {
        list()->setFocus();
        list()->selectRow(row);
        QTest::keyClick(list(), key);
        window->showValues();
    }

    std::unique_ptr<FakeSongBackend> songs;
    std::unique_ptr<SharedSoundOutput> sound;
    FakeAudioStream* stream = nullptr;
    ScoredPitchBackend pitch;
    ManualClock clock;

  private slots:
    // Takes the window down while the parts it points to still exist: they are members here and
    // would otherwise go before the fixture's window. The output is shut down first because ws()
    // needs the window. A case may have reset the window itself, hence the test for null.
    void cleanup() {
        if (window) {
            shutdownOutput(ws());
            window.reset();
        }
    }

    void suggestedPitchesShowInTheirColoursUntilTouched() {
        makeSongWindow();
        tapAndAnalyse();
        QCOMPARE(cell(1, Field::NoteNumber).toString(), QStringLiteral("60"));
        QCOMPARE(pitchColour(1), MelodyTableModel::kSuggestedColour);
        QCOMPARE(pitchColour(3), MelodyTableModel::kDoubtfulColour);
        // The question mark belongs to a doubtful pitch; it is gone below once F12 has put another
        // suggestion there.
        QCOMPARE(cell(3, Field::PitchName).toString(), QStringLiteral("G?"));
        // Only the pitch columns.
        QCOMPARE(cell(1, Field::Timing, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // The bar roll marks each note's columns: four sixteenths or more per note here.
        const auto& columns = find<BarRollView>("StringGrid1")->pitchMarks();
        QCOMPARE(columns.at(1), PitchMark::Suggested);
        QVERIFY(std::count(columns.begin(), columns.end(), PitchMark::Doubtful) > 0);

        // A pitch changed with F7 counts as the user's own and turns black, while F12 swaps in
        // another suggestion and keeps the suggested colour.
        pressInList(2, Qt::Key_F7);
        QCOMPARE(cell(2, Field::NoteNumber).toString(), QStringLiteral("63"));
        QCOMPARE(pitchColour(2), QColor(Qt::black));
        pressInList(3, Qt::Key_F12);
        QCOMPARE(cell(3, Field::NoteNumber).toString(), QStringLiteral("70"));
        QCOMPARE(pitchColour(3), MelodyTableModel::kSuggestedColour);
        QCOMPARE(cell(3, Field::PitchName).toString(), QStringLiteral("A#"));
        // "音域" holds the range found in the tapped line, marked as such until a box is set.
        auto* fromSong = find<QLabel>("RangeFromSongLabel");
        auto* highest = find<QSpinBox>("HighestNoteBox");
        // isHidden reads the label's own flag, so the answer does not depend on which page is in
        // front.
        QVERIFY(!fromSong->isHidden());
        QCOMPARE(highest->value(), ws().view.highestSuggestedNote);
        // Has to be below 84, or setValue(84) would change nothing and QSpinBox would send no
        // signal.
        QVERIFY(highest->value() < 84);
        highest->setValue(84);
        window->showValues();
        QVERIFY(fromSong->isHidden());
        QCOMPARE(ws().view.highestSuggestedNote, 84);
    }

    void theRangeBoxesShowNoteNamesAndAreKept() {
        makeSongWindow({{"SuggestLowestNote", "55"}, {"SuggestHighestNote", "79"}});
        auto* lowest = find<QSpinBox>("LowestNoteBox");
        auto* highest = find<QSpinBox>("HighestNoteBox");
        // Note 60 is C4: 55 is 4 * 12 + 7, a G in octave 3, and 79 is 6 * 12 + 7, a G in octave 5.
        QCOMPARE(lowest->text(), QStringLiteral("G3"));
        QCOMPARE(highest->text(), QStringLiteral("G5"));
        QVERIFY(!lowest->accessibleName().isEmpty() && !highest->accessibleName().isEmpty());
        lowest->setFocus();
        // With the old text selected, the typed name replaces it. Bb2 is (2 + 1) * 12 + 10 = 46.
        lowest->selectAll();
        QTest::keyClicks(lowest, "Bb2");
        QTest::keyClick(lowest, Qt::Key_Return);
        QCOMPARE(lowest->value(), 46);
        QCOMPARE(ws().view.lowestSuggestedNote, 46);
        // A bound past the other moves it along.
        highest->setValue(40);
        window->showValues();
        // The highest note went to 40, below the lowest at 46, so the lowest came down with it.
        QCOMPARE(lowest->value(), 40);
        // The window is closed and destroyed before the settings are read, so what it writes on
        // the way out is included.
        window->close();
        window.reset();
        const auto kept = [&](const char* key) { return settings.keys[{"setting", key}]; };
        QCOMPARE(kept("SuggestLowestNote"), std::string("40"));
        QCOMPARE(kept("SuggestHighestNote"), std::string("40"));
    }

    void theKeysAreInTheHelp() {
        makeSongWindow();
        const QString help = find<QLabel>("SuggestionKeysHelp")->text();
        QVERIFY(help.contains(QStringLiteral("F12")) && help.contains(QStringLiteral("F10")));
        // Compares the width the text asks for with the panel's, so a longer help text fails here
        // instead of being cut off.
        QVERIFY2(find<QLabel>("SuggestionKeysHelp")->sizeHint().width() <=
                     find<QWidget>("Panel3")->width(),
                 "one line in the panel's width");
    }
};

QTEST_MAIN(SuggestionWindowTest)
#include "SuggestionWindowTest.moc"
