// Ctrl taps through a real X server (Xvfb) and its XTest extension, into the real window on
// the xcb platform: the intervals come from the server's own key timestamps.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <X11/keysym.h>

#include <thread>

#include "WindowFixture.h"
#include "XTestKeys.h"
#include "model/DecimalText.h"

using namespace kavrel;
using namespace kavrel::testing;

// Stands in for Qt's AT-SPI bridge while a screen reader listens for keys: the key event is
// held back and a copy, without its timestamp, is delivered 40 ms later.
class DelayingBridge : public QObject {
  public:
    int copies = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (!key || !event->spontaneous() || !watched->isWidgetType()) {
            return false;
        }
        const auto* original = static_cast<QKeyEvent*>(event);
        auto* copy = new QKeyEvent(original->type(), original->key(), original->modifiers(),
                                   original->nativeScanCode(), original->nativeVirtualKey(),
                                   original->nativeModifiers(), original->text(),
                                   original->isAutoRepeat(), original->count());
        QPointer<QObject> target(watched);
        QTimer::singleShot(40, [this, target, copy] {
            if (target) {
                ++copies;
                QCoreApplication::sendEvent(target, copy);
            }
            delete copy;
        });
        return true;
    }
};

class RealInputTest : public QObject, WindowFixture {
    Q_OBJECT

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
        MainWindow window(backends());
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
        // The MIDI file's tempo, in whole beats per minute to the nearest.
        QCOMPARE(tempo->text(), QString::number((60000 + average / 2) / average));
        QVERIFY(title->text().isEmpty());
        QVERIFY(dialogs.shown.empty());
    }

    // Every command letter typed into the file path box through the X server lands in the box.
    void aPathTypedIntoTheFilePathBoxReachesIt() {
        MainWindow window(backends());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* path = findControl<QLineEdit>(&window, "Edit5");
        path->setFocus();
        const std::string typed = "/home/cmpn/mnpc";
        bool injected = true;
        std::thread injector([&] {
            for (char ch : typed) {
                injected = injected && injectKey(ch == '/' ? XK_slash : XK_a + (ch - 'a'));
            }
        });
        const bool arrived = QTest::qWaitFor(
            [&] { return path->text().size() == static_cast<int>(typed.size()); }, 20000);
        injector.join();
        QVERIFY(injected && arrived);
        QCOMPARE(path->text(), QString::fromStdString(typed));
        QCOMPARE(window.form().workspace().view.page, int(kTempoPage));
        QCOMPARE(noteValueItem(window.form().workspace().phrase.minimumNote), 0);
        QVERIFY(dialogs.shown.empty());
    }

    // An accessibility bridge that listens for keys eats each key event, asks the screen
    // reader, and sends a copy without the server's time. The taps still count from the
    // presses' own server times.
    void tapsKeepTheServerTimeWhenTheKeyEventsComeLate() {
        MainWindow window(backends());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        DelayingBridge bridge;
        qApp->installEventFilter(&bridge);
        const std::vector<uint32_t> pressed = tapWhileRunning({0, 400, 350, 420}, window);
        qApp->removeEventFilter(&bridge);
        QVERIFY(bridge.copies > 0);
        const MelodyList& melody = window.form().workspace().melody;
        QCOMPARE(melody.size(), 4);
        QCOMPARE(pressed.size(), std::size_t{4});
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(toUInt32(melody.field(row, Field::Timing)),
                     pressed[static_cast<std::size_t>(row)]);
        }
    }

    void melodyTapsFromTheBarRollRecordARowEach() {
        MainWindow window(backends());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().workspace().view.mode = window.form().workspace().view.page = kMelodyPage;
        window.showValues();
        window.findChild<QTableView*>(QStringLiteral("StringGrid1"))->setFocus();

        tapWhileRunning({0, 300, 250}, window);
        QCOMPARE(window.form().workspace().melody.size(), 3);
        QVERIFY(window.form().workspace().changed);
        QCOMPARE(window.form().workspace().view.status.step, std::string("Step 3"));
    }
};

QTEST_MAIN(RealInputTest)
#include "RealInputTest.moc"
