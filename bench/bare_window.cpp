// The yardstick for start-up: a bare Qt 6 window with what Kavrel's window has at the least
// (a main window, a seven-column table, three tabs and a status bar), and nothing else. With
// "--japanese" it also shows some of Kavrel's Japanese captions, so that it loads and draws
// with the same Japanese font: the fair yardstick for the program's own cost.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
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
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--japanese")) {
        for (const QString& caption : {QStringLiteral("バーロール"), QStringLiteral("リスト"),
                                       QStringLiteral("4分音符長(ms)")}) {
            layout->addWidget(new QLabel(caption));
        }
        layout->addWidget(new QGroupBox(QStringLiteral("音符前休符")));
        layout->addWidget(new QGroupBox(QStringLiteral("フレーズ")));
        layout->addWidget(new QCheckBox(QStringLiteral("音で確認")));
    }
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(872, 602);
    window.show();
    return app.exec();
}
