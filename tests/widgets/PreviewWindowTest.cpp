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

#include "WindowFixture.h"
#include "model/VirtualKey.h"
#include "output/Preview.h"

using kavrel::Field;
using kavrel::MelodyRow;
using kavrel::ShortMessage;
using kavrel::testing::ManualClock;

class PreviewWindowTest : public QObject, kavrel::testing::WindowFixture {
    Q_OBJECT

  private:
    QString timingShown(int row) {
        auto* view = window->findChild<QTableView*>(QStringLiteral("ListView1"));
        return view->model()->index(row, 0).data().toString();
    }
    void trigger(const char* action) {
        window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    void open() {
        makeWindow();
        ws().output.clock = clock.get();
        ws().output.opener = std::make_unique<kavrel::InlineOpener>();
        QVERIFY(showWindow());
    }
    QComboBox* outputChooser() {
        return window->findChild<QComboBox*>(QStringLiteral("MidiOutputBox"));
    }
    // The player's news is queued before it waits for the clock: it is shown now.
    static void showQueuedNews() { QCoreApplication::processEvents(); }
    // The player goes on once the clock has moved; bounded only against a hang.
    bool waitForTheEnd() {
        return QTest::qWaitFor([&] { return !ws().output.run; }, 30000);
    }

  private slots:
    void init() {
        freshParts();
        clock->holdWaits();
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
        const QString builtIn = QStringLiteral("内蔵シンセサイザー (FluidSynth)");
        output->offered = {builtIn.toStdString(), "KavrelTestIn:in"};
        settings.writeString("setting", "MidiOutput", "a port that was unplugged");
        open();
        QComboBox* chooser = outputChooser();
        QVERIFY(chooser);
        // Start-up does not ask the system: the stored choice shows until the chooser opens.
        QCOMPARE(output->listings(), 0);
        QVERIFY(chooser->isEnabled());
        QCOMPARE(chooser->currentText(), QStringLiteral("a port that was unplugged"));
        chooser->showPopup();
        chooser->hidePopup();
        QVERIFY(chooser->isEnabled());
        QCOMPARE(chooser->currentText(), builtIn);
        QCOMPARE(chooser->itemText(0), builtIn);
        QCOMPARE(output->chosen(), std::string("a port that was unplugged"));

        emit chooser->activated(0);  // what the user's pick emits
        QCOMPARE(settings.readString("setting", "MidiOutput"),
                 std::optional(builtIn.toStdString()));
        QCOMPARE(output->chosen(), builtIn.toStdString());

        // The chooser asks the output again each time it opens.
        output->offered = {"KavrelTestIn:in"};
        chooser->showPopup();
        chooser->hidePopup();
        QCOMPARE(chooser->count(), 1);
        QCOMPARE(chooser->currentText(), QStringLiteral("KavrelTestIn:in"));
        output->offered.clear();
        chooser->showPopup();
        chooser->hidePopup();
        QVERIFY(!chooser->isEnabled());
    }

    // With nothing chosen the chooser shows the presumed default; the first preview or test
    // note asks the system, and the chooser lists what it offers from then on.
    void theChooserListsOnceAnOutputOpens() {
        const QString builtIn = QStringLiteral("内蔵シンセサイザー (FluidSynth)");
        struct Case {
            const char* opening;  // the preview's action or the test note's button
            int64_t endMs;        // when what it plays is over
        };
        for (const Case& c : {Case{"N4", 400}, Case{"Button13", 1000}}) {
            freshParts();
            clock->holdWaits();
            output->offered = {builtIn.toStdString(), "KavrelTestIn:in"};
            output->presumed = builtIn.toStdString();
            open();
            std::vector<MelodyRow> rows{MelodyRow::startRow()};
            rows.push_back(MelodyRow::enteredNote(8));
            ws().melody.replaceAll(rows);
            ws().work.settings.resolution = "50";  // 400 ms a note
            window->showValues();
            QCOMPARE(output->listings(), 0);
            QCOMPARE(outputChooser()->count(), 1);
            QCOMPARE(outputChooser()->currentText(), builtIn);
            QVERIFY(outputChooser()->isEnabled());

            if (QAction* action = window->findChild<QAction*>(QString::fromLatin1(c.opening))) {
                action->trigger();
            } else {
                window->findChild<QPushButton*>(QString::fromLatin1(c.opening))->click();
            }
            QCOMPARE(clock->nextDeadlineMs().value_or(-1), c.endMs);
            // The open's own listing fills the chooser: the system is asked once.
            QCOMPARE(output->listings(), 1);
            QCOMPARE(outputChooser()->count(), 2);
            QCOMPARE(outputChooser()->currentText(), builtIn);
            QCOMPARE(outputChooser()->itemText(1), QStringLiteral("KavrelTestIn:in"));
            clock->advanceToMs(c.endMs);
            QVERIFY(waitForTheEnd());
        }
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
