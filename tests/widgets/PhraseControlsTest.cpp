/*
 * Works the phrase list, its store menu, dropped files and the threaded save and open through the
 * real window, and compares the widgets with the phrase book in the workspace. Each slot starts
 * from fresh parts on the Melody page. Slots that alter the workspace directly call showValues()
 * or idle() before they read the widgets. A file task hands over its result through the event
 * loop, so the slots wait for it with the QTRY macros, or close the window, which waits by itself.
 */
#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PhraseSamples.h"
#include "TempFolder.h"
#include "WindowFixture.h"
#include "phrases/PhraseFile.h"

using namespace kavrel;
using namespace kavrel::testing;

// The phrase controls of the real window, on the offscreen platform.
class PhraseControlsTest : public QObject, WindowFixture {
    Q_OBJECT

  private:
    QMenu* storeMenu() { return find<QMenu>("PopupMenu1"); }

    // Drops local files (or folders) on a control of the window.
    void drop(QWidget* target, const QList<QUrl>& urls) {
        // The events keep only a pointer to this object, so it must live until both have been
        // delivered.
        QMimeData mime;
        mime.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // Qt offers a drag to a widget before it drops anything there. The helper sends both
        // events itself and so has to check the acceptance of each.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        // Runs what the drop handler has put off until the drag is over.
        QCoreApplication::processEvents();
    }

  private slots:
    void init() {
        // Comes before the window is shown, so that the window is built on the new parts.
        freshParts();
        QVERIFY(showWindow());
        window->form().workspace().view.page = kMelodyPage;
        window->showValues();
    }

    void cleanup() {
        // The menu is found through the window, so it has to be hidden while the window still
        // exists.
        storeMenu()->hide();
        window.reset();
    }

    void leftReleaseOverTheStoreButtonOpensTheMenuBelowIt() {
        auto* button = find<QPushButton>("Button1");
        // Neither the right button nor the space bar may open the menu, though space does press a
        // focused button. Only a left release of the mouse counts.
        QTest::mouseClick(button, Qt::RightButton);
        QVERIFY(!storeMenu()->isVisible());
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(!storeMenu()->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(storeMenu()->isVisible());
        // The offsets add up from the frame's corner. With the frame at (0, 0), the page control
        // at (10, 20) and the button at (30, 40), the menu would belong at (56, 144).
        const QPoint expected = window->frameGeometry().topLeft() +
                                find<QWidget>("PageControl1")->pos() + button->pos() +
                                QPoint(16, 84);
        QCOMPARE(storeMenu()->pos(), expected);
    }

    void theMenuStoresAndTheListShowsThePhrases() {
        fillSampleWork(window->form().workspace());
        window->showValues();
        QAction* storeNew = storeMenu()->findChild<QAction*>("N1");
        // N1 appends an entry each time it is triggered, so the two calls give two rows, and the
        // one stored last becomes the current row.
        storeNew->trigger();
        find<QLineEdit>("Edit4")->setText(QStringLiteral("サビ"));
        storeNew->trigger();
        auto* list = find<QListWidget>("LBBikouList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("サビ"));
        QCOMPARE(list->currentRow(), 1);

        // The phrase moves from row 1 to row 0 and the selection goes with it, so a further press
        // would act on the same phrase.
        QTest::mouseClick(find<QPushButton>("PhraseUp"), Qt::LeftButton);
        QCOMPARE(list->item(0)->text(), QStringLiteral("サビ"));
        QCOMPARE(list->currentRow(), 0);

        list->setCurrentRow(1);
        find<QLineEdit>("Edit4")->setText(QStringLiteral("イントロ"));
        // N2 overwrites the entry of the current row with the work as it stands, including its new
        // name.
        storeMenu()->findChild<QAction*>("N2")->trigger();
        QCOMPARE(list->item(1)->text(), QStringLiteral("イントロ"));
        QVERIFY(dialogs.shown.empty());
    }

    void onlyTheFirstDroppedFileIsOpenedWhereverItLands() {
        TempFolder folder;
        const std::string first = folder.file("first-kvrl.txt");
        const std::string second = folder.file("second-kvrl.txt");
        writeBytes(first, "#START\r\nTITLE\r\nfirst\r\n#END\r\n");
        writeBytes(second, "#START\r\nTITLE\r\nsecond\r\n#END\r\n");
        auto* title = find<QLineEdit>("Edit3");
        // Both files arrive in one drop; the title tells which of them was read.
        drop(title, {QUrl::fromLocalFile(QString::fromStdString(first)),
                     QUrl::fromLocalFile(QString::fromStdString(second))});
        QTRY_COMPARE(title->text(), QStringLiteral("first"));  // read on a thread of its own
        QVERIFY(dialogs.shown.empty());

        // A folder sets the file path and opens nothing, so the title stays as it was.
        drop(find<QWidget>("LBBikouList"),
             {QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))});
        QCOMPARE(find<QLineEdit>("Edit5")->text(), QString::fromStdString(folder.prefix()));
        QTRY_COMPARE(title->text(), QStringLiteral("first"));  // read on a thread of its own
    }

    // The list is updated in place from what changed: after each change of the book (and
    // undo and redo, which put back earlier entries) it shows the book's names, no more.
    void theListFollowsEveryChangeOfTheBook() {
        auto& form = window->form();
        PhraseBook& book = form.workspace().work.phrases;
        auto* list = find<QListWidget>("LBBikouList");
        const auto phrase = [](const char* name) { return Phrase{name, {"END"}}; };
        // The steps build on each other: A B C, then A B2 C twice, B2 A C, B2 A, nothing, and last
        // D. Their order therefore matters.
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"three appended",
             [&] {
                 for (const char* name : {"A", "B", "C"}) {
                     book.append(phrase(name));
                 }
             }},
            {"the middle one renamed", [&] { book.replace(1, phrase("B2")); }},
            {"the same name stored again", [&] { book.replace(1, phrase("B2")); }},
            {"the first two swapped", [&] { book.swapWithNext(0); }},
            {"the last removed", [&] { book.removeLast(); }},
            {"emptied", [&] { book.clear(); }},
            {"one appended", [&] { book.append(phrase("D")); }},
        };
        const auto expectBookShown = [&] {
            // The idle pass is what brings the list up to date with the book.
            window->idle();
            QStringList names;
            for (int i = 0; i < book.size(); ++i) {
                names << QString::fromStdString(book.at(i).name);
            }
            QStringList shown;
            for (int i = 0; i < list->count(); ++i) {
                shown << list->item(i)->text();
            }
            QCOMPARE(shown, names);
        };
        for (const auto& [what, change] : changes) {
            change();
            expectBookShown();
        }
        // Undo and redo put back the book's earlier entries.
        fillSampleWork(form.workspace());
        form.storePhraseAsNew();
        form.workspace().phrase.name = "E";
        form.storePhraseAsNew();
        expectBookShown();
        // D is still in the book, so the two stored phrases make three. The steps then leave 2, 1
        // and again 2 entries.
        for (const auto& step : {&MainForm::undo, &MainForm::undo, &MainForm::redo}) {
            (form.*step)();
            expectBookShown();
        }
        QCOMPARE(list->count(), 2);
        // With uniform sizes the view measures one item and uses it for all, which keeps a list of
        // thousands quick to lay out.
        QVERIFY(list->uniformItemSizes());
    }

    // A work of `count` phrases, stored from the sample melody, with its file path set.
    void fillLargeWork(const TempFolder& folder, int count) {
        Workspace& ws = window->form().workspace();
        fillSampleWork(ws);
        window->form().storePhraseAsNew();
        // A copy, so it stays valid while the book grows in the loop.
        const Phrase sample = ws.work.phrases.at(0);
        // Counts from 2 because the stored sample is already the first phrase; a count of 2000
        // adds 1999 more.
        for (int i = 2; i <= count; ++i) {
            Phrase phrase{sample.name + std::to_string(i), {}};
            // The name is held twice, in the field and in the text lines, and both must agree for
            // the reopened book to equal the saved one.
            for (std::size_t line = 0; line < sample.lines.size(); ++line) {
                // Line 3 is the name, as the file holds it.
                phrase.lines.push_back(line == 3 ? std::string_view(phrase.name)
                                                 : sample.lines[line]);
            }
            ws.work.phrases.append(std::move(phrase));
        }
        ws.work.settings.filePath = folder.prefix();
        // Set by hand, so that a finished save can be seen to clear it.
        ws.file.unsaved = true;
        window->showValues();
    }

    // The save and the open run on a thread of their own: the window shows their progress and
    // answers meanwhile, and takes their result when they end.
    void aLargeWorkIsSavedAndOpenedWhileTheWindowAnswers() {
        TempFolder folder;
        fillLargeWork(folder, 2000);
        // Copied before the save, to be compared with what the file gives back.
        const PhraseBook saved = window->form().workspace().work.phrases;
        auto* progress = find<QLabel>("FileProgress");
        QTest::mouseClick(find<QPushButton>("Button19"), Qt::LeftButton);
        // Nothing that ends the save has run yet: that takes the event loop.
        QVERIFY(progress->text().startsWith(QStringLiteral("保存中")));
        QVERIFY(window->form().fileTaskRunning());
        // Allows a minute in place of the usual five seconds, as the work is large.
        QTRY_VERIFY_WITH_TIMEOUT(!window->form().fileTaskRunning(), 60000);
        QCOMPARE(progress->text(), QString());
        const std::string path = folder.file("sample-kvrl.txt");
        QCOMPARE(dialogs.texts(), std::vector<std::string>{"保存しました\n" + path});
        QVERIFY(!window->form().workspace().file.unsaved);

        // With the book emptied, 2000 rows can come only from the file; clearing the dialogs
        // leaves only those of the open to be checked.
        window->form().workspace().work.phrases.clear();
        window->showValues();
        dialogs.clear();
        drop(find<QWidget>("LBBikouList"), {QUrl::fromLocalFile(QString::fromStdString(path))});
        // The drop is handled once the drag has ended, then the file is read.
        QTRY_COMPARE_WITH_TIMEOUT(find<QListWidget>("LBBikouList")->count(), 2000, 60000);
        QVERIFY(!window->form().fileTaskRunning());
        QCOMPARE(progress->text(), QString());
        QVERIFY(dialogs.shown.empty());
        // Compares the full contents, as an equal count could hide damaged phrases.
        QVERIFY(window->form().workspace().work.phrases.phrases() == saved.phrases());
    }

    void closingTheWindowWaitsForTheSaveToEnd() {
        TempFolder folder;
        fillLargeWork(folder, 2000);
        QTest::mouseClick(find<QPushButton>("Button19"), Qt::LeftButton);
        // Makes sure the save is still under way, without which the close would have nothing to
        // wait for.
        QVERIFY(window->form().fileTaskRunning());
        QVERIFY(window->close());
        // No waiting stands between the close and this check, so close() itself must have seen the
        // task through.
        QVERIFY(!window->form().fileTaskRunning());
        const std::string path = folder.file("sample-kvrl.txt");
        QCOMPARE(dialogs.texts(), std::vector<std::string>{"保存しました\n" + path});
        // Reads the file straight into a new work, past the window, to show that all 2000 phrases
        // reached the disk.
        Work opened;
        readPhraseFile(opened, readFileText(path));
        QCOMPARE(opened.phrases.size(), 2000);
    }
};

QTEST_MAIN(PhraseControlsTest)
#include "PhraseControlsTest.moc"
