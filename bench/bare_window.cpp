// The yardstick for start-up: a bare Qt 6 window with what Kavrel's window has at the least
// (a main window, a seven-column table, three tabs and a status bar), and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* tabs = new QTabWidget;
    for (const char* name : {"Tempo", "Melody", "sendMIDI"}) {
        tabs->addTab(new QWidget, QString::fromLatin1(name));
    }
    auto* table = new QTableView;
    table->setModel(new QStandardItemModel(0, 7, table));
    layout->addWidget(tabs);
    layout->addWidget(table);
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(872, 602);
    window.show();
    return app.exec();
}
