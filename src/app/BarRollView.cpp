/*
 * Shows the melody's steps as a two-row grid: a model hands out the cell texts, a delegate paints
 * the cells and a view holds the cursor. The three share one BarRollCells object by reference, so
 * it must outlive them. Other code changes the cells and then calls refresh, which compares them
 * with the copy last shown. Cursor moves made in the view go the other way, through
 * currentChanged, which keeps them on the steps and writes the column back.
 */
#include "BarRollView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "MelodyTableModel.h"
#include "editing/BarRollGeometry.h"

namespace kavrel {

namespace {

constexpr int kLabelColumnWidth = 64;
constexpr int kStepColumnWidth = 10;
constexpr int kRowHeight = 24;

QColor colourOf(barroll::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

BarRollModel::BarRollModel(const BarRollCells& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells), shown_(cells) {}

int BarRollModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children, so the answer for it
    // must be 0.
    return parent.isValid() ? 0 : 2;
}

int BarRollModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : BarRollCells::kColumns;
}

QVariant BarRollModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const auto& row = index.row() == 0 ? cells_.header : cells_.steps;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return QString::fromStdString(row[static_cast<std::size_t>(index.column())]);
    }
    return {};
}

Qt::ItemFlags BarRollModel::flags(const QModelIndex& index) const {
    const bool step = index.row() == 1 && index.column() >= barroll::kFirstStepColumn;
    return step ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

bool BarRollModel::refresh() {
    bool changed = false;
    for (int c = 0; c < BarRollCells::kColumns; ++c) {
        // The cells change without notice, so a private copy is the only way to find the
        // difference. It is brought up to date column by column, and the loop runs on after a hit
        // because each changed column needs its own dataChanged.
        if (shown_.header[c] != cells_.header[c] || shown_.steps[c] != cells_.steps[c]) {
            shown_.header[c] = cells_.header[c];
            shown_.steps[c] = cells_.steps[c];
            emit dataChanged(index(0, c), index(1, c));
            changed = true;
        }
    }
    return changed;
}

BarRollDelegate::BarRollDelegate(const BarRollCells& cells, QObject* parent)
    : QStyledItemDelegate(parent), cells_(cells) {}

// A rest reads as a gap in the row of bars: the outline of a bar, open where the rest goes on
// into the next step.
void BarRollDelegate::drawRestOutline(QPainter& painter, const QRect& r, int column) const {
    // Columns outside the steps count as no rest. That closes an outline at both ends of the roll
    // and keeps the lookup inside the array when a neighbour of the first or last step is asked
    // for.
    const auto isRestAt = [this](int c) {
        return c >= barroll::kFirstStepColumn && c <= barroll::kLastStepColumn &&
               barroll::fillFor(1, cells_.steps[static_cast<std::size_t>(c)]) ==
                   barroll::Fill::Rest;
    };
    constexpr int kInset = 3;
    const int top = r.top() + kInset;
    const int bottom = r.bottom() - kInset;
    painter.setPen(colourOf(barroll::kRestOutline));
    painter.drawLine(r.left(), top, r.right(), top);
    painter.drawLine(r.left(), bottom, r.right(), bottom);
    // For a rest over columns 5 to 7 the left edge is drawn in column 5 and the right edge in
    // column 7, while column 6 has only the top and bottom lines.
    if (!isRestAt(column - 1)) {
        painter.drawLine(r.left() + 1, top, r.left() + 1, bottom);
    }
    if (!isRestAt(column + 1)) {
        painter.drawLine(r.right() - 1, top, r.right() - 1, bottom);
    }
}

void BarRollDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int column = index.column();
    const int row = index.row();
    const QRect r = option.rect;
    // The view uses the same painter for other cells, so the pen and font set here must be undone.
    // A return added before restore would leave them in place.
    painter->save();
    if (row == 0 || column == 0) {
        // Fixed cells: the header digits and the label column.
        painter->fillRect(r, option.palette.color(QPalette::Button));
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->setFont(option.font);
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
    }
    const auto fill = barroll::fillFor(row, cells_.steps[static_cast<std::size_t>(column)]);
    if (row >= 1) {
        QColor colour = Qt::white;
        if (fill == barroll::Fill::SkyBlue) {
            colour = colourOf(barroll::kSkyBlue);
        } else if (fill == barroll::Fill::MoneyGreen) {
            colour = colourOf(barroll::kMoneyGreen);
        }
        painter->fillRect(r, colour);
        if (fill == barroll::Fill::Rest) {
            drawRestOutline(*painter, r, column);
        }
        // The marks may cover fewer columns than the table, and are empty until showPitchMarks is
        // first called. A column past their end has no mark.
        const auto mark = static_cast<std::size_t>(column) < pitchMarks.size()
                              ? pitchMarks[static_cast<std::size_t>(column)]
                              : PitchMark::None;
        if (mark != PitchMark::None) {
            constexpr int kStripeHeight = 5;
            // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. In a cell
            // from y 0 with a height of 24 it is 23, so the stripe starts at 19 and fills 19 to
            // 23.
            painter->fillRect(
                QRect(r.x(), r.bottom() - kStripeHeight + 1, r.width(), kStripeHeight),
                mark == PitchMark::Doubtful ? MelodyTableModel::kDoubtfulColour
                                            : MelodyTableModel::kSuggestedColour);
        }
    }
    const int beats = cells_.beatsPerBar;
    // Unlike QRect::bottom(), this is one past the last pixel. The order below matters as well:
    // the red bar line covers the black beat line at the same x, and the cursor and the playhead
    // go on top.
    const int bottom = r.y() + r.height();
    if (barroll::startsBeat(column, row)) {
        painter->setPen(Qt::black);
        painter->drawLine(r.x(), r.y(), r.x(), bottom - 1);
    }
    if (barroll::startsBar(column, row, beats)) {
        painter->setPen(Qt::red);
        painter->drawLine(r.x(), r.y(), r.x(), bottom - 1);
    }
    if (row == 1 && column == cells_.currentColumn) {
        const int top = barroll::cursorTop(r.y(), bottom);
        painter->fillRect(QRect(r.x(), top, r.width(), bottom - top), Qt::red);
    }
    if (barroll::showsPlayhead(column, cells_.playingColumn)) {
        painter->fillRect(QRect(r.x(), r.y(), barroll::kPlayheadWidth, r.height()),
                          colourOf(barroll::kPlayhead));
    }
    painter->restore();
}

BarRollView::BarRollView(BarRollCells& cells, QWidget* parent)
    : QTableView(parent),
      cells_(cells),
      model_(new BarRollModel(cells, this)),
      delegate_(new BarRollDelegate(cells, this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The smallest section a header allows follows the style and may be wider than a step, so it
    // is lowered before the columns get their widths.
    horizontalHeader()->setMinimumSectionSize(kStepColumnWidth);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    setColumnWidth(0, kLabelColumnWidth);
    for (int c = barroll::kFirstStepColumn; c <= barroll::kLastStepColumn; ++c) {
        setColumnWidth(c, kStepColumnWidth);
    }
    for (int r = 0; r < 2; ++r) {
        setRowHeight(r, kRowHeight);
    }
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next widget instead of walking through the 160 steps.
    setTabKeyNavigation(false);
    // The horizontal scroll bar is always shown, so its height can be counted into a fixed one
    // without ever covering the step row.
    setFixedHeight(2 * kRowHeight + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height() +
                   2);
    // This passes through currentChanged, so a starting column outside the steps is corrected at
    // once.
    setCurrentIndex(model_->index(1, cells_.currentColumn));
}

void BarRollView::refresh() {
    // The bar lines and fills span cells: a changed cell repaints the whole roll. Nothing is
    // painted when nothing changed, so an idle window stays asleep.
    if (model_->refresh() || shownPlayingColumn_ != cells_.playingColumn) {
        shownPlayingColumn_ = cells_.playingColumn;
        viewport()->update();
    }
    if (currentIndex().column() != cells_.currentColumn || currentIndex().row() != 1) {
        setCurrentIndex(model_->index(1, cells_.currentColumn));
    }
}

void BarRollView::showPitchMarks(std::vector<PitchMark> columns) {
    if (columns != delegate_->pitchMarks) {
        delegate_->pitchMarks = std::move(columns);
        viewport()->update();
    }
}

void BarRollView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) {
        return;
    }
    const int column =
        std::clamp(current.column(), barroll::kFirstStepColumn, barroll::kLastStepColumn);
    // An index off the steps is replaced by the nearest step: row 0, column 12 becomes row 1,
    // column 12, and column 0 becomes the first step. setCurrentIndex enters this method again
    // with the corrected index, and that inner call does the rest.
    if (current.row() != 1 || current.column() != column) {
        setCurrentIndex(model_->index(1, column));
        return;
    }
    // paint draws the cursor from cells_.currentColumn, not from the view's current index. The new
    // column is therefore stored before the repaints, and the old cell is repainted to remove its
    // cursor.
    if (cells_.currentColumn != column) {
        const int old = cells_.currentColumn;
        cells_.currentColumn = column;
        update(model_->index(1, old));
    }
    update(current);
}

}  // namespace kavrel
