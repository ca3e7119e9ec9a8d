/*
 * Minimises the window and later brings it back in front with the focus, doing nothing once the
 * window is destroyed.
 */
#include "QtOwnWindow.h"

#include <QApplication>

namespace kavrel {

void QtOwnWindow::minimise() noexcept {
    if (window_) {
        window_->showMinimized();
    }
}

void QtOwnWindow::restore() noexcept {
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
}

void QtOwnWindow::runPendingEvents() noexcept {
    QApplication::processEvents();
}

}  // namespace kavrel
