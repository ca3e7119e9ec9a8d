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

#include "FindControl.h"
#include "MemorySettings.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "model/HelpTexts.h"

using kavrel::Focus;
using kavrel::MainWindow;
using kavrel::testing::MemorySettings;
using kavrel::testing::ScriptedDialogs;

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    ScriptedDialogs dialogs;
    MemorySettings settings;
    std::unique_ptr<MainWindow> window;

    template <typename T>
    T* find(const char* name) {
        return kavrel::testing::findControl<T>(window.get(), name);
    }
    QString status(int panel) {
        return find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(panel)))->text();
    }
    int page() { return find<QTabWidget>("PageControl1")->currentIndex(); }
    kavrel::Workspace& ws() { return window->form().workspace(); }

    // A key as the X server sends it: with its own timestamp in ms.
    void pressKey(QWidget* target, int key, const QString& text, ulong timestamp,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        press.setTimestamp(timestamp);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        release.setTimestamp(timestamp + 30);
        QApplication::sendEvent(target, &release);
    }
    void typeInto(QWidget* target, char ch) {
        target->setFocus();
        QTest::keyClick(target, ch);
    }
    void clickTab(int index) {
        QTabBar* bar = find<QTabWidget>("PageControl1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

  private slots:
    void init() {
        dialogs = ScriptedDialogs{};
        settings = MemorySettings{};
        window = std::make_unique<MainWindow>(dialogs, settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        find<QTableView>("ListView1")->setFocus();
    }
    void cleanup() {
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
        QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2),
                 QStringLiteral("TempoMelodysendMIDI"));
        QVERIFY(find<QRadioButton>("RadioGroup1_0")->isChecked());
        QVERIFY(find<QRadioButton>("RadioGroup2_1")->isChecked());
        QVERIFY(find<QRadioButton>("RadioGroup3_1")->isChecked());

        auto* list = find<QTableView>("ListView1");
        const int widths[] = {100, 50, 60, 60, 50, 50, 50};
        const char* captions[] = {"タイミング", "間隔", "補正値", "音符長", "O", "音階", "note"};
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
        QCOMPARE(grid->model()->columnCount(), 161);
        QCOMPARE(grid->columnWidth(0), 64);
        QCOMPARE(grid->columnWidth(1), 10);
        QCOMPARE(grid->columnWidth(160), 10);
        QCOMPARE(grid->rowHeight(0), 24);
        QCOMPARE(grid->rowHeight(1), 24);
        auto header = [&](int c) { return grid->model()->index(0, c).data().toString(); };
        QCOMPARE(header(0), QStringLiteral("4"));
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
            for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
                labels << other->text(QAccessible::Name);
            }
            QVERIFY2(labels.contains(QString::fromUtf8(name)), control);
        }
        QAccessibleInterface* tempo = QAccessible::queryAccessibleInterface(find<QLabel>("LTempo"));
        QVERIFY(tempo->text(QAccessible::Name).contains(QStringLiteral("テンポ")));
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(find<QTableView>("ListView1"));
        QVERIFY(cell && cell->tableInterface());
        QCOMPARE(cell->tableInterface()->columnCount(), 7);
    }

    void ctrlTapsUseTheEventTimestampWhateverHasTheFocus() {
        auto* title = find<QLineEdit>("Edit3");
        title->setFocus();
        const ulong stamps[] = {100000, 100500, 101010, 101490};
        for (ulong t : stamps) {
            pressKey(title, Qt::Key_Control, {}, t);
        }
        QCOMPARE(find<QLabel>("LTempo")->text(), QStringLiteral("120"));
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("496"));
        QCOMPARE(status(0), QStringLiteral("Step 4"));
        auto* list = find<QTableView>("ListView1");
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(2, 1).data().toString(), QStringLiteral("510"));
        QVERIFY(title->text().isEmpty());
    }

    void pageChangeRulesAskOnTheWayBackToTempo() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        pressKey(list, Qt::Key_Control, {}, 1500);
        clickTab(1);
        QCOMPARE(page(), 1);
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(dialogs.shown.empty());
        QVERIFY(find<QRadioButton>("RadioGroup1_1")->isChecked());

        pressKey(list, Qt::Key_Control, {}, 2000);
        pressKey(list, Qt::Key_Control, {}, 2400);
        dialogs.answer({false});
        clickTab(0);
        QCOMPARE(dialogs.texts().back(),
                 std::string("Tempo切り替えの際、リストをクリアします\nいいですか？"));
        QCOMPARE(page(), 1);
        QCOMPARE(list->model()->rowCount(), 2);

        dialogs.answer({true});
        clickTab(0);
        QCOMPARE(page(), 0);
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(find<QRadioButton>("RadioGroup1_0")->isChecked());
        QCOMPARE(QApplication::focusWidget(), list);
    }

    void radioGroupShowsThePageWithoutClearing() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        find<QRadioButton>("RadioGroup1_1")->click();
        QCOMPARE(page(), 1);
        QCOMPARE(list->model()->rowCount(), 1);
    }

    void pCyclesThePagesFromAnyControlButTitleAndPhraseName() {
        auto* list = find<QTableView>("ListView1");
        typeInto(list, 'p');
        QCOMPARE(page(), 1);
        typeInto(find<QLineEdit>("Edit5"), 'p');
        QCOMPARE(page(), 2);
        QVERIFY(find<QLineEdit>("Edit5")->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), list);
        typeInto(list, 'p');
        QCOMPARE(page(), 0);
        QVERIFY(dialogs.shown.empty());

        for (const char* edit : {"Edit3", "Edit4"}) {
            typeInto(find<QLineEdit>(edit), 'p');
            QCOMPARE(page(), 0);
            QCOMPARE(find<QLineEdit>(edit)->text(), QStringLiteral("p"));
        }
    }

    void nAndCAskAndReset() {
        auto* list = find<QTableView>("ListView1");
        pressKey(list, Qt::Key_Control, {}, 1000);
        pressKey(list, Qt::Key_Control, {}, 1500);
        find<QLineEdit>("Edit3")->setText(QStringLiteral("曲"));
        dialogs.answer({true});
        typeInto(list, 'c');
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("500"));
        dialogs.answer({true});
        typeInto(list, 'n');
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("0"));
        QVERIFY(find<QLineEdit>("Edit3")->text().isEmpty());
        QCOMPARE(status(0), QStringLiteral("Step 0"));
    }

    void mCyclesTheMinimumNoteOnTheMelodyPage() {
        auto* list = find<QTableView>("ListView1");
        typeInto(list, 'm');
        QCOMPARE(dialogs.texts().back(), std::string("Melodyモードにしてください"));
        typeInto(list, 'p');
        typeInto(list, 'm');
        QCOMPARE(find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("８分音符"));
    }

    void idleRefreshShowsFocusHelpAndChanged() {
        auto* list = find<QTableView>("ListView1");
        auto* grid = find<QTableView>("StringGrid1");
        typeInto(list, 'p');  // Melody page
        window->idle();
        QCOMPARE(status(1), QStringLiteral("LV ON GD OFF"));
        QVERIFY(find<QLabel>("Label10")->isVisible());
        QVERIFY(!find<QLabel>("Label9")->isVisible());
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

        typeInto(grid, 'p');  // sendMIDI page: help hidden, panel 1 kept
        grid->setFocus();
        window->idle();
        QVERIFY(!find<QLabel>("Label9")->isVisible());
        QVERIFY(!find<QLabel>("Label10")->isVisible());
    }

    void closeAsksWithUnsavedWorkAndWritesSettings() {
        ws().state.changed = true;
        dialogs.answer({false});
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        dialogs.answer({true});
        QVERIFY(window->close());
        QVERIFY(settings.keys.count({"position", "Top"}) == 1);
    }

    void heightNeverGoesBelowTheMinimum() {
        window->resize(872, 500);
        QTRY_VERIFY(window->frameGeometry().height() >= MainWindow::kMinimumFrameHeight);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
