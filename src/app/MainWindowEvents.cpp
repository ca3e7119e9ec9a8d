#include "MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <chrono>

#include "BarRollView.h"
#include "KeyMapping.h"
#include "QtText.h"
#include "model/VirtualKey.h"

namespace kavrel {

namespace {

uint32_t monotonicMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

Focus MainWindow::focusOf(const QWidget* widget) const {
    if (!widget) {
        return Focus::Other;
    }
    if (widget == titleEdit_) {
        return Focus::TitleEdit;
    }
    if (widget == phraseNameEdit_) {
        return Focus::PhraseNameEdit;
    }
    if (widget == melodyView_) {
        return Focus::MelodyList;
    }
    if (widget == barRoll_) {
        return Focus::BarRoll;
    }
    if (widget->parentWidget() == accidentalBox_) {
        return Focus::AccidentalGroup;
    }
    if (qobject_cast<const QLineEdit*>(widget)) {
        return Focus::OtherTextBox;
    }
    return Focus::Other;
}

QWidget* MainWindow::widgetFor(Focus focus) const {
    switch (focus) {
        case Focus::TitleEdit:
            return titleEdit_;
        case Focus::PhraseNameEdit:
            return phraseNameEdit_;
        case Focus::MelodyList:
            return melodyView_;
        case Focus::BarRoll:
            return barRoll_;
        case Focus::AccidentalGroup:
            return accidentalGroup_->checkedButton() ? accidentalGroup_->checkedButton()
                                                     : accidentalGroup_->button(0);
        case Focus::OtherTextBox:
        case Focus::Other:
            break;
    }
    return nullptr;
}

void MainWindow::focusChanged(QWidget* now) {
    // Focus in a message box or another window says nothing about this window's controls.
    if (now && now->window() == this) {
        form_.view().focus = focusOf(now);
    }
}

void MainWindow::applyFocus() {
    if (QApplication::activeModalWidget()) {
        return;
    }
    const Focus wanted = form_.view().focus;
    QWidget* target = widgetFor(wanted);
    QWidget* current = QApplication::focusWidget();
    if (target && focusOf(current) != wanted && (!current || current->window() == this)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == storePhraseButton_ && event->type() == QEvent::MouseButtonRelease) {
        storeButtonReleased(static_cast<QMouseEvent*>(event));
        return false;  // the button still sees its release and springs back
    }
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        return handleDrag(event);
    }
    if (type == QEvent::WindowDeactivate && watched == this) {
        form_.keyboardLost();  // Ctrl may come up in another window
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this || QApplication::activeModalWidget()) {
        return false;
    }
    // A key travels up from the focused control; the form sees it once, first.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget != first || deliveredBefore(key)) {
        return false;
    }
    if (type == QEvent::KeyRelease) {
        handleKeyRelease(key);
        return false;
    }
    return handleKey(key);
}

bool MainWindow::deliveredBefore(const QKeyEvent* event) {
    const DeliveredKey delivered{event->type(), event->key(), event->timestamp()};
    if (event->timestamp() != 0 && delivered == lastKey_) {
        return true;
    }
    lastKey_ = delivered;
    return false;
}

// The menu key and Shift+F10 open the list's menu under the current row, so that the
// keyboard alone reaches "解析".
bool MainWindow::openMelodyMenuFromKeyboard(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey || QApplication::focusWidget() != melodyView_) {
        return false;
    }
    const QRect row = melodyView_->visualRect(melodyView_->currentIndex());
    const QPoint corner = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
    melodyMenu_->popup(melodyView_->viewport()->mapToGlobal(corner));
    return true;
}

bool MainWindow::handleKey(QKeyEvent* event) {
    const uint32_t tick = pressTime(event);
    if (openMelodyMenuFromKeyboard(event)) {
        return true;
    }
    const int virtualKey = virtualKeyOf(event->key());
    if (virtualKey != 0) {
        dispatch([&] { form_.keyDown(virtualKey, tick); });
    }
    // After the key above withdrew the tap: an edit box keeps its own undo.
    const HistoryKey history = historyKeyOf(event->key(), event->modifiers());
    if (history != HistoryKey::None && !qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        dispatch([&] { history == HistoryKey::Undo ? form_.undo() : form_.redo(); });
        return true;
    }
    bool consumed = false;
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        dispatch([&] { consumed = form_.keyPress(text.at(0).unicode()); });
    }
    return consumed;
}

void MainWindow::handleKeyRelease(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        dispatch([&] { form_.keyUp(kVkControl); });
    }
}

// The X server stamps every key event in ms. An event that lost its stamp on the way (a copy
// from the accessibility bridge) takes the stamp of its native press; where a platform gives
// none, a monotonic clock stands in.
uint32_t MainWindow::pressTime(const QKeyEvent* event) {
    const auto own = event->timestamp() != 0
                         ? std::optional<uint32_t>(static_cast<uint32_t>(event->timestamp()))
                         : std::nullopt;
    const auto native = keyStamps_->takePress(event->nativeScanCode(), own);
    if (own) {
        return *own;
    }
    return native ? *native : monotonicMs();
}

bool MainWindow::storeButtonReleased(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton ||
        !storePhraseButton_->rect().contains(event->position().toPoint())) {
        return false;
    }
    storePhraseMenu_->popup(storeMenuPoint());
    return true;
}

// The window's outer top-left corner plus the positions of the page control and of Button1
// within their parents, moved 16 pixels right and 84 down: just below the button.
QPoint MainWindow::storeMenuPoint() const {
    return frameGeometry().topLeft() + pages_->pos() + storePhraseButton_->pos() + QPoint(16, 84);
}

// Files dragged from a file manager arrive as local file URLs. Whatever control is under the
// pointer, the window takes them, so that a drop on an edit box does not paste the path.
bool MainWindow::handleDrag(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() ||
        !mime->urls().first().isLocalFile()) {
        return false;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // The drag source is released first; opening the file may show a message box.
        const QString path = mime->urls().first().toLocalFile();
        QTimer::singleShot(0, this, [this, path] {
            if (isSongFile(path)) {
                openSongFile(filePath(path));
            } else {
                dispatch([&] { form_.openDropped(filePath(path)); });
            }
        });
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    dispatch([&] { mayClose = form_.closeQuery(); });
    if (mayClose) {
        writeSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::writeSettings() {
    if (settingsWritten_) {
        return;
    }
    settingsWritten_ = true;
    form_.destroy(settings_, WindowPosition{pos().y(), pos().x()});
}

void MainWindow::placeWindow(const std::optional<WindowPosition>& position) {
    if (position) {
        move(position->left, position->top);
        pendingPosition_ = QPoint(position->left, position->top);
        return;
    }
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

// The outer frame never goes below 640 pixels: the frame's own height (title bar, borders)
// is known only once the window manager has framed the window.
void MainWindow::keepMinimumHeight() {
    if (!isVisible()) {
        return;
    }
    const int decoration = frameGeometry().height() - height();
    const int minimum = kMinimumFrameHeight - decoration;
    if (minimumHeight() != minimum) {
        setMinimumHeight(minimum);
    }
    if (height() < minimum) {
        resize(width(), minimum);
    }
}

// The stored position is the frame's. Before the window manager has framed the window Qt may
// place the client there instead, so the position is applied once more when the frame is known.
void MainWindow::settlePosition() {
    if (pendingPosition_ && isVisible() && frameGeometry().size() != size()) {
        const QPoint wanted = *pendingPosition_;
        pendingPosition_.reset();
        if (pos() != wanted) {
            move(wanted);
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    keepMinimumHeight();
    settlePosition();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    keepMinimumHeight();
    settlePosition();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Mapping completes after the show event; check the height once it has.
    QTimer::singleShot(0, this, &MainWindow::keepMinimumHeight);
    // The frame may come without a move or resize event of its own: look for it a while.
    // After that a move is the user's own.
    auto* settle = new QTimer(this);
    connect(settle, &QTimer::timeout, this, [this, settle, rounds = 0]() mutable {
        settlePosition();
        if (!pendingPosition_ || ++rounds == 20) {
            pendingPosition_.reset();
            settle->deleteLater();
        }
    });
    settle->start(100);
}

}  // namespace kavrel
