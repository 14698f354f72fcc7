#pragma once

#include "FileSearch.h"

#include <QAbstractTableModel>
#include <vector>

// The results of one search, in the order found: name, folder, size, modified. Rows are
// only ever appended (a batch at a time) or all cleared. GUI thread only.
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Folder, Size, Modified, ColumnCount };
    // The value a column sorts by: the name's text, the size in bytes, the time in ms.
    static constexpr int SortRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void append(const QList<FoundItem>& items); // O(batch)
    void clear();
    const FoundItem& item(int row) const { return items_[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<FoundItem> items_;
    std::vector<quint32> types_; // FileTypes numbers, for the icons
};
