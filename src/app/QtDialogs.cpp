#include "QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, title(), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

}  // namespace kavrel
