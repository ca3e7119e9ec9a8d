// The main window on the offscreen platform: its controls, and the form's behaviour as a user
// reaches it through tabs, keys and the close button.
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "model/HelpTexts.h"

using kavrel::Focus;
using kavrel::MainWindow;

// Drives a real window with synthetic keys, clicks and scripted dialog answers, then reads the
// outcome from the widgets and from the workspace behind them. Ctrl presses with chosen timestamps
// act as taps, so tempo and intervals come out the same on a slow machine as on a fast one. Each
// slot gets its own window from init(), and cleanup() destroys it. Answers to a question have to
// be queued before the action that asks it. Display that follows the idle pass is read after a
// call of idle(), as the slots mostly run no event loop.
class MainWindowTest : public QObject, kavrel::testing::WindowFixture {
    Q_OBJECT

  private:
    // qPrintable points into a temporary that dies at the end of the full expression, so the
    // lookup has to happen inside the same one.
    QString status(int panel) {
        return find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(panel)))->text();
    }
    int page() { return find<QTabWidget>("PageControl1")->currentIndex(); }

    // A key as the X server sends it: with its own timestamp in ms.
    void pressKey(QWidget* target, int key, const QString& text, ulong timestamp,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event's own timestamp is set by hand: presses at 1000 and 1500 are 500 ms apart
        // however long the test takes between them.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        press.setTimestamp(timestamp);
        // sendEvent delivers before it returns, so a caller can check the result on its next line.
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        release.setTimestamp(timestamp + 30);
        QApplication::sendEvent(target, &release);
    }
    // Sends half a key stroke, for sequences in which the presses and releases of two keys
    // overlap; pressKey always pairs them.
    void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                 ulong timestamp, const QString& text = {}) {
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(timestamp);
        QApplication::sendEvent(target, &event);
    }
    // Ctrl held down while `key` is pressed and released.
    void chord(QWidget* target, int key, ulong timestamp) {
        // With a timestamp of 2600 the four events fall at 2600, 2680, 2720 and 2750. Ctrl goes
        // down first and up last, so the other key lies wholly inside its hold.
        sendKey(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, timestamp);
        sendKey(target, QEvent::KeyPress, key, Qt::ControlModifier, timestamp + 80);
        sendKey(target, QEvent::KeyRelease, key, Qt::ControlModifier, timestamp + 120);
        sendKey(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, timestamp + 150);
    }
    // Focus is set before the key, because the same letter is a command in the list and plain text
    // in an edit box.
    void typeInto(QWidget* target, char ch) {
        target->setFocus();
        QTest::keyClick(target, ch);
    }
    // Clicks the middle of the tab itself, the user's own route to a page; other slots set the
    // page index directly when only the page matters.
    void clickTab(int index) {
        QTabBar* bar = find<QTabWidget>("PageControl1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

  private slots:
    // QtTest runs this before every slot and every data row, and skips the slot if it fails.
    void init() { QVERIFY(openWindowOnTheList()); }
    void cleanup() {
        // An answer left over means that an expected question never came, which the slot's own
        // comparisons could miss.
        QVERIFY2(dialogs.allAnswered(), "a scripted answer was not asked for");
        window.reset();
    }

    void layoutHasEveryControlWithItsCaption() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Kavrel"));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->width(), 872);
        const std::pair<const char*, const char*> buttons[] = {{"Button19", "ファイル保存"},
                                                               {"Button2", "バージョン"},
                                                               {"Button13", "midi test"},
                                                               {"Button18", "フレーズ呼び出し"},
                                                               {"PhraseUp", "↑"},
                                                               {"PhraseDown", "↓"},
                                                               {"Button4", "最後を削除"},
                                                               {"Button7", "再描画"},
                                                               {"Button1", "フレーズ保存"},
                                                               {"Button12", "ハンドル取得"},
                                                               {"Button11", "SendKey"}};
        for (const auto& [name, text] : buttons) {
            QCOMPARE(find<QPushButton>(name)->text(), QString::fromUtf8(text));
        }
        // isHidden() asks about the button's own state. A check that it is not visible would also
        // pass for a button that merely stands on a tab not shown.
        QVERIFY(find<QPushButton>("Button3")->isHidden());
        for (const char* edit :
             {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Emin", "Ebunkainou"}) {
            QVERIFY(find<QLineEdit>(edit)->text().isEmpty());
        }
        QCOMPARE(find<QLineEdit>("EdtStart")->text(), QStringLiteral("1"));
        QCOMPARE(find<QLineEdit>("Edtkeytiming")->text(), QStringLiteral("100"));
        QCOMPARE(find<QLabel>("LTempo")->text(), QStringLiteral("0"));
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("0"));
        QVERIFY(!find<QComboBox>("ComboBox2")->isEnabled());
        QCOMPARE(find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("１６分音符"));

        auto* tabs = find<QTabWidget>("PageControl1");
        // The three captions are compared as one joined string, which fixes their order too: page
        // 0 is Tempo, 1 is Melody and 2 is sendMIDI, the numbers used throughout these slots.
        QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2),
                 QStringLiteral("TempoMelodysendMIDI"));
        QVERIFY(find<QRadioButton>("RadioGroup1_0")->isChecked());
        QVERIFY(find<QRadioButton>("RadioGroup2_1")->isChecked());
        QVERIFY(find<QRadioButton>("RadioGroup3_1")->isChecked());

        auto* list = find<QTableView>("ListView1");
        const int widths[] = {100, 50, 60, 60, 50, 50, 50};
        const char* captions[] = {"タイミング", "間隔", "補正値", "音符長", "O", "音階", "note"};
        // Both arrays follow the model's column order, so index c picks the width and the caption
        // of the same column.
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(list->columnWidth(c), widths[c]);
            QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromUtf8(captions[c]));
        }
        QCOMPARE(find<QWidget>("Panel3")->width(), 409);
        QCOMPARE(find<QLabel>("Label16")->text(), QString::fromUtf8(kavrel::kGeneralKeysHelp));
        QCOMPARE(find<QLabel>("Label10")->text(), QString::fromUtf8(kavrel::kListKeysHelp));
        QCOMPARE(find<QLabel>("Label9")->text(), QString::fromUtf8(kavrel::kBarRollKeysHelp));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(i)))->width(),
                     100);
        }

        auto* grid = find<QTableView>("StringGrid1");
        // One wide label column and 160 narrow ones: 64 + 160 * 10 = 1664 pixels of columns.
        QCOMPARE(grid->model()->columnCount(), 161);
        QCOMPARE(grid->columnWidth(0), 64);
        QCOMPARE(grid->columnWidth(1), 10);
        QCOMPARE(grid->columnWidth(160), 10);
        QCOMPARE(grid->rowHeight(0), 24);
        QCOMPARE(grid->rowHeight(1), 24);
        auto header = [&](int c) { return grid->model()->index(0, c).data().toString(); };
        QCOMPARE(header(0), QStringLiteral("4"));
        // A number in the header is split over two columns, one digit in each, as a column is only
        // 10 pixels wide. Number 1 starts at column 1 and number 40 at column 157, which is a step
        // of four columns: 1 + 39 * 4 = 157.
        QCOMPARE(header(1) + header(2), QStringLiteral("01"));
        QCOMPARE(header(157) + header(158), QStringLiteral("40"));
    }

    // Orca reads a control's caption from its "labelled by" relation (a combo box's name is
    // its current item on Linux), so every edit and combo box must carry one.
    void editBoxesAreNamedForScreenReaders() {
        const std::pair<const char*, const char*> named[] = {
            {"Edit3", "タイトル"},   {"Edit5", "ファイルパス"},
            {"Edit4", "フレーズ名"}, {"ComboBox1", "最小音符(M)"},
            {"Emin", "min="},        {"Edtkeytiming", "キー送信タイミング(ms)"}};
        for (const auto& [control, name] : named) {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(find<QWidget>(control));
            QVERIFY(iface);
            QStringList labels;
            // Asking for the Label relation gives the objects that label this control. Their names
            // are collected and searched, so a further label beside the expected one does no harm.
            for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
                labels << other->text(QAccessible::Name);
            }
            QVERIFY2(labels.contains(QString::fromUtf8(name)), control);
        }
        QAccessibleInterface* tempo = QAccessible::queryAccessibleInterface(find<QLabel>("LTempo"));
        QVERIFY(tempo->text(QAccessible::Name).contains(QStringLiteral("テンポ")));
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(find<QTableView>("ListView1"));
        // tableInterface() is null for anything that is not exposed as a table, so it is checked
        // before the column count is asked of it.
        QVERIFY(cell && cell->tableInterface());
        QCOMPARE(cell->tableInterface()->columnCount(), 7);
    }

    void ctrlTapsUseTheEventTimestampWhateverHasTheFocus() {
        auto* title = find<QLineEdit>("Edit3");
        title->setFocus();
        // The gaps are 500, 510 and 480 ms. Their mean is 1490 / 3 = 496.67, which the window
        // shows without its fraction as 496.
        const ulong stamps[] = {100000, 100500, 101010, 101490};
        for (ulong t : stamps) {
            pressKey(title, Qt::Key_Control, {}, t);
        }
        // 496 ms is written to a MIDI file as 120.97 beats per minute, and shown so.
        QCOMPARE(find<QLabel>("LTempo")->text(), QStringLiteral("121"));
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("496"));
        QCOMPARE(status(0), QStringLiteral("Step 4"));
        auto* list = find<QTableView>("ListView1");
        // The first tap makes a row as well, so four taps give four rows although there are only
        // three gaps.
        QCOMPARE(list->model()->rowCount(), 4);
        // Row 2 is the third tap and column 1 holds its gap to the tap before: 101010 - 100500 =
        // 510.
        QCOMPARE(list->model()->index(2, 1).data().toString(), QStringLiteral("510"));
        QVERIFY(title->text().isEmpty());
    }

    void pageChangeRulesAskOnTheWayBackToTempo() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        pressKey(list, Qt::Key_Control, {}, 1500);
        clickTab(1);
        QCOMPARE(page(), 1);
        // Leaving Tempo drops the two captured rows, and the next check shows that it does so
        // without a question.
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(dialogs.shown.empty());
        QVERIFY(find<QRadioButton>("RadioGroup1_1")->isChecked());

        pressKey(list, Qt::Key_Control, {}, 2000);
        pressKey(list, Qt::Key_Control, {}, 2400);
        // Queued before the click, since the question is asked and answered while the click is
        // being handled.
        dialogs.answer({false});
        clickTab(0);
        QCOMPARE(dialogs.texts().back(),
                 std::string("Tempo切り替えの際、リストをクリアします\nいいですか？"));
        // A refusal must undo the click entirely: the Melody page stays in front and both rows are
        // kept.
        QCOMPARE(page(), 1);
        QCOMPARE(list->model()->rowCount(), 2);

        dialogs.answer({true});
        clickTab(0);
        QCOMPARE(page(), 0);
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(find<QRadioButton>("RadioGroup1_0")->isChecked());
        // Focus ends on the list, so single-letter commands work straight after the change.
        QCOMPARE(QApplication::focusWidget(), list);
    }

    void radioGroupShowsThePageWithoutClearing() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        // The radio button reaches the same page as the tab does, but the captured row survives,
        // where a click on the tab would empty the list.
        find<QRadioButton>("RadioGroup1_1")->click();
        QCOMPARE(page(), 1);
        QCOMPARE(list->model()->rowCount(), 1);
    }

    void pCyclesThePagesFromTheList() {
        auto* list = find<QTableView>("ListView1");
        // The third press wraps from the last page back to Tempo. The list has no rows at that
        // point, and no question is asked.
        for (int expected : {1, 2, 0}) {
            typeInto(list, 'p');
            QCOMPARE(page(), expected);
            QCOMPARE(QApplication::focusWidget(), list);
        }
        QVERIFY(dialogs.shown.empty());
    }

    // Characters typed into an edit box are the box's, never commands: a file path holds
    // m, p, n and c, and "n" would ask to throw the work away.
    void typingIntoAnyTextBoxTypes() {
        // The number is the page the box stands on. That page has to be in front first, as a box
        // on a hidden page cannot take the keyboard focus.
        const std::pair<const char*, int> boxes[] = {
            {"Edit3", 0}, {"Edit5", 0}, {"Edit4", 1},    {"Emin", 1},         {"Ebunkainou", 1},
            {"Edit1", 2}, {"Edit2", 2}, {"EdtStart", 2}, {"Edtkeytiming", 2},
        };
        const QString path = QStringLiteral("/home/cmpn/qQwWeErR[]ftikl zxda");
        auto* list = find<QTableView>("ListView1");
        for (const auto& [name, onPage] : boxes) {
            find<QTabWidget>("PageControl1")->setCurrentIndex(onPage);
            QCOMPARE(page(), onPage);
            // Two rows are put in again on each pass, after the page change, since a page change
            // can empty the list. A letter wrongly taken as a command to delete or clear would
            // then show as a different row count.
            ws().melody.replaceAll(
                {kavrel::MelodyRow::startRow(), kavrel::MelodyRow::enteredNote(4)});
            auto* box = find<QLineEdit>(name);
            // Some boxes start with text, such as 1 in EdtStart and 100 in Edtkeytiming, which
            // would otherwise be mixed into the typed path.
            box->clear();
            box->setFocus();
            QTest::keyClicks(box, path);
            QVERIFY2(box->text() == path, name);
            QCOMPARE(page(), onPage);
            QCOMPARE(list->model()->rowCount(), 2);
            // Index 0 is the sixteenth note the window starts with; a letter m that escaped from a
            // box on the Melody page would move it on.
            QCOMPARE(find<QComboBox>("ComboBox1")->currentIndex(), 0);
            QVERIFY2(dialogs.shown.empty(), name);
        }
    }

    // A Ctrl shortcut is no tap: tempo, rows, step count and flags stay as they were, and the
    // shortcut does what the control does with it. A plain Ctrl afterwards counts at its press.
    void ctrlChordsAreNoTaps_data() {
        QTest::addColumn<int>("onPage");
        QTest::addColumn<bool>("analysed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        // The cast to int is needed because QtTest checks that each value has exactly the type its
        // column was declared with, and a Qt::Key is an enum.
        QTest::newRow("Ctrl+A in the title box, Tempo") << 0 << false << "Edit3" << int(Qt::Key_A);
        QTest::newRow("Ctrl+C during a capture") << 1 << false << "ListView1" << int(Qt::Key_C);
        QTest::newRow("Ctrl+Home on an analysed melody")
            << 1 << true << "ListView1" << int(Qt::Key_Home);
    }
    void ctrlChordsAreNoTaps() {
        QFETCH(int, onPage);
        QFETCH(bool, analysed);
        QFETCH(QString, target);
        QFETCH(int, key);
        auto* list = find<QTableView>("ListView1");
        find<QTabWidget>("PageControl1")->setCurrentIndex(onPage);
        // Three plain taps, 500 ms apart, leave three rows and a step count of 3, the state that
        // the chord must not touch. The last one, at 2000, is the start of the next interval.
        for (ulong t : {1000ul, 1500ul, 2000ul}) {
            pressKey(list, Qt::Key_Control, {}, t);
        }
        if (analysed) {
            ws().phrase.minimumNote = kavrel::NoteValue::Eighth;
            window->form().analyse();
        }
        auto* title = find<QLineEdit>("Edit3");
        title->setText(QStringLiteral("曲名"));
        // These are copies, not references, so they keep the state before the chord. They are
        // taken after the title is set, so whatever that edit changes is already in them and is
        // not blamed on the chord.
        const auto rows = ws().melody.rows();
        const auto form = ws().view;
        const auto work = ws().work.settings;
        const bool changed = ws().changed;
        auto* widget = find<QWidget>(qPrintable(target));
        widget->setFocus();
        chord(widget, key, 2600);
        QCOMPARE(ws().melody.rows(), rows);
        QCOMPARE(ws().work.settings.tempo, work.tempo);
        QCOMPARE(ws().work.settings.quarterNoteMs, work.quarterNoteMs);
        QCOMPARE(ws().view.status, form.status);
        // Had the Ctrl of the chord been counted as a tap, this would be 4.
        QCOMPARE(ws().stepCounter, 3u);
        QCOMPARE(ws().changed, changed);
        QVERIFY(dialogs.shown.empty());
        // Only the Ctrl+A row targets the title box; there the shortcut must still do its normal
        // work and select all the text.
        if (widget == title) {
            QCOMPARE(title->selectedText(), title->text());
        }
        if (!analysed) {
            // This tap has the same timestamp as the chord's Ctrl press. The interval must be 2600
            // - 2000 = 600, measured from the last real tap; if the chord had moved that starting
            // point to its own press, it would be 0.
            pressKey(widget, Qt::Key_Control, {}, 2600);
            QCOMPARE(ws().melody.size(), 4);
            QCOMPARE(ws().melody.field(3, kavrel::Field::Interval), std::string("600"));
        }
    }

    // A letter the list does not take must not jump to a row whose text begins with it.
    void lettersNeverMoveTheSelection() {
        auto* list = find<QTableView>("ListView1");
        typeInto(list, 'p');
        // The rows differ in their last two columns, so a search by first letter would have
        // somewhere to go: D in row 2 and G in row 3.
        ws().melody.replaceAll({kavrel::MelodyRow::startRow(),
                                kavrel::MelodyRow{{"0", "0", "0", "4", "4", "C", "60"}},
                                kavrel::MelodyRow{{"0", "0", "0", "4", "4", "D", "62"}},
                                kavrel::MelodyRow{{"0", "0", "0", "4", "4", "G", "67"}}});
        list->selectRow(1);
        // d and g begin a text in a later row, 4 begins texts in all three note rows, and x
        // matches nothing. The capital D covers the shifted letter. In each case row 1 must stay
        // current.
        for (char letter : {'d', 'g', 'x', '4', 'D'}) {
            QTest::keyClick(list, letter);
            QCOMPARE(list->currentIndex().row(), 1);
        }
    }

    // The values a screen reader reads: each label's name carries its caption and its value.
    // (Qt announces a name's change on the accessibility bus; the AT-SPI end-to-end test
    // listens for it.)
    void valueLabelsReadTheirValues() {
        auto* list = find<QTableView>("ListView1");
        for (ulong t : {1000ul, 1500ul, 2000ul}) {
            pressKey(list, Qt::Key_Control, {}, t);
        }
        // Looks the name up afresh at each call, so it gives what a screen reader would be told at
        // that moment.
        auto nameOf = [this](const char* control) {
            return QAccessible::queryAccessibleInterface(find<QLabel>(control))
                ->text(QAccessible::Name);
        };
        // Taps 500 ms apart give 60000 / 500 = 120 beats per minute; three of them give step 3.
        QCOMPARE(nameOf("LTempo"), QStringLiteral("テンポ ♩= 120"));
        QCOMPARE(nameOf("Lmslength"), QStringLiteral("4分音符長(ms) 500"));
        QCOMPARE(nameOf("StatusPanel0"), QStringLiteral("ステップ Step 3"));
    }

    // A screen reader's "Toggle" selects a radio button without a click: the window follows
    // it as it follows the mouse.
    void radioGroupsFollowAnAccessibleToggle() {
        QAbstractButton* melody = find<QRadioButton>("RadioGroup1_1");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(melody);
        QVERIFY(iface && iface->actionInterface());
        // Goes through the accessibility action and not click(), so a window that listened only
        // for clicks would fail here.
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // Run by hand, because no event loop turns between the toggle and the checks.
        window->idle();
        QCOMPARE(page(), 1);
        QVERIFY(melody->isChecked());
        // The tab, the radio button and the stored mode are three records of the same choice and
        // must agree.
        QCOMPARE(ws().view.mode, 1);
        auto* flats = find<QRadioButton>("RadioGroup3_0");
        QAccessible::queryAccessibleInterface(flats)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        window->idle();
        QVERIFY(flats->isChecked());
        // The button's number is the value stored: RadioGroup3_0 gives 0. The window starts with
        // RadioGroup3_1 checked, so this is a real change.
        QCOMPARE(ws().phrase.accidentals, 0);
    }

    void nAndCAskAndReset() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        pressKey(list, Qt::Key_Control, {}, 1500);
        find<QLineEdit>("Edit3")->setText(QStringLiteral("曲"));
        // Both commands ask first, so each of them needs one queued answer.
        dialogs.answer({true});
        typeInto(list, 'c');
        QCOMPARE(list->model()->rowCount(), 0);
        // On the Tempo page the count starts again, the tempo it showed with it.
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("0"));
        QCOMPARE(status(0), QStringLiteral("Step 0"));
        // The new count must not reach back to the old taps. With 1500 still remembered, the gaps
        // would be 500, 1500 and 500 and their mean 833; starting afresh gives 500.
        pressKey(list, Qt::Key_Control, {}, 3000);
        pressKey(list, Qt::Key_Control, {}, 3500);
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("500"));
        dialogs.answer({true});
        typeInto(list, 'n');
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("0"));
        // Here n goes further than emptying the capture: the title is gone too.
        QVERIFY(find<QLineEdit>("Edit3")->text().isEmpty());
        QCOMPARE(status(0), QStringLiteral("Step 0"));
    }

    void mCyclesTheMinimumNoteOnTheMelodyPage() {
        auto* list = find<QTableView>("ListView1");
        typeInto(list, 'm');
        // On the Tempo page m only brings up a message, so no answer is queued for it.
        QCOMPARE(dialogs.texts().back(), std::string("Melodyモードにしてください"));
        typeInto(list, 'p');
        // After p has moved to the Melody page the same key takes one step, from the sixteenth
        // note to the eighth.
        typeInto(list, 'm');
        QCOMPARE(find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("８分音符"));
    }

    void idleRefreshShowsFocusHelpAndChanged() {
        auto* list = find<QTableView>("ListView1");
        auto* grid = find<QTableView>("StringGrid1");
        typeInto(list, 'p');  // Melody page
        // The status panels, the help labels and the colours are read after an idle pass, so each
        // change of focus below is followed by a call of its own.
        window->idle();
        QCOMPARE(status(1), QStringLiteral("LV ON GD OFF"));
        QVERIFY(find<QLabel>("Label10")->isVisible());
        QVERIFY(!find<QLabel>("Label9")->isVisible());
        // This background marks the list while it has the focus; once the grid takes over, the
        // list must lose it again.
        QCOMPARE(list->palette().color(QPalette::Base), QColor(221, 255, 247));

        grid->setFocus();
        window->idle();
        QCOMPARE(status(1), QStringLiteral("LV OFF GD ON"));
        QVERIFY(find<QLabel>("Label9")->isVisible());
        QVERIFY(grid->font().bold());
        QVERIFY(list->palette().color(QPalette::Base) != QColor(221, 255, 247));

        pressKey(grid, Qt::Key_Control, {}, 5000);  // a melody tap marks the melody changed
        window->idle();
        QCOMPARE(status(3), QStringLiteral("変更"));

        // The page command works from the grid as well as from the list.
        typeInto(grid, 'p');  // sendMIDI page: help hidden, panel 1 kept
        // The grid gets the focus back, so that the help is seen to be hidden because of the page
        // and not because the focus went elsewhere.
        grid->setFocus();
        window->idle();
        QVERIFY(!find<QLabel>("Label9")->isVisible());
        QVERIFY(!find<QLabel>("Label10")->isVisible());
    }

    void closeAsksWithUnsavedWorkAndWritesSettings() {
        ws().changed = true;
        // A refusal makes close() return false and leaves the window on screen, still usable for
        // the second attempt.
        dialogs.answer({false});
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        dialogs.answer({true});
        QVERIFY(window->close());
        // Asks only that the position was stored on closing, not what its value is.
        QVERIFY(settings.keys.count({"position", "Top"}) == 1);
    }

    void heightNeverGoesBelowTheMinimum() {
        window->resize(872, 500);
        // The frame height includes the title bar and borders, which height() leaves out. The
        // check is repeated while events run, since the window may be put right only after the
        // resize has been handled.
        QTRY_VERIFY(window->frameGeometry().height() >= MainWindow::kMinimumFrameHeight);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
