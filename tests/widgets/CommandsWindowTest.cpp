// Finding the commands: the menu bar with every command and its key, opening a work through
// the file dialog, and the help panel and the controls whole at the window's default size.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "TempFolder.h"
#include "WindowFixture.h"
#include "app/OutputChooser.h"
#include "app/QtJapanese.h"
#include "model/VirtualKey.h"

using kavrel::Field;
using kavrel::MainWindow;

namespace {

// The caption of a menu item, without the key shown after its tab.
QString captionOf(const QAction* action) {
    return action->text().section(QLatin1Char('\t'), 0, 0);
}
QString keyOf(const QAction* action) {
    return action->text().section(QLatin1Char('\t'), 1);
}

}  // namespace

class CommandsWindowTest : public QObject, kavrel::testing::WindowFixture {
    Q_OBJECT

  private:
    std::vector<QAction*> menuBarItems() {
        std::vector<QAction*> items;
        for (QAction* menu : window->menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                if (!item->isSeparator()) {
                    items.push_back(item);
                }
            }
        }
        return items;
    }
    QAction* menuBarItem(const QString& caption) {
        for (QAction* item : menuBarItems()) {
            if (captionOf(item) == caption) {
                return item;
            }
        }
        return nullptr;
    }

    // Runs the menu bar's item of that caption; false when there is none.
    bool trigger(const char* caption) {
        QAction* item = menuBarItem(QString::fromUtf8(caption));
        if (item) {
            item->trigger();
        }
        return item != nullptr;
    }

    // Every visible help label shows all its lines within the help panel, and the panel ends
    // above the status bar.
    void expectHelpWhole(const char* state) {
        auto* panel = find<QWidget>("Panel3");
        const int statusTop = window->statusBar()->mapTo(window.get(), QPoint(0, 0)).y();
        const int panelBottom = panel->mapTo(window.get(), QPoint(0, panel->height())).y();
        QVERIFY2(panelBottom <= statusTop, state);
        for (auto* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisible()) {
                continue;
            }
            const QString what =
                QStringLiteral("%1 %2").arg(QString::fromUtf8(state), label->objectName());
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
            // Each line in one piece: none goes on below in the middle of a word.
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                QVERIFY2(
                    label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                    qPrintable(what + QLatin1Char(' ') + line));
            }
            QVERIFY2(label->geometry().bottom() < panel->height(), qPrintable(what));
        }
    }

  private slots:
    void init() {
        freshParts();
        output->presumed = "内蔵シンセサイザー (FluidSynth)";
        QVERIFY(showWindow());
        window->activateWindow();
        find<QWidget>("ListView1")->setFocus();
    }
    void cleanup() {
        QVERIFY2(dialogs.allAnswered(), "a scripted answer was not asked for");
        window.reset();
    }

    // What the list's menu, the transposition menu, the hidden buttons and the keys of the
    // help panel do is in the menu bar, each item with the key that does it, if any.
    void theMenuBarHoldsEveryCommandWithItsKey() {
        QStringList captions;
        for (QAction* item : menuBarItems()) {
            captions << captionOf(item);
        }
        for (const char* menu : {"PopMelody", "PopTransPort"}) {
            for (QAction* item : find<QMenu>(menu)->actions()) {
                if (!item->isSeparator()) {
                    const QString caption = captionOf(item).remove(QRegularExpression("\\(&.\\)"));
                    QVERIFY2(std::any_of(captions.begin(), captions.end(),
                                         [&](const QString& c) { return c.contains(caption); }) ||
                                 caption.startsWith(QStringLiteral("半音")),
                             qPrintable(caption));
                }
            }
        }
        for (const char* caption :
             {"ファイルを開く…", "解析", "テンポで解析", "ファイル保存", "MIDI保存",
              "移調: 半音上げる", "移調: 半音下げる", "バージョン"}) {
            QVERIFY2(menuBarItem(QString::fromUtf8(caption)), caption);
        }
        const std::pair<const char*, const char*> keys[] = {
            {"ファイルを開く…", "Ctrl+O"},
            {"元に戻す", "Ctrl+Z"},
            {"最小音符を切り替え", "M"},
            {"モードを切り替え(Tempo/Melody/SendMIDI)", "P"},
            {"リストとバーロールを行き来", "F9"},
            {"再生/一時停止", "F2"},
            {"ループ", "F11"},
            {"音高の次の候補", "F12"},
        };
        for (const auto& [caption, key] : keys) {
            QAction* item = menuBarItem(QString::fromUtf8(caption));
            QVERIFY2(item, caption);
            QCOMPARE(keyOf(item), QString::fromUtf8(key));
        }
    }

    // The menu bar's items do what their keys do: "解析" analyses the tapped melody, "M"
    // chooses the next minimum note, F9 moves to the bar roll.
    void menuBarItemsRunTheirCommands() {
        window->form().chooseMode(kavrel::kMelodyPage);
        ws().view.page = kavrel::kMelodyPage;
        window->form().choosePage(kavrel::kMelodyPage);
        window->showValues();
        for (uint32_t t : {1000U, 1500U, 2000U, 2250U}) {
            window->form().keyDown(kavrel::kVkControl, t);
            window->form().keyUp(kavrel::kVkControl);
        }
        QCOMPARE(ws().melody.size(), 4);
        QVERIFY(ws().melody.field(1, Field::Length).empty());
        QVERIFY(trigger("解析"));
        QCOMPARE(QString::fromStdString(ws().melody.field(1, Field::Length)), QStringLiteral("2"));
        const auto before = ws().phrase.minimumNote;
        QVERIFY(trigger("最小音符を切り替え"));
        QVERIFY(ws().phrase.minimumNote != before);
        ws().view.selectedRow = 1;  // as the key, it needs a note row selected
        QVERIFY(trigger("リストとバーロールを行き来"));
        QCOMPARE(ws().view.focus, kavrel::Focus::BarRoll);
    }

    // Ctrl+O and the menu open the file dialog (scripted here); a work chosen fills the book.
    void ctrlOOpensAWorkChosenInTheFileDialog() {
        kavrel::testing::TempFolder folder;
        const std::string path = folder.file("renamed.txt");
        kavrel::testing::writeBytes(
            path, kavrel::testing::readBytes(std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt"));
        dialogs.chooseFile(path);
        QTest::keyClick(find<QWidget>("ListView1"), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(find<QListWidget>("LBBikouList")->count(), 1);
        QCOMPARE(find<QListWidget>("LBBikouList")->item(0)->text(), QStringLiteral("intro"));
        QCOMPARE(find<QLineEdit>("Edit3")->text(), QStringLiteral("sample"));

        dialogs.chooseFile(std::nullopt);
        QVERIFY(trigger("ファイルを開く…"));
        QCOMPARE(find<QListWidget>("LBBikouList")->count(), 1);
    }

    // At the size a window opens with, the help shows whole in each of its states and the
    // song's controls and the output's name are not cut.
    void theHelpAndTheControlsFitTheDefaultSize() {
        QCOMPARE(window->width(), MainWindow::kClientWidth);
        expectHelpWhole("Tempo");
        window->form().chooseMode(kavrel::kMelodyPage);
        window->showValues();
        find<QWidget>("ListView1")->setFocus();
        window->idle();
        QVERIFY(find<QLabel>("Label10")->isVisible());
        expectHelpWhole("list");
        find<QWidget>("StringGrid1")->setFocus();
        window->idle();
        QVERIFY(find<QLabel>("Label9")->isVisible());
        expectHelpWhole("bar roll");

        auto* central = window->centralWidget();
        for (const char* control : {"OpenSongButton", "LoopButton", "SpeedBox"}) {
            auto* widget = find<QWidget>(control);
            const int right = widget->mapTo(central, QPoint(widget->width(), 0)).x();
            QVERIFY2(right <= central->width(), control);
        }
        auto* chooser = find<kavrel::OutputChooser>("MidiOutputBox");
        QCOMPARE(chooser->currentText(), QStringLiteral("内蔵シンセサイザー (FluidSynth)"));
        QCOMPARE(chooser->shownText(), chooser->currentText());
    }

    // "曲の頭から" is written to kavrel.ini at once and ticked again in the next window.
    void theSongStartChoiceIsKeptInTheSettings() {
        auto* box = find<QCheckBox>("MidiFromSongBox");
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        QVERIFY(ws().keySending.midiFromSongStart);
        QCOMPARE(settings.readInt("setting", "MidiFromSongStart"), std::optional<int>(1));
        window.reset();
        QVERIFY(showWindow());
        QVERIFY(ws().keySending.midiFromSongStart);
        QVERIFY(find<QCheckBox>("MidiFromSongBox")->isChecked());
        find<QCheckBox>("MidiFromSongBox")->setChecked(false);
        QCOMPARE(settings.readInt("setting", "MidiFromSongStart"), std::optional<int>(0));
    }

    // Qt's own texts, here an edit box's menu, are Japanese as the window's are.
    void qtsOwnTextsAreJapanese() {
        QVERIFY(kavrel::loadQtJapanese(*qApp));
        auto* edit = find<QLineEdit>("Edit3");
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList captions;
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator()) {
                captions << item->text();
            }
        }
        QVERIFY(!captions.isEmpty());
        for (const QString& caption : captions) {
            QVERIFY2(!caption.contains(QRegularExpression("^&?[A-Z][a-z]+")), qPrintable(caption));
        }
        QVERIFY2(captions.join(' ').contains(QStringLiteral("元に戻す")),
                 qPrintable(captions.join(' ')));
    }

    // The Tempo page shows the tempo the MIDI file is written with, as a notation program
    // reads it: a quarter note of 496 ms is 120.97 beats per minute.
    void theTempoShownIsTheMidiFilesTempo() {
        ws().work.settings.tempo = "120";
        ws().work.settings.quarterNoteMs = "496";
        window->showValues();
        QCOMPARE(find<QLabel>("LTempo")->text(), QStringLiteral("121"));
        QCOMPARE(find<QLabel>("Lmslength")->text(), QStringLiteral("496"));
    }
};

QTEST_MAIN(CommandsWindowTest)
#include "CommandsWindowTest.moc"
