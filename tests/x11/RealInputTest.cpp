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

    // Taps while the Qt event loop runs, as a user's would arrive.
    static void tapWhileRunning(const std::vector<unsigned>& gaps, int expectedRows,
                                MainWindow& window) {
        bool injected = false;
        std::thread injector([&] { injected = injectCtrlTaps(gaps); });
        QTRY_COMPARE_WITH_TIMEOUT(window.form().workspace().melody.size(), expectedRows, 20000);
        injector.join();
        QVERIFY(injected);
    }

  private slots:
    void ctrlTapsReachTheWindowWhateverHasTheFocus() {
        MainWindow window(dialogs, settings);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* title = window.findChild<QLineEdit*>(QStringLiteral("Edit3"));
        title->setFocus();

        const std::vector<unsigned> gaps = {0, 500, 510, 480};
        tapWhileRunning(gaps, 4, window);

        const MelodyList& melody = window.form().workspace().melody;
        QCOMPARE(melody.field(0, Field::Interval), std::string(" "));
        uint32_t sum = 0;
        for (int row = 1; row < 4; ++row) {
            const int interval = toInt(melody.field(row, Field::Interval));
            // The server wakes a delayed XTest request on its own timer, a few ms late at most.
            QVERIFY2(
                std::abs(interval - static_cast<int>(gaps[static_cast<std::size_t>(row)])) <= 8,
                melody.field(row, Field::Interval).c_str());
            sum += static_cast<uint32_t>(interval);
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

        tapWhileRunning({0, 300, 250}, 3, window);
        QVERIFY(window.form().workspace().state.changed);
        QCOMPARE(window.form().form().status[0], std::string("Step 3"));
    }
};

QTEST_MAIN(RealInputTest)
#include "RealInputTest.moc"
