#include "MelodyTableModel.h"

#include <QColor>

#include <utility>

namespace kavrel {

namespace {

const char* const kColumnCaptions[kFieldCount] = {"タイミング", "間隔", "補正値", "音符長",
                                                  "O",          "音階", "note"};

}  // namespace

MelodyTableModel::MelodyTableModel(MelodyList& melody, const RowMarks& marks, QObject* parent)
    : QAbstractTableModel(parent), melody_(melody), marks_(marks), shownRows_(melody.size()) {
    melody_.setObserver([this](const MelodyChange& change) { onChange(change); });
}

int MelodyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int MelodyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kFieldCount);
}

QVariant MelodyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= melody_.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            if (index.row() == playingRow_ && index.column() == 0) {
                return QStringLiteral("♪");
            }
            return QString::fromStdString(
                melody_.field(index.row(), static_cast<Field>(index.column())));
        case Qt::ForegroundRole:
            return QColor(marks_.isMarked(index.row()) || doubleTapShown(index) ? Qt::red
                                                                                : Qt::black);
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

bool flagged(const std::vector<bool>& flags, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < flags.size() &&
           flags[static_cast<std::size_t>(row)];
}

}  // namespace

bool MelodyTableModel::doubleTapShown(const QModelIndex& index) const {
    return index.column() == static_cast<int>(Field::Interval) && flagged(doubleTaps_, index.row());
}

void MelodyTableModel::setLikelyDoubleTaps(std::vector<bool> rows) {
    const std::vector<bool> before = std::exchange(doubleTaps_, std::move(rows));
    for (int row = 0; row < shownRows_; ++row) {
        if (flagged(before, row) != flagged(doubleTaps_, row)) {
            const QModelIndex cell = index(row, static_cast<int>(Field::Interval));
            emit dataChanged(cell, cell, {Qt::ForegroundRole});
        }
    }
}

void MelodyTableModel::setPlayingRow(int row) {
    if (row == playingRow_) {
        return;
    }
    const int before = std::exchange(playingRow_, row);
    for (int r : {before, row}) {
        if (r >= 0 && r < shownRows_) {
            emit dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole, Qt::AccessibleTextRole});
        }
    }
}

// The list tells us after the fact; the views learn the new row count between begin and end.
void MelodyTableModel::onChange(const MelodyChange& change) {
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
