// Editing through the real window on the offscreen platform: keys typed into the focused
// control, menus opened and chosen as a user does.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"

using kavrel::Field;

// Plays a user's session on the main window, then reads the outcome from list cells, status
// labels, focus, dialogs and bar roll pixels. Each test switches to the melody page and makes its
// own melody there, either by Control taps with chosen timestamps that an analysis turns into
// lengths, or by typing note letters once quarterNoteMs is set. The list and the bar roll show the
// same melody, so an edit made in one is often checked in the other. init() opens a window for
// each test, and cleanup() also checks that the scripted dialog answers were used up.
class EditingTest : public QObject, kavrel::testing::WindowFixture {
    Q_OBJECT

  private:
    QTableView* list() { return find<QTableView>("ListView1"); }
    QTableView* grid() { return find<QTableView>("StringGrid1"); }
    // The value of the field serves as the column number, so the order of Field must match the
    // model's columns.
    QString cell(int row, Field f) {
        return list()->model()->index(row, static_cast<int>(f)).data().toString();
    }
    QString status(int panel) {
        return find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(panel)))->text();
    }
    // Reads the middle of a step cell three pixels from its top by default, where the cursor,
    // which covers the lower half, cannot hide the note's fill.
    QColor gridPixel(int column, bool lowerHalf = false) {
        const QRect r = grid()->visualRect(grid()->model()->index(1, column));
        grid()->scrollTo(grid()->model()->index(1, column));
        const QImage image = grid()->viewport()->grab().toImage();
        // Measured after scrollTo(), because scrolling shifts the cells within the viewport and
        // the image shows them where they are now.
        const QRect shown = grid()->visualRect(grid()->model()->index(1, column));
        Q_UNUSED(r);
        return image.pixelColor(shown.x() + shown.width() / 2,
                                lowerHalf ? shown.bottom() - 1 : shown.y() + 3);
    }
    // Builds the events by hand so that a press can carry any timestamp: taps lie exact
    // milliseconds apart without the test waiting. sendEvent() returns once the event is handled,
    // so the result can be checked on the next line, and it reaches the target whether or not that
    // has the focus. The release is stamped 30 after the press.
    void key(QWidget* target, int k, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, ulong timestamp = 0) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        press.setTimestamp(timestamp);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
        release.setTimestamp(timestamp + 30);
        QApplication::sendEvent(target, &release);
    }
    void type(QWidget* target, char ch) { QTest::keyClick(target, ch); }
    // The p key steps the mode on, so this is called once per test, from the page the window opens
    // on.
    void toMelodyPage() {
        list()->setFocus();
        type(list(), 'p');
        QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 1);
    }
    // The row must already be in view, since nothing is scrolled before the click.
    void selectRow(int row) {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(list()->currentIndex().row(), row);
    }
    // Returns null when neither menu is open.
    QMenu* shownMenu() {
        for (const char* name : {"PopMelody", "PopTransPort"}) {
            if (find<QMenu>(name)->isVisible()) {
                return find<QMenu>(name);
            }
        }
        return nullptr;
    }

  private slots:
    void init() { QVERIFY(openWindowOnTheList()); }
    void cleanup() {
        // A test that stops at a failed check can leave its menu open; it is closed before the
        // window goes.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QVERIFY2(dialogs.allAnswered(), "a scripted answer was not asked for");
        window.reset();
    }

    // The worked example tapped in Melody mode, then "解析" from the list's menu, reached with
    // Shift+F10 and Return.
    void analysisFromTheKeyboardMenu() {
        toMelodyPage();
        // Five taps make four intervals: 480, 250, 745 and 260 ms.
        for (ulong t : {10000ul, 10480ul, 10730ul, 11475ul, 11735ul}) {
            key(list(), Qt::Key_Control, {}, Qt::NoModifier, t);
        }
        QCOMPARE(list()->model()->rowCount(), 5);
        key(list(), Qt::Key_F10, {}, Qt::ShiftModifier);
        QMenu* menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("PopMelody"));
        // One Down reaches the first item, "解析"; Return runs it and closes the menu.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(!menu->isVisible());
        QStringList lengths, pitches;
        // Row 0 has no interval before it, so the four lengths stand in rows 1 to 4.
        for (int r = 1; r < 5; ++r) {
            lengths << cell(r, Field::Length);
            pitches << cell(r, Field::Octave) + cell(r, Field::PitchName) +
                           cell(r, Field::NoteNumber);
        }
        // In units of the 250 ms shown in Emin the intervals are 1.92, 1, 2.98 and 1.04, which
        // become 2, 1, 3 and 1.
        QCOMPARE(lengths, QStringList({"2", "1", "3", "1"}));
        // Octave, name and note number joined: tapped notes all get C in octave 4, number 60.
        QCOMPARE(pitches, QStringList(4, QStringLiteral("4C60")));
        QCOMPARE(find<QLineEdit>("Emin")->text(), QStringLiteral("250"));
        // No tempo was tapped: the preview's sixteenth is the one the analysis measured.
        QCOMPARE(find<QLineEdit>("Ebunkainou")->text(), QStringLiteral("250"));
        QCOMPARE(QApplication::focusWidget(), list());
        // The lengths 2, 1, 3 and 1 fill steps 1 to 7. Neighbouring notes alternate in colour:
        // step 2 ends the first note, step 3 is the second, and step 8 lies past the end.
        QCOMPARE(gridPixel(2), QColor(166, 202, 240));
        QCOMPARE(gridPixel(3), QColor(192, 220, 192));
        QCOMPARE(gridPixel(8), QColor(Qt::white));

        // The menu key (delivered by the platform as a keyboard context menu) and a
        // re-analysis refused.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  list()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list(), &menuKey);
        menu = shownMenu();
        QVERIFY(menu);
        // The refusal is scripted before the item is triggered, because the question comes up
        // during the trigger.
        dialogs.answer({false});
        menu->actions().at(0)->trigger();
        QCOMPARE(dialogs.texts().back(),
                 std::string("再解析すると音符長が変更されます。いいですか？"));
    }

    // F8, F7, ← and → between taps: no box holds up the next tap, and the status bar says what
    // is missing, whole.
    void keysWhileTappingSayAnalyseFirst() {
        toMelodyPage();
        ulong t = 10000;
        key(list(), Qt::Key_Control, {}, Qt::NoModifier, t);
        // Each round taps 400 ms after the last tap, selects the newest row, which has no length
        // yet, and presses one of the keys. With the tap before the loop that makes five rows.
        for (int k : {Qt::Key_F8, Qt::Key_F7, Qt::Key_Left, Qt::Key_Right}) {
            key(list(), Qt::Key_Control, {}, Qt::NoModifier, t += 400);
            selectRow(list()->model()->rowCount() - 1);
            key(list(), k);
        }
        QCOMPARE(list()->model()->rowCount(), 5);
        // The hint must come through the status bar alone: a dialog would stop the tapping.
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(status(2), QStringLiteral("先に解析してください"));
        auto* panel = find<QLabel>("StatusPanel2");
        const int textWidth = panel->fontMetrics().horizontalAdvance(panel->text());
        // Retried while events are processed, since a layout gives the label its new width only
        // later.
        QTRY_VERIFY2(textWidth <= panel->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 px in %2").arg(textWidth).arg(panel->width())));
    }

    // The tempo tapped on the Tempo page, a melody tapped with one double tap (shown in red
    // until the analysis), then "テンポで解析", the item after "解析" in the list's menu.
    void analysisByTheTappedTempo() {
        ulong t = 10000;
        // On the Tempo page the same key taps the beat. Five taps 600 ms apart give a quarter note
        // of 600 ms and leave t at 13000.
        for (int beat = 0; beat < 5; ++beat, t += 600) {
            key(list(), Qt::Key_Control, {}, Qt::NoModifier, t);
        }
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("600"));
        toMelodyPage();
        // The first interval is 0, so the melody starts at 13000; the further taps fall at 13310,
        // 13350, 13910 and 15100. The one 40 ms after its neighbour is the double tap.
        for (ulong interval : {0ul, 310ul, 40ul, 560ul, 1190ul}) {
            t += interval;
            key(list(), Qt::Key_Control, {}, Qt::NoModifier, t);
        }
        auto intervalColour = [this](int row) {
            return list()->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(intervalColour(1), QColor(Qt::black));
        QCOMPARE(intervalColour(2), QColor(Qt::red));
        // Only the interval cell of the double tap turns red, not its whole row.
        QCOMPARE(list()->model()->index(2, 0).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::black));

        auto* menu = find<QMenu>("PopMelody");
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("テンポで解析"));
        QCOMPARE(menu->actions().at(1)->objectName(), QStringLiteral("AnalyseByTempo"));
        menu->actions().at(1)->trigger();
        QStringList lengths;
        for (int r = 1; r < 5; ++r) {
            lengths << cell(r, Field::Length);
        }
        // The tapped quarter of 600 ms makes a step of 150 ms. 310, 40, 560 and 1190 ms are 2.07,
        // 0.27, 3.73 and 7.93 steps, hence 2, 0, 4 and 8: the double tap keeps its row with length
        // 0.
        QCOMPARE(lengths, QStringList({"2", "0", "4", "8"}));
        QCOMPARE(find<QLineEdit>("Ebunkainou")->text(), QStringLiteral("150"));
        QCOMPARE(intervalColour(2), QColor(Qt::black));
    }

    void f9RedrawAndTimeSignature() {
        toMelodyPage();
        ws().work.settings.quarterNoteMs = "500";
        // Types one note, so that there is a note row to select further down.
        type(list(), 'w');
        key(list(), Qt::Key_F9);  // in Melody mode it needs a note row selected
        QCOMPARE(QApplication::focusWidget(), list());
        selectRow(1);
        key(list(), Qt::Key_F9);
        QCOMPARE(QApplication::focusWidget(), grid());
        // The bold font that marks the focused bar roll is looked at after idle(), both when it
        // comes and when it goes.
        window->idle();
        QVERIFY(grid()->font().bold());
        key(grid(), Qt::Key_F9);
        QCOMPARE(QApplication::focusWidget(), list());
        window->idle();
        QVERIFY(!grid()->font().bold());
        find<QLineEdit>("Edit5")->setFocus();
        // From an edit box F9 leads to the list, not to the bar roll.
        key(find<QLineEdit>("Edit5"), Qt::Key_F9);
        QCOMPARE(QApplication::focusWidget(), list());

        // Choosing a minimum note only moves the focus to the list.
        auto* box = find<QComboBox>("ComboBox1");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 1);
        emit box->activated(1);
        QCOMPARE(QApplication::focusWidget(), list());
        // noteValueItem() turns the stored minimum note back into its place in the box, which
        // shows that the choice reached the phrase.
        QCOMPARE(noteValueItem(window->form().workspace().phrase.minimumNote), 1);

        // "再描画" redraws with the lead-in rest and focuses the bar roll.
        find<QCheckBox>("onpu8")->click();
        // Ticking the box alone leaves the picture as it was, with the note still in step 1. After
        // the button step 1 is blank and the note is found in step 3.
        QCOMPARE(gridPixel(1), QColor(166, 202, 240));
        find<QPushButton>("Button7")->click();
        QCOMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(gridPixel(1), QColor(Qt::white));
        QCOMPARE(gridPixel(3), QColor(166, 202, 240));

        // 3/4 moves the bar lines at once.
        find<QRadioButton>("RadioGroup2_0")->click();
        // Scrolled before the grab, and both rectangles are taken afterwards, so that they fit the
        // image.
        grid()->scrollTo(grid()->model()->index(1, 13));
        const QImage image = grid()->viewport()->grab().toImage();
        const QRect r13 = grid()->visualRect(grid()->model()->index(1, 13));
        const QRect r17 = grid()->visualRect(grid()->model()->index(1, 17));
        // A 3/4 bar has 12 steps, so 13 starts the second bar; 17, a bar line in 4/4, is now only
        // a beat.
        QCOMPARE(image.pixelColor(r13.x(), r13.y() + 3), QColor(Qt::red));
        QCOMPARE(image.pixelColor(r17.x(), r17.y() + 3), QColor(Qt::black));
    }

    void listKeysAndAccidentals() {
        toMelodyPage();
        ws().work.settings.quarterNoteMs = "500";
        type(list(), 'w');
        type(list(), 'e');
        selectRow(2);
        // F8 raises the selected note by a semitone, from 60 to 61.
        key(list(), Qt::Key_F8);
        QCOMPARE(cell(2, Field::PitchName), QStringLiteral("C#"));
        // The choice of accidentals respells a note already entered: C# becomes Db while its
        // number stays 61.
        find<QRadioButton>("RadioGroup3_0")->click();
        QCOMPARE(cell(2, Field::PitchName), QStringLiteral("Db"));
        QCOMPARE(cell(2, Field::NoteNumber), QStringLiteral("61"));
        list()->setFocus();
        key(list(), Qt::Key_F7);
        QCOMPARE(cell(2, Field::NoteNumber), QStringLiteral("60"));
        key(list(), Qt::Key_Right);
        QCOMPARE(cell(2, Field::Length), QStringLiteral("3"));
        // From 3, three presses of Left would reach 0; the length stops at 1.
        key(list(), Qt::Key_Left);
        key(list(), Qt::Key_Left);
        key(list(), Qt::Key_Left);
        QCOMPARE(cell(2, Field::Length), QStringLiteral("1"));
        selectRow(1);
        key(list(), Qt::Key_F5);
        QCOMPARE(dialogs.texts().back(), std::string("copyできません"));

        // k marks the row: its text turns red.
        type(list(), 'k');
        QCOMPARE(list()->model()->index(1, 3).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));
        // The neighbouring row stays black, so the mark belongs to one row.
        QCOMPARE(list()->model()->index(2, 3).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::black));
    }

    void barRollKeys() {
        toMelodyPage();
        ws().work.settings.quarterNoteMs = "500";
        type(list(), 'w');
        type(list(), 'w');
        find<QCheckBox>("onpu16")->click();
        grid()->setFocus();
        // Puts the cursor on step 1, which lies in the lead-in rest and not in a note.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(grid()->model()->index(1, 1)).center());
        type(grid(), 'x');
        // On the rest the x key is refused: the status bar says so and the first note keeps its
        // length of 4.
        QCOMPARE(status(2), QStringLiteral("No Edit"));
        QCOMPARE(cell(1, Field::Length), QStringLiteral("4"));
        key(grid(), Qt::Key_Right);
        key(grid(), Qt::Key_Right);  // column 3: the first note after the rest
        type(grid(), 'x');
        // An edit that succeeds also clears the earlier "No Edit".
        QCOMPARE(status(2), QString());
        QCOMPARE(cell(1, Field::Length), QStringLiteral("5"));
        type(grid(), 'i');
        // Row 0 and the two typed notes made three rows; i adds one.
        QCOMPARE(list()->model()->rowCount(), 4);
        type(grid(), 'd');
        type(grid(), 'z');
        // After i, d and z the first note is back at 4, its length before x made it 5.
        QCOMPARE(cell(1, Field::Length), QStringLiteral("4"));
        type(grid(), 'a');
        QCOMPARE(cell(3, Field::Length), QStringLiteral("1"));
        type(grid(), 'l');
        // The l key selects in the list the note under the bar roll's cursor, but the focus stays
        // in the bar roll.
        QCOMPARE(list()->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(gridPixel(2), QColor(166, 202, 240));
    }

    void noteEntryBlockCopyAndTransposition() {
        toMelodyPage();
        ws().work.settings.quarterNoteMs = "500";
        for (char ch : {'w', 'Q', 'e', 'r'}) {
            type(list(), ch);
        }
        // Four typed notes and row 0. The second, typed with a capital Q, has length 12.
        QCOMPARE(list()->model()->rowCount(), 5);
        QCOMPARE(cell(2, Field::Length), QStringLiteral("12"));
        // A quarter of the 500 ms set above.
        QCOMPARE(find<QLineEdit>("Ebunkainou")->text(), QStringLiteral("125"));
        selectRow(2);
        // Two semitones up, from 60 to 62, so that the copied note differs from the others in
        // pitch as well as in length.
        key(list(), Qt::Key_F8);
        key(list(), Qt::Key_F8);
        // Marks the selected row as the source of the copy; the status bar names it until t has
        // pasted.
        type(list(), 'f');
        QCOMPARE(status(2), QStringLiteral("COPY元2"));
        selectRow(4);
        type(list(), 't');
        QCOMPARE(status(2), QString());
        // The paste overwrites row 4 with both length and pitch of row 2; no row is added.
        QCOMPARE(cell(4, Field::Length), QStringLiteral("12"));
        QCOMPARE(cell(4, Field::NoteNumber), QStringLiteral("62"));

        // i opens the transposition menu over the list; S chooses "半音上げる".
        window->move(20, 0);
        type(list(), 'i');
        QMenu* menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("PopTransPort"));
        const QPoint listOffset = list()->mapTo(window.get(), QPoint(0, 0));
        // The menu opens at a fixed offset from the list: the corner of the window's frame, plus
        // the list's place in the window, plus 16 and 64 pixels. QMenu shifts a popup that does
        // not fit on the screen, so the window has to stand where it fits.
        QCOMPARE(menu->pos(), window->frameGeometry().topLeft() + listOffset + QPoint(16, 64));
        QTest::keyClick(menu, Qt::Key_S);
        QVERIFY(!menu->isVisible());
        QStringList notes;
        for (int r = 1; r < 5; ++r) {
            notes << cell(r, Field::NoteNumber);
        }
        // Every note rises by one, from 60, 62, 60 and 62, though only row 4 was selected.
        QCOMPARE(notes, QStringList({"61", "63", "61", "63"}));
        type(list(), 'i');
        // F chooses the opposite item: the numbers fall back by one, and row 2 is spelled D again.
        QTest::keyClick(shownMenu(), Qt::Key_F);
        QCOMPARE(cell(1, Field::NoteNumber), QStringLiteral("60"));
        QCOMPARE(cell(2, Field::PitchName), QStringLiteral("D"));
    }
};

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
