// Editing keys through a real X server (Xvfb) and XTest into the window on the xcb platform:
// the keyboard's menu key and Shift+F10 open the list's menu once, Shift gives the dotted
// note keys.
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include <X11/keysym.h>

#include "WindowFixture.h"
#include "XTestKeys.h"

using namespace kavrel;
using namespace kavrel::testing;

class EditingKeysTest : public QObject, WindowFixture {
    Q_OBJECT

  private slots:
    void menuKeysAndDottedNotes() {
        MainWindow window(backends());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().workspace().view.mode = window.form().workspace().view.page = kMelodyPage;
        window.form().workspace().work.settings.quarterNoteMs = "500";
        window.showValues();
        auto* list = window.findChild<QTableView*>(QStringLiteral("ListView1"));
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);

        QVERIFY(injectKey(XK_Q, true));
        QVERIFY(injectKey(XK_r));
        QVERIFY(injectKey(XK_R, true));  // upper-case R is no note key
        const MelodyList& melody = window.form().workspace().melody;
        QTRY_COMPARE(melody.size(), 3);
        QTest::qWait(100);
        QCOMPARE(melody.size(), 3);
        QCOMPARE(melody.field(1, Field::Length), std::string("12"));
        QCOMPARE(melody.field(2, Field::Length), std::string("1"));

        auto* menu = window.findChild<QMenu*>(QStringLiteral("PopMelody"));
        int shown = 0;
        connect(menu, &QMenu::aboutToShow, [&] { ++shown; });
        for (bool shiftF10 : {false, true}) {
            shown = 0;
            QVERIFY(shiftF10 ? injectKey(XK_F10, true) : injectKey(XK_Menu));
            QTRY_VERIFY(menu->isVisible());
            QTest::qWait(200);
            QCOMPARE(shown, 1);
            menu->close();
            QTRY_VERIFY(!menu->isVisible());
        }
        QVERIFY(dialogs.shown.empty());
    }
};

QTEST_MAIN(EditingKeysTest)
#include "EditingKeysTest.moc"
