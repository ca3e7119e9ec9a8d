// Ctrl taps through a real X server (Xvfb) and its XTest extension, into the real window on
// the xcb platform: the intervals come from the server's own key timestamps.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <thread>

#include "MemorySettings.h"
#include "ScriptedDialogs.h"
#include "XTestKeys.h"
#include "app/MainWindow.h"
#include "model/DecimalText.h"

using namespace kavrel;
using namespace kavrel::testing;

class RealInputTest : public QObject {
    Q_OBJECT

    ScriptedDialogs dialogs;
    MemorySettings settings;

    // Taps while the Qt event loop runs, as a user's would arrive; returns the times the X
    // server stamped on the presses.
    static std::vector<uint32_t> tapWhileRunning(const std::vector<unsigned>& gaps,
                                                 MainWindow& window) {
        CtrlPressRecorder recorder;
        bool injected = false;
        std::thread injector([&] { injected = injectCtrlTaps(gaps); });
        const int expectedRows =
            window.form().workspace().melody.size() + static_cast<int>(gaps.size());
        const bool arrived = QTest::qWaitFor(
            [&] { return window.form().workspace().melody.size() >= expectedRows; }, 20000);
        injector.join();
        QTest::qWait(100);
        if (!injected || !arrived) {
            qWarning("XTest injected: %d, rows arrived: %d", injected, arrived);
        }
        return recorder.times();
    }

  private slots:
    void ctrlTapsReachTheWindowWhateverHasTheFocus() {
        MainWindow window(dialogs, settings);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* title = window.findChild<QLineEdit*>(QStringLiteral("Edit3"));
        title->setFocus();

        const std::vector<uint32_t> pressed = tapWhileRunning({0, 500, 510, 480}, window);
        const MelodyList& melody = window.form().workspace().melody;
        QCOMPARE(melody.size(), 4);
        QCOMPARE(pressed.size(), std::size_t{4});
        QCOMPARE(melody.field(0, Field::Interval), std::string(" "));
        // Each row holds exactly the interval between the server's timestamps of the presses.
        uint32_t sum = 0;
        for (int row = 1; row < 4; ++row) {
            const uint32_t serverInterval =
                pressed[static_cast<std::size_t>(row)] - pressed[static_cast<std::size_t>(row - 1)];
            QCOMPARE(toUInt32(melody.field(row, Field::Interval)), serverInterval);
            QCOMPARE(toUInt32(melody.field(row, Field::Timing)) -
                         toUInt32(melody.field(0, Field::Timing)),
                     pressed[static_cast<std::size_t>(row)] - pressed[0]);
            sum += serverInterval;
        }
        const uint32_t average = sum / 3;
        auto* tempo = window.findChild<QLabel*>(QStringLiteral("LTempo"));
        auto* quarter = window.findChild<QLabel*>(QStringLiteral("Lmslength"));
        QCOMPARE(quarter->text(), QString::number(average));
        QCOMPARE(tempo->text(), QString::number(60000 / average));
        QVERIFY(title->text().isEmpty());
        QVERIFY(dialogs.shown.empty());
    }

    void melodyTapsFromTheBarRollRecordARowEach() {
        MainWindow window(dialogs, settings);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().form().mode = window.form().form().page = kMelodyPage;
        window.showValues();
        window.findChild<QTableView*>(QStringLiteral("StringGrid1"))->setFocus();

        tapWhileRunning({0, 300, 250}, window);
        QCOMPARE(window.form().workspace().melody.size(), 3);
        QVERIFY(window.form().workspace().state.changed);
        QCOMPARE(window.form().form().status[0], std::string("Step 3"));
    }
};

QTEST_MAIN(RealInputTest)
#include "RealInputTest.moc"
