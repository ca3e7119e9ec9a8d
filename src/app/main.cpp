#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

#include "IniSettings.h"
#include "MainWindow.h"
#include "QtDialogs.h"
#include "QtJapanese.h"
#include "output/SoundFontChoice.h"
#include "platform/LazyMidiOutput.h"
#include "platform/LazyPitchBackend.h"
#include "platform/LazySongBackend.h"
#include "platform/LazySoundOutput.h"
#include "platform/SoundFont.h"
#include "platform/SystemWindowServices.h"

namespace {

// Handlers catch their own errors; this is the last net, so that nothing unwinds through Qt.
class KavrelApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QMessageBox::critical(nullptr, applicationDisplayName(),
                                  QString::fromStdString(error.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, applicationDisplayName(),
                                  QStringLiteral("不明なエラーが起きました"));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    KavrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavrel"));
    kavrel::loadQtJapanese(app);
    try {
        kavrel::QtDialogs dialogs;
        kavrel::IniSettings settings(kavrel::IniSettings::defaultPath());
        // The one place that chooses the backends; the window sees the core's interfaces only.
        // The MIDI backends load the first time the window lists or opens an output, or the
        // first sound plays: the built-in synthesizer and the song share one sound output.
        kavrel::MidiModule midiModule(kavrel::MidiModule::besideProgram());
        kavrel::LazySoundOutput soundOutput(midiModule);
        // The small soundfont unless "音色" chose another that is still installed.
        kavrel::LazyMidiOutput midiOutput(
            midiModule,
            kavrel::pickSoundFont(kavrel::installedSoundFonts(),
                                  kavrel::loadSoundFontChoice(settings)),
            &soundOutput);
        // The song's libraries load when a song is first opened.
        kavrel::LazySongBackend songs(kavrel::LazySongBackend::besideProgram());
        // The note model loads when a song has been decoded to its end, on the thread that
        // hears it.
        const std::unique_ptr<kavrel::LazyPitchBackend> pitch =
            kavrel::LazyPitchBackend::besideProgram();
        const std::unique_ptr<kavrel::WindowServices> windows = kavrel::systemWindowServices();
        kavrel::MainWindow window({dialogs, settings, midiOutput, *windows,
                                   [&midiOutput] { midiOutput.preparePlayerThread(); }, &songs,
                                   &soundOutput, pitch.get()});
        dialogs.setParent(&window);
        window.show();
        // `kavrel FILE` opens the work or the song once the window is up. Its name goes on as the
        // bytes it came in (QApplication has taken its own options out of argv): through a QString
        // a name that is not UTF-8 would name no file.
        if (argc > 1) {
            window.openFilePath(argv[1]);
        }
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Kavrel"),
                              QString::fromStdString(error.what()));
        return 1;
    }
}
