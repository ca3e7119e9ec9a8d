#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

#include "form/PitchSuggestions.h"
#include "model/Presentation.h"

namespace kavrel {

// The bar roll's cells as a two-row, 161-column table a screen reader can walk.
class BarRollModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit BarRollModel(const BarRollCells& cells, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Repaints the cells whose text differs from what was last shown.
    // Shows the cells that changed; true when any did.
    bool refresh();

  private:
    const BarRollCells& cells_;
    BarRollCells shown_;
};

// Paints a bar roll cell as the bar roll's geometry says: fills, beat and bar lines, cursor,
// playhead.
class BarRollDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    BarRollDelegate(const BarRollCells& cells, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // One mark per column: a note whose pitch was suggested from the song has a stripe in the
    // list's colour for it along its foot.
    std::vector<PitchMark> pitchMarks;

  private:
    void drawRestOutline(QPainter& painter, const QRect& r, int column) const;

    const BarRollCells& cells_;
};

// The grid: fixed header row and label column, 160 steps of 10 pixels, rows of 24 pixels.
// The cursor never leaves row 1, columns 1 to 160.
class BarRollView : public QTableView {
    Q_OBJECT
  public:
    BarRollView(BarRollCells& cells, QWidget* parent = nullptr);

    // Shows the model's cells and cursor.
    void refresh();
    // The pitch marks by column (see BarRollDelegate::pitchMarks); repaints when they changed.
    void showPitchMarks(std::vector<PitchMark> columns);
    const std::vector<PitchMark>& pitchMarks() const { return delegate_->pitchMarks; }

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    BarRollCells& cells_;
    BarRollModel* model_;
    BarRollDelegate* delegate_;
    int shownPlayingColumn_ = -1;
};

}  // namespace kavrel
