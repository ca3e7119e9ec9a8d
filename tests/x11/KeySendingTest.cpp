// Window search and key sending on a real X server (Xvfb): the main window on the xcb
// platform, the X11 backend, and small receiver programs standing in for the sequencer.
// Every case runs on the bare server (root window children, input focus) and under openbox
// (the window manager's client list and active window).
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "WindowFixture.h"
#include "platform/SystemWindowServices.h"

using namespace kavrel;
using namespace kavrel::testing;

namespace {

// Runs a helper program and waits for it to end; true when it ended well.
bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

// A top-level window with the given title that logs the keys it receives.
class Receiver {
  public:
    explicit Receiver(const QString& title, bool wmNameOnly = false) {
        log_ = dir_.filePath(QStringLiteral("keys.log"));
        QStringList arguments{title, log_};
        if (wmNameOnly) {
            arguments << QStringLiteral("--wm-name-only");
        }
        process_.start(QStringLiteral(KAVREL_KEY_RECEIVER), arguments);
        QFile idFile(log_ + QStringLiteral(".id"));
        for (int i = 0; i < 100 && !idFile.exists(); ++i) {
            QTest::qWait(50);
        }
        if (idFile.open(QIODevice::ReadOnly)) {
            id_ = idFile.readAll().trimmed().toULongLong();
        }
        // A window manager lists a new window a moment after mapping it.
        auto windows = systemWindowServices();
        auto listed = [&] {
            for (const TopLevelWindow& window : windows->topLevelWindows()) {
                if (window.handle == id_) {
                    return true;
                }
            }
            return false;
        };
        for (int i = 0; i < 100 && id_ && !listed(); ++i) {
            QTest::qWait(50);
        }
    }
    ~Receiver() { close(); }

    WindowHandle id() const { return id_; }

    // Ends the program and waits until its window has gone from the server.
    void close() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.kill();
        process_.waitForFinished();
        auto windows = systemWindowServices();
        for (int i = 0; i < 100 && windows->exists(id_); ++i) {
            QTest::qWait(20);
        }
    }

    // Every key event received, "down :" or "up Left", the Shift keys left out.
    QStringList events() const {
        QFile file(log_);
        QStringList result;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line :
                 QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
                if (!line.endsWith(QStringLiteral("Shift_L"))) {
                    result << line;
                }
            }
        }
        return result;
    }
    bool shiftUsed() const {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Shift_L");
    }
    // The keys pressed, each of which must have been released before the next one.
    QStringList keysTyped() const {
        QStringList keys;
        const QStringList all = events();
        for (int i = 0; i < all.size(); i += 2) {
            const QString key = all[i].mid(5);
            if (!all[i].startsWith(QStringLiteral("down ")) || i + 1 >= all.size() ||
                all[i + 1] != QStringLiteral("up ") + key) {
                return {QStringLiteral("unreleased or out of order: ") + all.mid(i).join(',')};
            }
            keys << key;
        }
        return keys;
    }

  private:
    QTemporaryDir dir_;
    QString log_;
    QProcess process_;
    WindowHandle id_ = 0;
};

// "L L 1 : 0 R R ..." as the receiver names the keys.
QStringList receiverNames(const char* keys) {
    QStringList names;
    for (const QString& key : QString::fromLatin1(keys).split(' ')) {
        names << (key == "L" ? "Left" : key == "R" ? "Right" : key == "D" ? "Down" : key);
    }
    return names;
}

const char* const kQuarterAndEighth =
    "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D 6 2 R 2 4 0 L L 2 4 0 R D";
const char* const kOneQuarter = "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D";

}  // namespace

class KeySendingTest : public QObject, WindowFixture {
    Q_OBJECT

    // The X11 backend: the keys go to real windows.
    const std::unique_ptr<WindowServices> x11Windows = systemWindowServices();
    QProcess windowManager;

    bool underWindowManager() const { return QByteArray(QTest::currentDataTag()) == "openbox"; }

    // Starts openbox and waits until it has finished starting: a window mapped while it is
    // still starting may be left unmanaged. It starts in well under a second; an openbox that
    // ended or hung on a loaded machine is started again, and what it printed is shown.
    void startWindowManager() {
        QTemporaryDir dir;
        const QString ready = dir.filePath(QStringLiteral("ready"));
        windowManager.setProcessChannelMode(QProcess::MergedChannels);
        for (int attempt = 0; attempt < 3 && !QFile::exists(ready); ++attempt) {
            windowManager.start(QStringLiteral("openbox"), {"--startup", "touch " + ready});
            for (int i = 0;
                 i < 400 && !QFile::exists(ready) && windowManager.state() != QProcess::NotRunning;
                 ++i) {
                QTest::qWait(25);
            }
            if (!QFile::exists(ready)) {
                windowManager.kill();
                windowManager.waitForFinished();
                qWarning() << "openbox did not start, it printed:" << windowManager.readAll();
            }
        }
        QVERIFY2(QFile::exists(ready), "openbox did not start");
    }

    void bothDesktops() {
        QTest::addColumn<bool>("withWindowManager");  // the data tag says it too
        QTest::newRow("bare X") << false;
        QTest::newRow("openbox") << true;
    }

    void openWindow() {
        makeWindow(x11Windows.get());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::qWait(300);  // as a user would: the window settles before the first click
    }

    // Note rows of the given lengths and note numbers.
    void setMelody(std::initializer_list<std::pair<int, int>> notes) {
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        for (auto [length, note] : notes) {
            MelodyRow row = MelodyRow::enteredNote(length);
            row[Field::NoteNumber] = std::to_string(note);
            rows.push_back(row);
        }
        window->form().workspace().melody.replaceAll(std::move(rows));
    }
    void setKeyTiming(const char* ms) {
        find<QLineEdit>("Edtkeytiming")->setText(QString::fromLatin1(ms));
    }
    void findWindow() { find<QPushButton>("Button12")->click(); }
    void sendKeys() { find<QPushButton>("Button11")->click(); }
    // The message boxes shown, as text that a failed comparison prints.
    QStringList messages() {
        QStringList texts;
        for (const std::string& text : dialogs.texts()) {
            texts << QString::fromStdString(text);
        }
        return texts;
    }
    QString result() { return find<QLabel>("lbltitle")->text(); }
    QColor resultColour() {
        return find<QLabel>("lbltitle")->palette().color(QPalette::WindowText);
    }

    // Brings a window to the front as the user would, by another program.
    void activate(WindowHandle id) {
        const QString number = QString::number(id);
        QVERIFY(underWindowManager() ? run("xdotool", {"windowactivate", "--sync", number})
                                     : run("xdotool", {"windowfocus", "--sync", number}));
    }

  private slots:
    void init() {
        freshParts();
        if (underWindowManager()) {
            startWindowManager();
        }
    }
    void cleanup() {
        window.reset();
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            windowManager.waitForFinished();
        }
        run("setxkbmap", {"us"});
    }

    void theMelodyArrivesKeyByKey_data() { bothDesktops(); }
    void theMelodyArrivesKeyByKey() {
        Receiver decoy(QStringLiteral("Cherry window"));  // Cherry at the start: no match
        Receiver sequencer(QStringLiteral("test Cherry window"));
        QVERIFY(decoy.id() && sequencer.id());
        openWindow();
        setMelody({{4, 60}, {2, 62}});
        setKeyTiming("5");

        findWindow();
        QCOMPARE(result(), QStringLiteral("取得成功"));
        QCOMPARE(resultColour(), QColor(Qt::black));
        QCOMPARE(find<QLineEdit>("Edit2")->text(), QStringLiteral("test Cherry window"));
        QCOMPARE(find<QLineEdit>("Edit1")->text(), QString::number(sequencer.id()));

        bool minimisedMeanwhile = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { minimisedMeanwhile |= window->isMinimized(); });
        watch.start(5);
        sendKeys();
        watch.stop();

        QCOMPARE(messages(), QStringList{QStringLiteral("キー送信が終わりました")});
        QTRY_COMPARE(sequencer.keysTyped(), receiverNames(kQuarterAndEighth));
        QVERIFY(sequencer.shiftUsed());  // the colon of a US layout
        QVERIFY(decoy.events().isEmpty());
        QVERIFY(minimisedMeanwhile);
        QVERIFY(!window->isMinimized());
        if (underWindowManager()) {
            QTRY_VERIFY(window->isActiveWindow());
        }
    }

    void twoMatchesSendToTheLastOneFound_data() { bothDesktops(); }
    void twoMatchesSendToTheLastOneFound() {
        Receiver first(QStringLiteral("first Cherry window"));
        Receiver second(QStringLiteral("second Cherry window"));
        openWindow();
        setMelody({{4, 60}});
        setKeyTiming("5");

        findWindow();
        QCOMPARE(result(), QStringLiteral("2つ以上起動しています"));
        QCOMPARE(resultColour(), QColor(Qt::red));
        QVERIFY(find<QLineEdit>("Edit2")->text().isEmpty());

        sendKeys();
        QCOMPARE(messages(), QStringList{QStringLiteral("キー送信が終わりました")});
        QTRY_COMPARE(second.keysTyped(), receiverNames(kOneQuarter));
        QVERIFY(first.events().isEmpty());
    }

    void noMatchAndAClosedTargetAreRefused_data() { bothDesktops(); }
    void noMatchAndAClosedTargetAreRefused() {
        auto decoy = std::make_unique<Receiver>(QStringLiteral("Cherry window"));
        openWindow();
        setMelody({{4, 60}});
        findWindow();
        QCOMPARE(result(), QStringLiteral("起動していません"));
        QCOMPARE(resultColour(), QColor(Qt::red));
        sendKeys();
        QCOMPARE(messages(), QStringList{QStringLiteral(
                                 "送信先のウィンドウがありません\nハンドル取得で探してください")});

        Receiver sequencer(QStringLiteral("test Cherry window"));
        findWindow();
        QCOMPARE(result(), QStringLiteral("取得成功"));
        sequencer.close();
        dialogs.clear();
        sendKeys();
        QCOMPARE(messages(),
                 QStringList{QStringLiteral(
                     "送信先のウィンドウが閉じられています\nハンドル取得で探し直してください")});
        QVERIFY(decoy->events().isEmpty());
        QVERIFY(!window->isMinimized());
    }

    void anotherWindowInFrontStopsTheSending_data() { bothDesktops(); }
    void anotherWindowInFrontStopsTheSending() {
        Receiver sequencer(QStringLiteral("test Cherry window"));
        Receiver other(QStringLiteral("other window"));
        openWindow();
        setMelody({{4, 60}, {2, 62}});
        setKeyTiming("40");
        findWindow();
        QTimer userClick;  // fires while the keys go out
        userClick.setSingleShot(true);
        connect(&userClick, &QTimer::timeout, [&] { activate(other.id()); });
        userClick.start(400);
        sendKeys();

        QCOMPARE(messages(), QStringList{QStringLiteral("キー送信が途中で中断されました")});
        QTest::qWait(300);  // anything still on its way arrives
        const QStringList typed = sequencer.keysTyped();
        const QStringList all = receiverNames(kQuarterAndEighth);
        QVERIFY2(!typed.isEmpty() && typed.size() < all.size(), qPrintable(typed.join(' ')));
        QCOMPARE(typed, all.mid(0, typed.size()));
        QCOMPARE(other.events(), QStringList{});
        QVERIFY(!window->isMinimized());
    }

    void titlesComeFromEitherNameProperty_data() { bothDesktops(); }
    void titlesComeFromEitherNameProperty() {
        openWindow();
        {
            Receiver legacy(QStringLiteral("legacy Cherry window"), true);
            findWindow();
            QCOMPARE(find<QLineEdit>("Edit2")->text(), QStringLiteral("legacy Cherry window"));
        }
        Receiver utf8(QStringLiteral("曲 Cherry ウィンドウ"));
        findWindow();
        QCOMPARE(result(), QStringLiteral("取得成功"));
        QCOMPARE(find<QLineEdit>("Edit2")->text(), QStringLiteral("曲 Cherry ウィンドウ"));
    }

    // On a Japanese layout the colon has a key of its own; a layout switched while the
    // program runs is taken into account.
    void aJapaneseLayoutTypesTheColonWithoutShift_data() { bothDesktops(); }
    void aJapaneseLayoutTypesTheColonWithoutShift() {
        Receiver sequencer(QStringLiteral("test Cherry window"));
        openWindow();
        setMelody({{4, 60}});
        setKeyTiming("5");
        findWindow();
        sendKeys();  // on the US layout first, so the old keymap is known to the program
        QTRY_COMPARE(sequencer.keysTyped(), receiverNames(kOneQuarter));
        QVERIFY(sequencer.shiftUsed());

        Receiver after(QStringLiteral("jp Cherry window"));
        sequencer.close();
        QVERIFY(run("setxkbmap", {"jp"}));
        dialogs.clear();
        findWindow();
        sendKeys();
        QCOMPARE(messages(), QStringList{QStringLiteral("キー送信が終わりました")});
        QTRY_COMPARE(after.keysTyped(), receiverNames(kOneQuarter));
        QVERIFY(!after.shiftUsed());
    }
};

QTEST_MAIN(KeySendingTest)
#include "KeySendingTest.moc"
