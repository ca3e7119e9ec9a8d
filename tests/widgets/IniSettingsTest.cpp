// kavrel.ini through QSettings: what the form reads back from real files.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/IniSettings.h"

using kavrel::IniSettings;

// Feeds small ini files from a temporary directory to the settings reader and checks what each key
// gives. Every read returns an optional: the value when the key holds one of the right kind, and
// nothing when it is absent or malformed. The slots share the directory for the whole run.
class IniSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Truncating makes each data row replace the file of the row before; the QFile closes on
    // return, which flushes the bytes before anyone reads them.
    QString writeFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("kavrel.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

  private slots:
    void readsWhatTheWindowWrote() {
        const QString path = dir.filePath(QStringLiteral("sub/kavrel.ini"));
        {
            IniSettings settings(path);
            QVERIFY(!settings.exists());
            settings.writeInt("position", "Top", -20);
            QVERIFY(settings.exists());  // every write reaches the file at once
            // In a QSettings ini file a bare comma separates list items, so this path comes back
            // whole only if the comma is protected.
            settings.writeString("setting", "SaveFilePath", "/home/u/曲, 2番/");
        }
        IniSettings settings(path);
        QCOMPARE(settings.readInt("position", "Top"), std::optional<int>(-20));
        QCOMPARE(settings.readString("setting", "SaveFilePath"),
                 std::optional<std::string>("/home/u/曲, 2番/"));
        QCOMPARE(settings.readInt("position", "Left"), std::nullopt);
    }

    void brokenFileReadsAsDefaults_data() {
        QTest::addColumn<QByteArray>("bytes");
        // 12x starts with digits, yet must read as nothing and not as 12.
        QTest::newRow("not a number") << QByteArray("[position]\nTop=abc\nLeft=12x\n");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[=\n\x01\x02", 11);
        QTest::newRow("empty") << QByteArray();
    }
    void brokenFileReadsAsDefaults() {
        QFETCH(QByteArray, bytes);
        IniSettings settings(writeFile(bytes));
        QVERIFY(settings.exists());
        QCOMPARE(settings.readInt("position", "Top"), std::nullopt);
        QCOMPARE(settings.readInt("position", "Left"), std::nullopt);
        QCOMPARE(settings.readInt("setting", "Keytiming"), std::nullopt);
    }

    void readsAFileWithWindowsLineEnds() {
        // A carriage return left on a value would spoil both the number 250 and the path.
        IniSettings settings(
            writeFile("[position]\r\nTop=120\r\nLeft=300\r\n[setting]\r\n"
                      "SaveFilePath=/srv/works/\r\nKeytiming=250\r\n"));
        QCOMPARE(settings.readInt("position", "Top"), std::optional<int>(120));
        QCOMPARE(settings.readInt("setting", "Keytiming"), std::optional<int>(250));
        QCOMPARE(settings.readString("setting", "SaveFilePath"),
                 std::optional<std::string>("/srv/works/"));
    }
};

QTEST_MAIN(IniSettingsTest)
#include "IniSettingsTest.moc"
