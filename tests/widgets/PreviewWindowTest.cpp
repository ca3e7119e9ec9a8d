// The preview and the test note as the window runs them: the window keeps handling events
// while notes sound, shows the playing row and takes the stop command; the output chooser.
// The player runs on a manual clock that holds each note until the test moves time on.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "ManualClock.h"
#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "model/VirtualKey.h"
#include "output/Preview.h"
#include "platform/SoundFont.h"
#include "platform/SystemMidiOutput.h"

using kavrel::Field;
using kavrel::MainWindow;
using kavrel::MelodyRow;
using kavrel::ShortMessage;
using kavrel::testing::ManualClock;
using kavrel::testing::MemorySettings;
using kavrel::testing::RecordingMidiOutput;
using kavrel::testing::ScriptedDialogs;

class PreviewWindowTest : public QObject {
    Q_OBJECT

  private:
    ScriptedDialogs dialogs;
    MemorySettings settings;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RecordingMidiOutput> output;
    std::unique_ptr<MainWindow> window;

    kavrel::Workspace& ws() { return window->form().workspace(); }
    QString timingShown(int row) {
        auto* view = window->findChild<QTableView*>(QStringLiteral("ListView1"));
        return view->model()->index(row, 0).data().toString();
    }
    void trigger(const char* action) {
        window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    void open() {
        window = std::make_unique<MainWindow>(dialogs, settings);
        ws().output.port.setOutput(output.get());
        ws().output.clock = clock.get();
        ws().output.opener = std::make_unique<kavrel::InlineOpener>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The player's news is queued before it waits for the clock: it is shown now.
    static void showQueuedNews() { QCoreApplication::processEvents(); }
    // The player goes on once the clock has moved; bounded only against a hang.
    bool waitForTheEnd() {
        return QTest::qWaitFor([&] { return !ws().output.run; }, 30000);
    }

  private slots:
    void init() {
        dialogs = ScriptedDialogs{};
        settings = MemorySettings{};
        clock = std::make_unique<ManualClock>();
        clock->holdWaits();
        output = std::make_unique<RecordingMidiOutput>(*clock);
    }
    void cleanup() { window.reset(); }

    void previewPlaysWhileTheWindowStaysResponsive() {
        open();
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        rows.push_back(MelodyRow::enteredNote(8));
        rows.push_back(MelodyRow::enteredNote(8));
        ws().melody.replaceAll(rows);
        ws().work.settings.resolution = "50";  // 400 ms a note
        window->showValues();

        trigger("N4");
        QCOMPARE(clock->nextDeadlineMs().value_or(-1), int64_t{400});  // the first note sounds
        // While it sounds the window handles its events: the player's news, a second preview.
        showQueuedNews();
        QCOMPARE(timingShown(1), QStringLiteral("♪"));
        QVERIFY(kavrel::previewRunning(ws()));
        trigger("N8");  // a second preview is refused
        QCOMPARE(dialogs.texts(), std::vector<std::string>{"試聴中です"});

        trigger("N5");
        clock->advanceToMs(400);
        QVERIFY(waitForTheEnd());
        QCOMPARE(timingShown(1), QStringLiteral("0"));
        const std::vector<ShortMessage> sent = {kavrel::programChange(), kavrel::noteOn(60),
                                                kavrel::noteOff(60)};
        QCOMPARE(output->messages(), sent);
    }

    void midiTestSoundsForASecondWithoutBlocking() {
        open();
        window->findChild<QPushButton*>(QStringLiteral("Button13"))->click();
        // The click has returned while the note sounds, until the second is over.
        QCOMPARE(clock->nextDeadlineMs().value_or(-1), int64_t{1000});
        QVERIFY(ws().output.run);
        clock->advanceToMs(1000);
        QVERIFY(waitForTheEnd());
        const auto sent = output->sent();
        QCOMPARE(sent.size(), std::size_t{3});
        QCOMPARE(sent[2].message, kavrel::noteOff(60));
        QCOMPARE(ManualClock::ms(sent[2].at) - ManualClock::ms(sent[1].at), int64_t{1000});
    }

    void auditionBoxIsOnByDefaultAndSilencesThePitchKeys() {
        open();
        auto* box = window->findChild<QCheckBox*>(QStringLiteral("AuditionBox"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("音で確認"));
        QVERIFY(box->isChecked());
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        rows.push_back(MelodyRow::enteredNote(2));
        ws().melody.replaceAll(rows);
        ws().work.settings.resolution = "100";
        ws().view.mode = ws().view.page = kavrel::kMelodyPage;
        ws().view.selectedRow = 1;
        ws().view.focus = kavrel::Focus::MelodyList;

        box->click();
        QVERIFY(!ws().view.audition);
        window->form().keyDown(kavrel::kVkF8, 1000);
        QCOMPARE(ws().melody.field(1, Field::NoteNumber), std::string("61"));
        QVERIFY(output->calls().empty());

        box->click();
        QVERIFY(ws().view.audition);
        window->form().keyDown(kavrel::kVkF8, 1000);
        QCOMPARE(clock->nextDeadlineMs().value_or(-1), int64_t{200});
        QCOMPARE(output->messages().back(), kavrel::noteOn(62));
        clock->advanceToMs(200);
        QVERIFY(waitForTheEnd());
        QCOMPARE(output->messages().back(), kavrel::noteOff(62));
    }

    void outputChoiceIsRememberedAndAGoneOneFallsBack() {
        if (kavrel::findGeneralMidiSoundFont().empty()) {
            QSKIP("no General MIDI soundfont: the built-in synthesizer is not offered");
        }
        const QString builtIn =
            QString::fromStdString(kavrel::SystemMidiOutput::kBuiltInSynthesizer);
        settings.writeString("setting", "MidiOutput", "a port that was unplugged");
        open();
        auto* chooser = window->findChild<QComboBox*>(QStringLiteral("MidiOutputBox"));
        QVERIFY(chooser);
        QVERIFY(chooser->isEnabled());
        QCOMPARE(chooser->currentText(), builtIn);
        QCOMPARE(chooser->itemText(0), builtIn);

        emit chooser->activated(0);  // what the user's pick emits
        QCOMPARE(settings.readString("setting", "MidiOutput"),
                 std::optional(builtIn.toStdString()));
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
