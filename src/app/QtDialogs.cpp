/*
 * Puts the program's messages, questions and file choice on screen as modal dialogs titled with
 * the application's name. Each call blocks in its own event loop until the user answers, so other
 * events are handled meanwhile.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "QtText.h"

namespace kavrel {

namespace {

QString title() {
    return QApplication::applicationDisplayName();
}

}  // namespace

void QtDialogs::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, title(), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

bool QtDialogs::askYesNo(const std::string& text, Default defaultButton) {
    QMessageBox box(QMessageBox::Warning, title(), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(defaultButton == Default::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box counts as No, even where Yes is the default button.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, title(), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

std::optional<std::string> QtDialogs::chooseFileToOpen(const std::string& folder) {
    // The folder is a file name in the system's encoding, hence decodeName rather than a UTF-8
    // conversion. The first filter, works and songs together, is the one preselected.
    const QString path = QFileDialog::getOpenFileName(
        parent_, QStringLiteral("ファイルを開く"), QFile::decodeName(folder.c_str()),
        QStringLiteral("作品と曲 (*-kvrl.txt *.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff);;"
                       "作品 (*-kvrl.txt);;"
                       "曲 (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff);;"
                       "すべてのファイル (*)"));
    // Cancelling gives an empty path.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return filePath(path);
}

}  // namespace kavrel
