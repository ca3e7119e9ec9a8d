#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

#include "editing/ListMarks.h"
#include "form/PitchSuggestions.h"
#include "model/MelodyList.h"

namespace kavrel {

// Shows the melody list in the list view: seven text columns, marked rows in red, and the
// interval of a likely double tap in red, pitches suggested from the song in blue (doubtful ones
// in orange, with "?").
class MelodyTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    MelodyTableModel(MelodyList& melody, const RowMarks& marks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Marks live beside the list; repaint the rows after they changed.
    void marksChanged();
    // The row the preview sounds shows "♪" in place of its timing; -1 for none.
    void setPlayingRow(int row);
    // One flag per row: its interval is a likely double tap (see likelyDoubleTapRows).
    void setLikelyDoubleTaps(std::vector<bool> rows);
    // One mark per row: a pitch suggested from the song shows in its own colour, a doubtful
    // one in another with "?" after its name.
    void setPitchMarks(std::vector<PitchMark> rows);

    static const QColor kSuggestedColour;
    static const QColor kDoubtfulColour;

  private:
    void onChange(const MelodyChange& change);
    bool doubleTapShown(const QModelIndex& index) const;
    PitchMark pitchMarkAt(int row) const;

    MelodyList& melody_;
    const RowMarks& marks_;
    RowMarks shownMarks_;  // the marks the views were last told of
    int shownRows_ = 0;    // the row count the views know of
    int playingRow_ = -1;
    std::vector<bool> doubleTaps_;
    std::vector<PitchMark> pitchMarks_;
};

}  // namespace kavrel
