// The song's controls in the real window, on the offscreen platform, over a song backend and
// a sound output whose stream the test pulls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QtTest>

#include <memory>

#include "FakeAudioStream.h"
#include "FakeSongBackend.h"
#include "WindowFixture.h"
#include "app/SongStripView.h"
#include "output/SharedSoundOutput.h"

using namespace kavrel;
using namespace kavrel::testing;

// Drives the real main window over fake backends and checks that its controls reach the song
// session, the settings and the dialogs. makeSongWindow() builds the backends first and hands the
// window plain pointers to them, so a test calls it before anything else and cleanup() takes
// things down in the opposite order. Songs enter by a drop or through openSongFile(), and the
// results are read from song(), ws(), settings and dialogs. The soundfont test needs no song and
// uses the fixture's own window instead.
class SongWindowTest : public QObject, WindowFixture {
    Q_OBJECT

  private:
    // One second of song is 44100 frames, so loop points in the tests are multiples of this. The
    // output runs at 48000, a different rate.
    static constexpr int kSongRate = 44100;

    void makeSongWindow() {
        freshParts();
        songs = std::make_unique<FakeSongBackend>();
        songs->addSong("/music/song.flac", kSongRate, 20);
        // The second argument is a factory: the output makes its stream through it, at the same
        // 48000 as its own rate.
        sound = std::make_unique<SharedSoundOutput>(
            48000, [] { return std::make_unique<FakeAudioStream>(48000); });
        // The struct carries raw pointers; ownership stays with the test's members, which must
        // outlive the window.
        WindowBackends parts = backends();
        parts.songs = songs.get();
        parts.sound = sound.get();
        window = std::make_unique<MainWindow>(parts);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Plays a whole drop of one local file. The enter event has to come first, because Qt passes
    // the drop to the widget that accepted the enter, which may be a parent of the target.
    // processEvents() then runs whatever the drop has queued before the caller checks the outcome.
    void drop(QWidget* target, const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        QCoreApplication::processEvents();
    }

    // Refers into the window's form, so it is valid only while the window exists.
    const SongSession& song() { return window->form().song(); }

    // Members of this class are destroyed before those of its base WindowFixture, which holds the
    // window. Without the explicit resets in cleanup() the window would outlive the backends it
    // points to.
    std::unique_ptr<FakeSongBackend> songs;
    std::unique_ptr<SharedSoundOutput> sound;

  private slots:
    void cleanup() {
        window.reset();  // before the backends it plays through
        sound.reset();
        songs.reset();
    }

    // The suffix decides, whatever its case. The last row is a file named just "wav": with no dot
    // before it, that is a name and not a suffix.
    void audioFilesAreSongsAndEverythingElseAPhraseFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("song");
        QTest::newRow("flac") << "/a/b.flac" << true;
        QTest::newRow("upper-case mp3") << "/a/B.MP3" << true;
        QTest::newRow("opus") << "x.opus" << true;
        QTest::newRow("wav") << "x.wav" << true;
        QTest::newRow("phrase file") << "/a/title-kvrl.txt" << false;
        QTest::newRow("no suffix") << "/a/wav" << false;
    }
    // isSongFile() is static and judges the path alone, so no window is made and the files need
    // not exist.
    void audioFilesAreSongsAndEverythingElseAPhraseFile() {
        QFETCH(QString, path);
        QFETCH(bool, song);
        QCOMPARE(MainWindow::isSongFile(path), song);
    }

    void aDroppedSongIsOpenedAndItsControlsWakeUp() {
        makeSongWindow();
        auto* play = find<QAbstractButton>("PlayPauseButton");
        QVERIFY(!play->isEnabled());
        drop(find<QWidget>("StringGrid1"), QStringLiteral("/music/song.flac"));
        QVERIFY(song().loaded());
        QVERIFY(dialogs.texts().empty());
        QVERIFY(play->isEnabled());

        play->click();
        QVERIFY(song().playing());
        // Neither A nor B is set, so the click brings the message. The button stays checked all
        // the same.
        find<QAbstractButton>("LoopButton")->click();
        QCOMPARE(dialogs.texts(),
                 std::vector<std::string>{"ループするには、AとBの位置を決めてください"});
        QVERIFY(find<QAbstractButton>("LoopButton")->isChecked());
    }

    // The backend knows only /music/song.flac. The failed open must name the path in a single
    // dialog and leave both the song and the melody empty.
    void aSongThatCannotBeOpenedIsSaidAndNothingChanges() {
        makeSongWindow();
        drop(find<QWidget>("StringGrid1"), QStringLiteral("/music/missing.mp3"));
        QCOMPARE(dialogs.texts(),
                 std::vector<std::string>{"この曲は開けません: /music/missing.mp3"});
        QVERIFY(!song().loaded());
        QVERIFY(ws().melody.empty());
    }

    // `kavrel SONG` hands the name on as the bytes it came in: one in Latin-1 (é as the one
    // byte 0xE9) is no UTF-8, which a QString on the way would have turned into another name.
    void aSongWhoseNameIsNotUtf8Opens() {
        makeSongWindow();
        // The hex escape ends at the dot. Were the next character a hex digit, it would be read as
        // part of the escape.
        const std::string path = "/music/caf\xe9.flac";
        songs->addSong(path, kSongRate, 5);
        window->openSongFile(path);
        QVERIFY(dialogs.texts().empty());
        QVERIFY(song().loaded());
        QCOMPARE(song().name(), std::string("caf\xe9.flac"));
    }

    // setValue() emits valueChanged before it returns, so each effect can be checked on the next
    // line. The note volume goes to the output's state, not to the song.
    void theBoxesReachTheSongAndTheNotes() {
        makeSongWindow();
        window->openSongFile("/music/song.flac");
        auto* speed = find<QSpinBox>("SpeedBox");
        QCOMPARE(speed->minimum(), 50);
        QCOMPARE(speed->singleStep(), 5);
        speed->setValue(70);
        QCOMPARE(song().speedPercent(), 70);
        find<QSpinBox>("SongVolumeBox")->setValue(40);
        QCOMPARE(song().volumePercent(), 40);
        find<QSpinBox>("NoteVolumeBox")->setValue(30);
        QCOMPARE(ws().output.noteVolumePercent, 30);
        auto* snap = find<QCheckBox>("SnapToOnsetsBox");
        QVERIFY(snap->isChecked());
        snap->click();
        QVERIFY(!ws().view.snapToOnsets);
    }

    void aClickOnTheStripSeeks() {
        makeSongWindow();
        window->openSongFile("/music/song.flac");
        auto* strip = find<SongStripView>("SongStrip");
        const QRect wave = strip->waveformRect();
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(wave.center().x(), wave.center().y()));
        // The song has 20 * 44100 = 882000 frames, so a click in the middle should land near
        // 441000. The margin of 0.01 is 8820 frames, or 0.2 s, which leaves room for the centre
        // being a whole pixel.
        const double share = static_cast<double>(song().position()) / (20.0 * kSongRate);
        QVERIFY2(std::abs(share - 0.5) < 0.01, qPrintable(QString::number(share)));
    }

    void theSongsKeysAreInTheHelpAndEveryControlHasAName() {
        makeSongWindow();
        const QString help = find<QLabel>("SongKeysHelp")->text();
        for (const char* key : {"Ctrl+O", "F2", "F3", "F4", "F6", "F11", "-/+",
                                "Ctrl+M メトロノーム", "Ctrl+0 保存", "Ctrl+1〜9 選ぶ"}) {
            // The key is also the failure message, so the log tells which one is absent from the
            // help.
            QVERIFY2(help.contains(QString::fromUtf8(key)), key);
        }
        for (const char* name :
             {"OpenSongButton", "PlayPauseButton", "RewindButton", "MarkAButton", "MarkBButton",
              "LoopButton", "MetronomeButton", "LoopNameButton"}) {
            auto* button = find<QAbstractButton>(name);
            QVERIFY2(!button->text().isEmpty() && !button->accessibleDescription().isEmpty(), name);
        }
        for (const char* name : {"SpeedBox", "SongVolumeBox", "NoteVolumeBox"}) {
            // Named by its caption, which also gives it an Alt key.
            const auto labels = window->findChildren<QLabel*>();
            // Both must hold for one label: it has the box as its buddy, and its text contains the
            // & that marks the Alt key. Qt moves the focus to the buddy when that key is pressed.
            const bool named = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
                return label->buddy() == find<QWidget>(name) && label->text().contains(u'&');
            });
            QVERIFY2(named, name);
        }
    }

    // The soundfont is a choice beside the MIDI output, showing the one loaded and kept in
    // kavrel.ini at once.
    void theSoundFontIsChosenInTheWindowAndKept() {
        freshParts();
        output->soundFontsOffered = {"/fonts/FluidR3_GM.sf2", "/fonts/TimGM6mb.sf2"};
        // Chosen before the window is built, so the box has to start on the second entry and not
        // on the first.
        output->chooseSoundFont("/fonts/TimGM6mb.sf2");
        QVERIFY(showWindow());
        auto* box = find<QComboBox>("SoundFontBox");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("TimGM6mb"));
        QVERIFY(box->isEnabled());
        QCOMPARE(box->accessibleName(), QStringLiteral("音色"));
        // Emitted by hand, because activated stands for a user's pick and setCurrentIndex() does
        // not emit it. The box shows the bare name, but the setting must keep the full path.
        emit box->activated(0);
        QCOMPARE(settings.keys[std::make_pair(std::string("setting"), std::string("SoundFont"))],
                 std::string("/fonts/FluidR3_GM.sf2"));
        QCOMPARE(ws().view.status.notice, std::string("音色: FluidR3_GM（次の音から）"));
    }

    // The loops kept for a song are listed beside the transport and chosen there too.
    void theSongsLoopsAreListedAndChosenInTheWindow() {
        makeSongWindow();
        // One loop a line, with tabs between its number, A and B in frames, and its name, which
        // may be empty. Loop 2 runs from 44100 to 88200, shown as 0:01.0–0:02.0. The text is
        // stored under the song's path before the song is opened.
        settings.keys[{"loops", "/music/song.flac"}] =
            "2\t44100\t88200\tサビ\n5\t132300\t176400\t\n";
        auto* box = find<QComboBox>("LoopMarkerBox");
        QVERIFY(!box->isEnabled());
        window->openSongFile("/music/song.flac");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("ループ2「サビ」 0:01.0–0:02.0"));
        // Index 0 is the first loop listed, number 2 here: the place in the list is not the loop's
        // number. Choosing it also switches looping on.
        emit box->activated(0);
        QCOMPARE(song().loopA(), std::optional<std::int64_t>(kSongRate));
        QVERIFY(find<QAbstractButton>("LoopButton")->isChecked());

        window->activateWindow();
        // The speed box takes digits itself, which makes it the hardest place for the chord:
        // Ctrl+5 must pick loop 5, with A at 132300, and leave the speed at 100.
        find<QWidget>("SpeedBox")->setFocus();
        // QTest presses and releases Ctrl around the 5: held for the chord, it is no tap (on
        // the Tempo page, where it would count).
        QTest::keyClick(find<QWidget>("SpeedBox"), Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(song().loopA(), std::optional<std::int64_t>(3 * kSongRate));
        QCOMPARE(ws().melody.size(), 0);
        QCOMPARE(find<QSpinBox>("SpeedBox")->value(), 100);  // a chord, not a digit typed
        // No tempo has been tapped in this test, so the metronome chord is answered with a notice
        // asking for that first.
        QTest::keyClick(find<QWidget>("SpeedBox"), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(ws().view.status.notice, std::string("先にテンポをタップしてください"));
    }
};

// Makes the QApplication that widgets need, then runs every private slot as a test, apart from
// cleanup() and the _data function.
QTEST_MAIN(SongWindowTest)
#include "SongWindowTest.moc"
