// Undo, redo and Delete through the real window on the offscreen platform: the shortcuts as
// the keyboard sends them, the list's menu items, and the edit boxes' own undo.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"

using kavrel::Field;

// Sends key events with chosen timestamps to the widgets of a real window and checks how the
// melody's undo steps answer. init opens a new window for each case, and cleanup checks that no
// message box came up unasked. tap and shortcut are both sequences of sendKey, and a tap's
// timestamp becomes its timing in the melody. The cases can therefore compare timings() with the
// very numbers they sent.
class UndoWindowTest : public QObject, kavrel::testing::WindowFixture {
    Q_OBJECT

  private:
    QTableView* list() { return find<QTableView>("ListView1"); }
    QAction* item(const char* name) { return find<QMenu>("PopMelody")->findChild<QAction*>(name); }

    // Builds the event by hand so that its timestamp can be set. sendEvent delivers before it
    // returns, so the event can live on the stack.
    void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                 ulong timestamp, const QString& text = {}) {
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(target, &event);
    }
    // Ctrl alone, down and up 30 ms later. The press gives the timing: tap(1000) is recorded as
    // 1000, not 1030.
    void tap(ulong timestamp) {
        sendKey(list(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, timestamp);
        sendKey(list(), QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, timestamp + 30);
    }
    // Ctrl (and Shift) held while `key` goes down and up, as the keyboard sends a shortcut.
    void shortcut(QWidget* target, int key, Qt::KeyboardModifiers modifiers, ulong timestamp) {
        // With Shift and a timestamp of 6000, Ctrl goes down at 6000, Shift at 6020 and the key at
        // 6080; they come up at 6120, 6130 and 6150 in reverse order. Each release carries the
        // modifiers still held after it.
        sendKey(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, timestamp);
        if (modifiers & Qt::ShiftModifier) {
            sendKey(target, QEvent::KeyPress, Qt::Key_Shift, modifiers, timestamp + 20);
        }
        sendKey(target, QEvent::KeyPress, key, modifiers, timestamp + 80);
        sendKey(target, QEvent::KeyRelease, key, modifiers, timestamp + 120);
        if (modifiers & Qt::ShiftModifier) {
            sendKey(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier,
                    timestamp + 130);
        }
        sendKey(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, timestamp + 150);
    }
    QStringList timings() {
        QStringList result;
        for (const auto& row : ws().melody.rows()) {
            result << QString::fromStdString(row[Field::Timing]);
        }
        return result;
    }
    void toMelodyPage() {
        // The letter must reach the list, where it switches to the melody page; in an edit box it
        // would be typed as text.
        list()->setFocus();
        QTest::keyClick(list(), 'p');
    }

  private slots:
    void init() { QVERIFY(openWindowOnTheList()); }
    void cleanup() {
        // Checks both directions: each scripted answer was used, and no other message was shown.
        QVERIFY2(dialogs.allAnswered(), "a scripted answer was not asked for");
        QVERIFY(dialogs.shown.empty());
        window.reset();
    }

    // The shortcuts are chords: each takes back or redoes one tap and is never a tap itself.
    void shortcutsUndoAndRedoTaps() {
        toMelodyPage();
        for (ulong t : {1000ul, 1500ul, 2000ul}) {
            tap(t);
        }
        QVERIFY(!item("RedoItem")->isEnabled());
        QCOMPARE(item("UndoItem")->text(), QStringLiteral("元に戻す (タップ)\tCtrl+Z"));

        shortcut(list(), Qt::Key_Z, Qt::ControlModifier, 3000);
        // Had the chord's Ctrl press counted as a tap, a row timed 3000 would stand here.
        QCOMPARE(timings(), QStringList({"1000", "1500"}));
        QCOMPARE(list()->model()->rowCount(), 2);
        QCOMPARE(item("RedoItem")->text(), QStringLiteral("やり直す (タップ)\tCtrl+Y"));
        QVERIFY(item("RedoItem")->isEnabled());

        // This undo leaves only 1000, and Ctrl+Y brings 1500 back. Ctrl+Shift+Z then redoes the
        // last tap, 2000.
        shortcut(list(), Qt::Key_Z, Qt::ControlModifier, 4000);
        shortcut(list(), Qt::Key_Y, Qt::ControlModifier, 5000);
        QCOMPARE(timings(), QStringList({"1000", "1500"}));
        shortcut(list(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 6000);
        QCOMPARE(timings(), QStringList({"1000", "1500", "2000"}));
        QVERIFY(!item("RedoItem")->isEnabled());
        // With nothing left to redo, the item drops the step's name in brackets.
        QCOMPARE(item("RedoItem")->text(), QStringLiteral("やり直す\tCtrl+Y"));

        // The menu items do the same.
        item("UndoItem")->trigger();
        // One trigger for each of the three taps; after the last the melody is empty and the item
        // is disabled.
        item("UndoItem")->trigger();
        item("UndoItem")->trigger();
        QVERIFY(ws().melody.empty());
        QVERIFY(!item("UndoItem")->isEnabled());
        item("RedoItem")->trigger();
        QCOMPARE(timings(), QStringList({"1000"}));
    }

    // In an edit box Ctrl+Z is the box's: the name typed goes, the melody's step stays.
    void anEditBoxKeepsItsOwnUndo() {
        toMelodyPage();
        tap(1000);
        tap(1500);
        auto* name = find<QLineEdit>("Edit4");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("intro"));
        QCOMPARE(ws().phrase.name, std::string("intro"));
        // One Ctrl+Z clears the whole word, because QLineEdit joins letters typed in a row into
        // one undo step.
        shortcut(name, Qt::Key_Z, Qt::ControlModifier, 3000);
        QVERIFY(name->text().isEmpty());
        QCOMPARE(ws().phrase.name, std::string());
        // Both taps are still there, so the key was not passed on to the melody's undo as well.
        QCOMPARE(timings(), QStringList({"1000", "1500"}));
    }

    // Ticking a lead-in box and choosing a minimum note are steps of their own.
    void settingsBesideTheListAreSteps() {
        toMelodyPage();
        find<QCheckBox>("onpu4")->click();
        QCOMPARE(item("UndoItem")->text(), QStringLiteral("元に戻す (音符前休符)\tCtrl+Z"));
        auto* box = find<QComboBox>("ComboBox1");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        // Down moved the box from item 0 to item 1, and the phrase already holds the new value.
        QCOMPARE(noteValueItem(ws().phrase.minimumNote), 1);
        QCOMPARE(item("UndoItem")->text(), QStringLiteral("元に戻す (最小音符)\tCtrl+Z"));
        // Sent to the list, since the melody's undo is meant. Steps come back newest first: the
        // minimum note, then the lead-in box.
        shortcut(list(), Qt::Key_Z, Qt::ControlModifier, 3000);
        QCOMPARE(box->currentIndex(), 0);
        shortcut(list(), Qt::Key_Z, Qt::ControlModifier, 4000);
        QVERIFY(!find<QCheckBox>("onpu4")->isChecked());
        QCOMPARE(ws().phrase.leadInBoxes, (std::array<bool, 4>{}));
    }

    void deleteRemovesTheSelectedTap() {
        toMelodyPage();
        for (ulong t : {1000ul, 1500ul, 1590ul, 2000ul}) {
            tap(t);
        }
        // Rows count from 0, so row 2 is the tap at 1590.
        list()->selectRow(2);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(timings(), QStringList({"1000", "1500", "2000"}));
        // The tap after the deleted one is measured anew from its new neighbour: 2000 - 1500 =
        // 500, where it was 410 from 1590.
        QCOMPARE(list()->model()->index(2, int(Field::Interval)).data().toString(),
                 QStringLiteral("500"));
        // The selection stays on row 2, which now holds the tap at 2000; after the undo, row 2 is
        // 1590 again.
        QCOMPARE(list()->currentIndex().row(), 2);
        QCOMPARE(item("UndoItem")->text(), QStringLiteral("元に戻す (削除)\tCtrl+Z"));
        shortcut(list(), Qt::Key_Z, Qt::ControlModifier, 3000);
        QCOMPARE(timings(), QStringList({"1000", "1500", "1590", "2000"}));
        QCOMPARE(list()->currentIndex().row(), 2);
    }
};

QTEST_MAIN(UndoWindowTest)
#include "UndoWindowTest.moc"
