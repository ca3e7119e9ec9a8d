#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <functional>
#include <utility>

#include "PhraseSamples.h"
#include "TempFolder.h"
#include "WindowFixture.h"

using namespace kavrel;
using namespace kavrel::testing;

// The phrase controls of the real window, on the offscreen platform.
class PhraseControlsTest : public QObject, WindowFixture {
    Q_OBJECT

  private:
    QMenu* storeMenu() { return find<QMenu>("PopupMenu1"); }

    // Drops local files (or folders) on a control of the window.
    void drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        QCoreApplication::processEvents();
    }

  private slots:
    void init() {
        freshParts();
        QVERIFY(showWindow());
        window->form().workspace().view.page = kMelodyPage;
        window->showValues();
    }

    void cleanup() {
        storeMenu()->hide();
        window.reset();
    }

    void leftReleaseOverTheStoreButtonOpensTheMenuBelowIt() {
        auto* button = find<QPushButton>("Button1");
        QTest::mouseClick(button, Qt::RightButton);
        QVERIFY(!storeMenu()->isVisible());
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(!storeMenu()->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(storeMenu()->isVisible());
        const QPoint expected = window->frameGeometry().topLeft() +
                                find<QWidget>("PageControl1")->pos() + button->pos() +
                                QPoint(16, 84);
        QCOMPARE(storeMenu()->pos(), expected);
    }

    void theMenuStoresAndTheListShowsThePhrases() {
        fillSampleWork(window->form().workspace());
        window->showValues();
        QAction* storeNew = storeMenu()->findChild<QAction*>("N1");
        storeNew->trigger();
        find<QLineEdit>("Edit4")->setText(QStringLiteral("サビ"));
        storeNew->trigger();
        auto* list = find<QListWidget>("LBBikouList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("サビ"));
        QCOMPARE(list->currentRow(), 1);

        QTest::mouseClick(find<QPushButton>("PhraseUp"), Qt::LeftButton);
        QCOMPARE(list->item(0)->text(), QStringLiteral("サビ"));
        QCOMPARE(list->currentRow(), 0);

        list->setCurrentRow(1);
        find<QLineEdit>("Edit4")->setText(QStringLiteral("イントロ"));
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
        drop(title, {QUrl::fromLocalFile(QString::fromStdString(first)),
                     QUrl::fromLocalFile(QString::fromStdString(second))});
        QCOMPARE(title->text(), QStringLiteral("first"));
        QVERIFY(dialogs.shown.empty());

        drop(find<QWidget>("LBBikouList"),
             {QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))});
        QCOMPARE(find<QLineEdit>("Edit5")->text(), QString::fromStdString(folder.prefix()));
        QCOMPARE(title->text(), QStringLiteral("first"));
    }

    // The list is updated in place from what changed: after each change of the book (and
    // undo and redo, which put back earlier entries) it shows the book's names, no more.
    void theListFollowsEveryChangeOfTheBook() {
        auto& form = window->form();
        PhraseBook& book = form.workspace().work.phrases;
        auto* list = find<QListWidget>("LBBikouList");
        const auto phrase = [](const char* name) { return Phrase{name, {"END"}}; };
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
        for (const auto& step : {&MainForm::undo, &MainForm::undo, &MainForm::redo}) {
            (form.*step)();
            expectBookShown();
        }
        QCOMPARE(list->count(), 2);
        QVERIFY(list->uniformItemSizes());
    }
};

QTEST_MAIN(PhraseControlsTest)
#include "PhraseControlsTest.moc"
