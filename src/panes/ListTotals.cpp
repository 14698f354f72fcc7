#include "ListTotals.h"

#include "platform/shell/FileListModel.h"

#include <QItemSelectionModel>

ListTotals::ListTotals(const FileListModel* model, const QItemSelectionModel* selection,
                       QObject* parent)
    : QObject(parent)
    , model_(model)
    , selection_(selection) {
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListTotals::onRowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListTotals::onRowsRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListTotals::onDataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &ListTotals::resync);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListTotals::resync);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ListTotals::resync);
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &ListTotals::onSelectionChanged);
    resync();
}

void ListTotals::resync() {
    rows_.clear();
    rows_.insert(0, model_->rowCount(), [this](int row) { return model_->fileBytes(row); });
    selected_ = {};
    count(selection_->selection(), 1);
}

void ListTotals::onRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    // New rows come unselected: the selection model splits a range they land in.
    rows_.insert(first, last - first + 1,
                 [this, first](int k) { return model_->fileBytes(first + k); });
}

void ListTotals::onRowsRemoved(const QModelIndex& parent, int first, int last) {
    // The selection model has already taken the selected ones among them away from the
    // selection (selectionChanged, heard before the rows went), while the bytes still told.
    if (!parent.isValid())
        rows_.remove(first, last - first + 1);
}

void ListTotals::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    // Changes told by role (the cut marks) leave sizes alone; a size changes what is shown.
    if (topLeft.parent().isValid() || (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
        return;
    const int last = qMin(bottomRight.row(), rows_.size() - 1);
    for (int row = topLeft.row(); row <= last; ++row) {
        const qint64 change = rows_.set(row, model_->fileBytes(row));
        if (change != 0 && selection_->isSelected(model_->index(row, 0)))
            selected_.bytes += change;
    }
}

void ListTotals::onSelectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    count(deselected, -1);
    count(selected, 1);
}

void ListTotals::count(const QItemSelection& ranges, int sign) {
    for (const QItemSelectionRange& range : ranges) {
        if (!range.isValid() || range.left() > 0 || range.parent().isValid())
            continue;
        selected_.objects += sign * qint64(range.height());
        selected_.bytes += sign * rows_.sum(range.top(), range.bottom());
    }
}
