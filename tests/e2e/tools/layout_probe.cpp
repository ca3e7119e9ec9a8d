// Prints where the window's controls lie, for the end-to-end scripts that click on them: one
// shell assignment per control, NAME_X and NAME_Y (its centre) and NAME_TOP (its top edge),
// relative to the window's client area. The window is built as the real binary builds it, over
// the system's backends, and shown on the same X server, so the layout is the one the user sees.
#include <QApplication>
#include <QTabWidget>
#include <QTextStream>
#include <QWidget>

#include "MemorySettings.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "platform/SystemBackends.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kavrel"));
    kavrel::testing::ScriptedDialogs dialogs;
    kavrel::testing::MemorySettings settings;
    kavrel::SystemBackends system;
    kavrel::MainWindow window({dialogs, settings, system.midiOutput, *system.windows,
                               &kavrel::SystemBackends::preparePlayerThread});
    window.show();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QTextStream out(stdout);
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            if (name.isEmpty() || !widget->isVisible() || name.contains(QLatin1Char('_')) ||
                name.startsWith(QLatin1String("qt"))) {
                continue;
            }
            const QRect box(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            out << name << "_X=" << box.center().x() << " " << name << "_Y=" << box.center().y()
                << " " << name << "_TOP=" << box.top() << "\n";
        }
    }
    return 0;
}
