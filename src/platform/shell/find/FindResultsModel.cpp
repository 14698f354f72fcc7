/*
 * Holds the found items and their file type numbers in two vectors that share one row index, so
 * both must grow and be cleared together. append() works out each type once, and data() then only
 * looks up the icon, while texts are formatted whenever the view asks. SortRole returns sizes and
 * times as plain numbers for the proxy to compare.
 */
#include "FindResultsModel.h"

#include "platform/shell/FileTypes.h"

#include <QDateTime>
#include <QLocale>

void FindResultsModel::append(const QList<FoundItem>& items) {
    // An empty batch would announce a backward range: with 5 rows, first 5 and last 4.
    if (items.isEmpty())
        return;
    const int first = int(items_.size());
    // Both ends are inclusive: 3 items added to 5 rows are announced as 5 to 7, before the vectors
    // change.
    beginInsertRows({}, first, first + int(items.size()) - 1);
    FileTypes& types = FileTypes::instance();
    for (const FoundItem& item : items) {
        DirectoryEntry entry;
        entry.name = item.name;
        entry.isFolder = item.isFolder;
        entry.isSymlink = item.isSymlink;
        entry.mode = item.mode;
        types_.push_back(types.typeOf(entry));
        items_.push_back(item);
    }
    endInsertRows();
}

void FindResultsModel::clear() {
    beginResetModel();
    items_.clear();
    types_.clear();
    endResetModel();
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    // Only the invalid root index has rows; a valid parent is a cell, and cells of a table have no
    // children.
    return parent.isValid() ? 0 : int(items_.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FoundItem& item = items_[size_t(index.row())];
    switch (index.column()) {
    case Name:
        if (role == Qt::DisplayRole || role == SortRole)
            return QString::fromUtf8(item.name);
        if (role == Qt::DecorationRole)
            return FileTypes::instance().icon(types_[size_t(index.row())], item.isSymlink);
        break;
    case Folder:
        if (role == Qt::DisplayRole || role == SortRole)
            return QString::fromUtf8(item.folder);
        break;
    case Size:
        if (role == SortRole)
            return item.size;
        // A folder's size cell is blank, yet the row still sorts by its stored number.
        if (role == Qt::DisplayRole)
            return item.isFolder ? QString()
                                 : QLocale().formattedDataSize(item.size, 1,
                                                               QLocale::DataSizeTraditionalFormat);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Modified:
        if (role == SortRole)
            return item.modified;
        if (role == Qt::DisplayRole)
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(item.modified),
                                      QLocale::ShortFormat);
        break;
    }
    // Roles a column does not handle end here, and an invalid QVariant leaves the view to its
    // defaults.
    return {};
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Name");
    case Folder:
        return tr("In Folder");
    case Size:
        return tr("Size");
    case Modified:
        return tr("Modified");
    }
    return {};
}
