/*
 * Presents the melody list to Qt's views, working out text and colour per cell when asked. Changes
 * of the list arrive through the observer set in the constructor, and onChange turns them into
 * model signals. Marks, double taps, pitch marks and the playing row lie outside the list; their
 * methods compare old state with new and announce just the cells that differ. The views must never
 * be told of rows beyond shownRows_, the count they last learned.
 */
#include "MelodyTableModel.h"

#include <QColor>

#include <utility>

namespace kavrel {

namespace {

// In the order of Field, because a column number is cast straight to a Field elsewhere.
const char* const kColumnCaptions[kFieldCount] = {"タイミング", "間隔", "補正値", "音符長",
                                                  "O",          "音階", "note"};

// Relies on Octave being followed by pitch fields only.
bool isPitchColumn(int column) {
    return column >= static_cast<int>(Field::Octave);
}

}  // namespace

const QColor MelodyTableModel::kSuggestedColour(0, 80, 210);
const QColor MelodyTableModel::kDoubtfulColour(215, 110, 0);

// Both the list and the marks are held by reference and must outlive the model.
MelodyTableModel::MelodyTableModel(MelodyList& melody, const RowMarks& marks, QObject* parent)
    : QAbstractTableModel(parent), melody_(melody), marks_(marks), shownRows_(melody.size()) {
    melody_.setObserver([this](const MelodyChange& change) { onChange(change); });
}

// A valid parent is a cell, and cells of a flat table have no children.
int MelodyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int MelodyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kFieldCount);
}

QVariant MelodyTableModel::data(const QModelIndex& index, int role) const {
    // Checked against the list itself, not shownRows_: after a removal the list is already shorter
    // while the views may still ask for the old rows.
    if (!index.isValid() || index.row() >= melody_.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            if (index.row() == playingRow_ && index.column() == 0) {
                return QStringLiteral("♪");
            }
            QString text = QString::fromStdString(
                melody_.field(index.row(), static_cast<Field>(index.column())));
            if (index.column() == static_cast<int>(Field::PitchName) &&
                pitchMarkAt(index.row()) == PitchMark::Doubtful) {
                text += u'?';
            }
            return text;
        }
        case Qt::ForegroundRole: {
            // Red comes first, so a marked row hides the colours of its pitch marks.
            if (marks_.isMarked(index.row()) || doubleTapShown(index)) {
                return QColor(Qt::red);
            }
            const PitchMark mark =
                isPitchColumn(index.column()) ? pitchMarkAt(index.row()) : PitchMark::None;
            return mark == PitchMark::Suggested  ? kSuggestedColour
                   : mark == PitchMark::Doubtful ? kDoubtfulColour
                                                 : QColor(Qt::black);
        }
        default:
            return {};
    }
}

QVariant MelodyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && section >= 0 &&
        section < static_cast<int>(kFieldCount)) {
        return QString::fromUtf8(kColumnCaptions[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// marks_ is read live and keeps no earlier state, so shownMarks_ remembers what was announced. It
// is updated for rows past the end of the list too, but those send no signal.
void MelodyTableModel::marksChanged() {
    for (int row = 0; row < RowMarks::kCount; ++row) {
        if (marks_.isMarked(row) == shownMarks_.isMarked(row)) {
            continue;
        }
        shownMarks_.set(row, marks_.isMarked(row));
        if (row < shownRows_) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
        }
    }
}

namespace {

// A row outside the flags counts as unflagged, so the vector may be shorter than the list: with 3
// flags, rows 3 and up are plain.
bool flagged(const std::vector<bool>& flags, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < flags.size() &&
           flags[static_cast<std::size_t>(row)];
}

}  // namespace

bool MelodyTableModel::doubleTapShown(const QModelIndex& index) const {
    return index.column() == static_cast<int>(Field::Interval) && flagged(doubleTaps_, index.row());
}

void MelodyTableModel::setLikelyDoubleTaps(std::vector<bool> rows) {
    // The new flags are in place before any signal goes out, since a view may read data() while
    // handling it.
    const std::vector<bool> before = std::exchange(doubleTaps_, std::move(rows));
    for (int row = 0; row < shownRows_; ++row) {
        if (flagged(before, row) != flagged(doubleTaps_, row)) {
            const QModelIndex cell = index(row, static_cast<int>(Field::Interval));
            emit dataChanged(cell, cell, {Qt::ForegroundRole});
        }
    }
}

PitchMark MelodyTableModel::pitchMarkAt(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < pitchMarks_.size()
               ? pitchMarks_[static_cast<std::size_t>(row)]
               : PitchMark::None;
}

void MelodyTableModel::setPitchMarks(std::vector<PitchMark> rows) {
    const std::vector<PitchMark> before = std::exchange(pitchMarks_, std::move(rows));
    for (int row = 0; row < shownRows_; ++row) {
        const auto at = [row](const std::vector<PitchMark>& marks) {
            return static_cast<std::size_t>(row) < marks.size()
                       ? marks[static_cast<std::size_t>(row)]
                       : PitchMark::None;
        };
        if (at(before) != at(pitchMarks_)) {
            // The text roles are included because a doubtful pitch also gains or loses its "?".
            emit dataChanged(index(row, static_cast<int>(Field::Octave)),
                             index(row, columnCount() - 1),
                             {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ForegroundRole});
        }
    }
}

void MelodyTableModel::setPlayingRow(int row) {
    if (row == playingRow_) {
        return;
    }
    const int before = std::exchange(playingRow_, row);
    // The row left gets its timing back and the new one its "♪". Going from -1 to 4 repaints row 4
    // only.
    for (int r : {before, row}) {
        if (r >= 0 && r < shownRows_) {
            emit dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole, Qt::AccessibleTextRole});
        }
    }
}

// The list tells us after the fact; the views learn the new row count between begin and end.
void MelodyTableModel::onChange(const MelodyChange& change) {
    // Double taps, pitch marks and the playing row go by row number and aren't shifted here; after
    // an insertion or removal they apply to the new numbering until set again.
    switch (change.kind) {
        case MelodyChange::Kind::Inserted:
            beginInsertRows({}, change.first, change.last);
            shownRows_ = melody_.size();
            endInsertRows();
            break;
        case MelodyChange::Kind::Removed:
            beginRemoveRows({}, change.first, change.last);
            shownRows_ = melody_.size();
            endRemoveRows();
            break;
        case MelodyChange::Kind::FieldsChanged:
            // Without a list of roles, the signal covers them all.
            emit dataChanged(index(change.first, 0), index(change.last, columnCount() - 1));
            break;
        case MelodyChange::Kind::Reset:
            beginResetModel();
            shownRows_ = melody_.size();
            endResetModel();
            break;
    }
}

}  // namespace kavrel
