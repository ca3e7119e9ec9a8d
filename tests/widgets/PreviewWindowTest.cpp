// The preview and the test note as the window runs them: the window keeps handling events
// while notes sound, shows the playing row and takes the stop command; the output chooser.
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "output/Preview.h"
#include "platform/SoundFont.h"
#include "platform/SystemMidiOutput.h"

using kavrel::Field;
using kavrel::MainWindow;
using kavrel::MelodyRow;
using kavrel::ShortMessage;
using kavrel::testing::MemorySettings;
using kavrel::testing::RecordingMidiOutput;
using kavrel::testing::ScriptedDialogs;

class PreviewWindowTest : public QObject {
    Q_OBJECT

  private:
    ScriptedDialogs dialogs;
    MemorySettings settings;
    RecordingMidiOutput output;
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
        ws().output.port.setOutput(&output);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

  private slots:
    void init() {
        dialogs = ScriptedDialogs{};
        settings = MemorySettings{};
        output.clear();
    }
    void cleanup() { window.reset(); }

    void previewPlaysWhileTheWindowStaysResponsive() {
        open();
        std::vector<MelodyRow> rows{MelodyRow{{"0", "", "", "", "", "", ""}}};
        rows.push_back(MelodyRow::enteredNote(8));
        rows.push_back(MelodyRow::enteredNote(8));
        ws().melody.replaceAll(rows);
        ws().form.resolution = "50";  // 400 ms a note
        window->showValues();

        trigger("N4");
        QTRY_COMPARE_WITH_TIMEOUT(timingShown(1), QStringLiteral("♪"), 300);
        // While the note sounds the window keeps handling its events promptly.
        QElapsedTimer waited;
        waited.start();
        QTest::qWait(20);
        window->repaint();
        QVERIFY(waited.elapsed() < 200);
        QVERIFY(kavrel::previewRunning(ws()));

        trigger("N8");  // a second preview is refused
        QCOMPARE(dialogs.texts(), std::vector<std::string>{"試聴中です"});
        trigger("N5");
        QTRY_VERIFY_WITH_TIMEOUT(!ws().output.run, 2000);
        QCOMPARE(timingShown(1), QStringLiteral("0"));
        const std::vector<ShortMessage> sent = {kavrel::programChange(), kavrel::noteOn(60),
                                                kavrel::noteOff(60)};
        QCOMPARE(output.messages(), sent);
        QCOMPARE(output.calls().back(), std::string("close"));
    }

    void midiTestSoundsForASecondWithoutBlocking() {
        open();
        QElapsedTimer clicked;
        clicked.start();
        window->findChild<QPushButton*>(QStringLiteral("Button13"))->click();
        QVERIFY(clicked.elapsed() < 500);
        QTRY_VERIFY_WITH_TIMEOUT(!ws().output.run, 3000);
        QVERIFY(clicked.elapsed() >= 1000);
        QCOMPARE(output.messages().size(), std::size_t{3});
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
