/*
 * Shows a folder's rows from an immutable-looking snapshot that is swapped whenever the lister
 * delivers a result. Requests run one at a time, tracked by work_: changes reported by the
 * watcher, renames and sorts are noted as wanted, and startNext picks the next request once the
 * lister is free. Results arrive through onListed and are applied as hunks or as a reordering;
 * onFinished then closes the request and calls startNext again. The view functions reach rows
 * through rowAt, which also gives right answers halfway through a change, when the rows come
 * partly from the new snapshot and partly from the old.
 */
#include "FileListModel.h"

#include "FileTypes.h"
#include "RenameInFolder.h"
#include "platform/errors/Failure.h"
#include "verbs/DimmedIcon.h"
#include "verbs/ShellClipboard.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace {

// "512 bytes", "1.5 KB", "153 KB", "4.7 GB": bytes for humans, in units of 1024.
QString sizeText(qint64 bytes) {
    const QLocale locale;
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte")
                          : locale.toString(bytes) + QStringLiteral(" bytes");
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // 1536 bytes give 1.5 and show as "1.5 KB". From 99.95 on, one decimal would round to "100.0",
    // so the decimals go. 1,048,064 bytes are 1023.5 KB, which would round to 1024, so they become
    // "1.0 MB". The unit stops at EB, the last in the array.
    double value = double(bytes) / 1024;
    int unit = 0;
    for (;;) {
        const int decimals = value < 99.95 ? 1 : 0;
        // Move up a unit when rounding would show 1024 of this one.
        if (value >= 1023.5 && unit < 5) {
            value /= 1024;
            ++unit;
            continue;
        }
        return locale.toString(value, 'f', decimals) + u' ' + QLatin1String(units[unit]);
    }
}

} // namespace

// current_ starts as an empty snapshot rather than null, so the view functions can use it before a
// folder is set.
FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , watcher_(FolderWatcher::Watch::Contents)
    , current_(EmptySnapshot()) {
    connect(&lister_, &FolderLister::listed, this, &FileListModel::onListed);
    connect(&lister_, &FolderLister::finished, this, &FileListModel::onFinished);
    connect(&lister_, &FolderLister::respondingChanged, this, &FileListModel::respondingChanged);
    connect(&watcher_, &FolderWatcher::changed, this, &FileListModel::onFolderChanged);
    // A watch can be confirmed after the list has moved on to another folder; such a late report
    // is dropped.
    connect(&watcher_, &FolderWatcher::contentsWatched, this, [this](const QByteArray& path) {
        if (folder_.isFileSystem() && path == folder_.path())
            emit contentsWatched();
    });
    connect(&ShellClipboard::instance(), &ShellClipboard::cutChanged, this,
            &FileListModel::onCutChanged);
}

FileListModel::~FileListModel() = default;

void FileListModel::setFolder(const ShellLocation& folder) {
    // A null folder is let through even when it equals the current one, so that it takes the path
    // that clears the rows and ends in fillComplete.
    if (folder == folder_ && !folder.isNull()) {
        refresh();
        return;
    }
    beginResetModel();
    folder_ = folder;
    // Empty, but already tied to the new folder: the read that follows is compared against it and
    // arrives as inserted rows.
    current_ = EmptySnapshot(folder);
    endResetModel();
    // Watch before reading, so that nothing made meanwhile is missed.
    watcher_.setFolders(folder.isFileSystem() ? QList<QByteArray>{folder.path()}
                                              : QList<QByteArray>{});
    startRead();
}

void FileListModel::refresh() {
    if (folder_.isFileSystem())
        watcher_.addFolder(folder_.path()); // watched again if it was made anew
    startRead();
}

void FileListModel::setFilter(const QString& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    startRead();
}

// Names gather in a set, so an entry reported several times is looked at once. While the lister is
// busy they wait there for onFinished.
void FileListModel::updateEntries(const QList<QByteArray>& names) {
    if (!folder_.isFileSystem() || names.isEmpty())
        return;
    for (const QByteArray& name : names)
        namesWanted_.insert(name);
    startNext();
}

// Sorting does not count, since no fillComplete follows a sort; this has to agree with the test in
// onFinished.
bool FileListModel::isFilling() const {
    return work_ == Work::Reading || work_ == Work::Patching || readWanted_ ||
           !namesWanted_.isEmpty();
}

// A full read covers everything that was waiting, so the wanted names and the patch count are
// cleared. It may be called during another request, which it replaces. The rename is taken by
// value because startNext passes renameWanted_, which is reset here. Without a folder there is
// nothing to wait for: the request is cancelled and fillComplete is sent at once.
void FileListModel::startRead(Rename rename) {
    readWanted_ = false;
    namesWanted_.clear();
    renameWanted_ = {};
    patchedSinceRead_ = 0;
    if (folder_.isNull()) {
        lister_.cancel();
        work_ = Work::None;
        lastError_ = 0;
        emit fillComplete();
        return;
    }
    // Uses the order asked for, so a read also settles a sort that was waiting.
    ListRequest request = requestOn(order_);
    request.renamedFrom = rename.from;
    request.renamedTo = rename.to;
    work_ = Work::Reading;
    lister_.start(request);
}

ListRequest FileListModel::requestOn(const ListSortOrder& order) const {
    ListRequest request;
    request.folder = folder_;
    request.filter = filter_;
    request.order = order;
    // The result is a difference from this snapshot; apply checks that the rows still show it.
    request.base = current_;
    return request;
}

// Keeps the order the rows have now, even when another was asked for. startNext sees the
// difference once the patch is done and sorts then.
void FileListModel::startPatch() {
    ListRequest request = requestOn(current_->order);
    request.names = namesWanted_.values();
    request.renamedFrom = renameWanted_.from;
    request.renamedTo = renameWanted_.to;
    // Counted before the set is emptied; startNext compares the sum with the folder's size.
    patchedSinceRead_ += int(namesWanted_.size());
    namesWanted_.clear();
    renameWanted_ = {};
    work_ = Work::Patching;
    lister_.start(request);
}

void FileListModel::startSort() {
    ListRequest request = requestOn(order_);
    // Nothing is read from the file system: the rows to sort are those of the request's base.
    request.read = false;
    work_ = Work::Sorting;
    lister_.start(request);
}

// Chooses one request by priority: a read, then a patch, then a sort. It may be called at any
// time, since it does nothing while a request is in flight.
void FileListModel::startNext() {
    if (work_ != Work::None)
        return; // onFinished comes back here
    // With 10,000 rows, a read takes over above 5000 names at once or above 10,000 patched since
    // the last read. With 100 rows the fixed floors of 1024 and 4096 apply instead.
    const qsizetype rows = current_->rows.size();
    // Entries looked at one by one cost about what a read costs for each; past a share of
    // the folder, or once the patches since the last read add up to the folder, read it.
    const bool tooMany = namesWanted_.size() > qMax<qsizetype>(kFewestToRead, rows / 2) ||
                         patchedSinceRead_ > qMax<qsizetype>(4 * kFewestToRead, rows);
    if (readWanted_ || (!namesWanted_.isEmpty() && tooMany))
        startRead(renameWanted_);
    else if (!namesWanted_.isEmpty())
        startPatch();
    else if (current_->order != order_)
        startSort();
}

void FileListModel::sort(int column, Qt::SortOrder order) {
    // Qt passes column -1 for "no sorting"; the present order is kept then.
    if (column < 0 || column >= ListColumnCount)
        return;
    order_ = {column, order};
    // Work under way finishes first, in the order it began with.
    startNext();
}

void FileListModel::onFolderChanged(const QList<FolderChange>& changes) {
    if (!folder_.isFileSystem())
        return;
    for (const FolderChange& change : changes) {
        if (change.folder != folder_.path())
            continue;
        // The watcher lost track, so names alone cannot bring the rows up to date.
        if (change.everything)
            readWanted_ = true;
        // Entries that came or went and entries written to are treated alike: the lookup finds out
        // what became of each.
        for (const QList<QByteArray>* names : {&change.names, &change.touched})
            for (const QByteArray& name : *names)
                namesWanted_.insert(name);
    }
    startNext();
}

void FileListModel::onListed(const ListResult& result) {
    apply(result);
    // Once the first rows are in, so that the kernel's pass over the folder for this watch
    // does not hold up the read of them.
    if (result.partial && folder_.isFileSystem())
        watcher_.watchContents(folder_.path());
}

void FileListModel::onFinished(int error) {
    // Must be taken before work_ is cleared. A sort leaves lastError_ as the last read or patch
    // set it.
    const bool updated = work_ == Work::Reading || work_ == Work::Patching;
    // Cleared before startNext, which would otherwise return at once and leave the waiting changes
    // undone.
    work_ = Work::None;
    if (updated) {
        lastError_ = error;
        // A folder that could not be watched before (made since, or back again) is now.
        if (error == 0 && folder_.isFileSystem()) {
            watcher_.addFolder(folder_.path());
            watcher_.watchContents(folder_.path());
        }
    }
    // Changes seen meanwhile, or a sort asked for meanwhile, come next.
    startNext();
    // Sent after startNext, so that a receiver asking isFilling learns whether another fill has
    // already begun.
    if (updated)
        emit fillComplete();
}

// Row positions in a change hold only for the snapshot it was made from. If the rows show another
// one, the model is reset, which costs the selection but cannot misplace rows.
void FileListModel::apply(const ListResult& result) {
    if (result.base != current_) {
        // Never expected: the lister answers only the latest request, made on current_.
        beginResetModel();
        current_ = result.snapshot;
        endResetModel();
        return;
    }
    if (result.change->reorder)
        applyReorder(result);
    else
        applyHunks(result);
}

// Each hunk is applied as a removal and then an insertion, with the row count right at every
// signal. Take A B C D becoming A X Y C D: one row is replaced by two at position 1. The removal
// sets boundary_ to 1 and oldStart_ to 2, showing A C D, 3 rows. The insertion sets boundary_ to
// 3, showing 3 + (4 - 2) = 5 rows.
void FileListModel::applyHunks(const ListResult& result) {
    const ListChange& change = *result.change;
    next_ = result.snapshot.get();
    boundary_ = 0;
    oldStart_ = 0;
    for (const ListHunk& hunk : change.hunks) {
        if (hunk.oldCount > 0) {
            // The new position is right for a removal too, because the hunks before this one are
            // already applied.
            beginRemoveRows({}, hunk.newPos, hunk.newPos + hunk.oldCount - 1);
            boundary_ = hunk.newPos;
            oldStart_ = hunk.oldPos + hunk.oldCount;
            endRemoveRows();
        }
        if (hunk.newCount > 0) {
            beginInsertRows({}, hunk.newPos, hunk.newPos + hunk.newCount - 1);
            // Moved between the begin and end calls: receivers of the first signal must still see
            // the old rows, those of the second the new.
            boundary_ = hunk.newPos + hunk.newCount;
            oldStart_ = hunk.oldPos + hunk.oldCount;
            endInsertRows();
        }
    }
    // Both assignments belong together, with no signal in between: rowAt and shownRows combine
    // current_ with next_ and would mix up the rows.
    current_ = result.snapshot;
    next_ = nullptr;
    // Rows whose size, date or type changed in place, in runs.
    for (size_t k = 0; k < change.changed.size();) {
        // Rows 3, 4, 5 and 9 give two signals, for 3 to 5 and for 9. This comes after the swap, as
        // the positions are those of the new snapshot.
        size_t end = k + 1;
        while (end < change.changed.size() && change.changed[end] == change.changed[end - 1] + 1)
            ++end;
        emit dataChanged(index(change.changed[k], 0),
                         index(change.changed[end - 1], ListColumnCount - 1));
        k = end;
    }
}

void FileListModel::applyReorder(const ListResult& result) {
    const std::vector<int>& oldToNew = result.change->oldToNew;
    emit layoutAboutToBeChanged();
    // Collected before the swap, while their rows still mean positions in the old snapshot.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    const int newCount = result.snapshot->size();
    for (const QModelIndex& index : from) {
        // An old row without a new place gives an invalid index, which takes it out of the
        // selection.
        const int row = index.row() < int(oldToNew.size()) ? oldToNew[index.row()] : -1;
        // createIndex is used directly because index() would check the new row against the old row
        // count, current_ not being swapped yet.
        to.append(row >= 0 && row < newCount ? createIndex(row, index.column()) : QModelIndex());
    }
    current_ = result.snapshot;
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

bool FileListModel::isRow(const QModelIndex& index) const {
    // A table's indexes have no parent: no need to ask (views ask for every row).
    return index.isValid() && index.model() == this && index.row() < shownRows() &&
           index.column() < ListColumnCount;
}

// Also hands back the snapshot the row belongs to, since the row's name and item must be looked up
// in that same one. The row must be in range. In the example at applyHunks, after the insertion
// row 3 lies at the boundary and maps to old row 2, which is C.
const ListRow& FileListModel::rowAt(int row, const ListSnapshot*& snapshot) const {
    if (next_ && row < boundary_) {
        snapshot = next_;
        return next_->rows[row];
    }
    snapshot = current_.get();
    return current_->rows[next_ ? oldStart_ + (row - boundary_) : row];
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= shownRows() || column < 0 ||
        column >= ListColumnCount)
        return {};
    return createIndex(row, column);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : shownRows();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListColumnCount;
}

QString FileListModel::displayText(const ListSnapshot& snapshot, const ListRow& row,
                                   int column) const {
    switch (column) {
    case NameColumn:
        // For display only: bytes that are not UTF-8 are replaced here, so RawNameRole is the one
        // to use for file operations.
        return QString::fromUtf8(snapshot.name(row));
    case SizeColumn:
        // Folders show no size; volumes in Computer show their capacity.
        if (row.size < 0 || (row.isFolder() && !(row.flags & ListRow::Virtual)))
            return {};
        return sizeText(row.size);
    case TypeColumn:
        return FileTypes::instance().name(row.type);
    case ModifiedColumn:
        // A negative date means unknown, as for a mount that does not answer, and shows as blank.
        if (row.modified < 0)
            return {};
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(row.modified),
                                  QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!isRow(index))
        return {};
    const ListSnapshot* snapshot = nullptr;
    const ListRow& row = rowAt(index.row(), snapshot);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*snapshot, row, index.column());
    case Qt::EditRole:
        if (index.column() == NameColumn)
            return displayText(*snapshot, row, NameColumn);
        return {};
    case Qt::DecorationRole:
        if (index.column() == NameColumn) {
            const QIcon icon = FileTypes::instance().icon(row.type, row.flags & ListRow::Symlink);
            return isCut(*snapshot, row) ? DimmedIcon(icon) : icon;
        }
        return {};
    // Cut items and those not responding share the disabled text colour. The latter may be flagged
    // on a virtual item or on the row itself.
    case Qt::ForegroundRole: {
        const VirtualItem* item = snapshot->item(row);
        if (isCut(*snapshot, row) || (item && item->notResponding) ||
            (row.flags & ListRow::NotResponding))
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    }
    case CutRole:
        return isCut(*snapshot, row);
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::ToolTipRole:
        // An item's own tooltip goes before the general one about not responding.
        if (const VirtualItem* item = snapshot->item(row); item && !item->toolTip.isEmpty())
            return item->toolTip;
        if (row.flags & ListRow::NotResponding)
            return tr("%1 is not responding").arg(QString::fromUtf8(snapshot->name(row)));
        return {};
    case RawNameRole:
        // Copied out of the snapshot, so the value stays valid after the rows change.
        return snapshot->name(row).toByteArray();
    case IsFolderRole:
        return row.isFolder();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case SizeColumn:
            return tr("Size");
        case TypeColumn:
            return tr("Type");
        case ModifiedColumn:
            return tr("Modified");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && section == SizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!isRow(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The rows of a file-system folder are its entries, those of a virtual one its items.
    if (index.column() == NameColumn && current_->folder.isFileSystem())
        flags |= Qt::ItemIsEditable;
    return flags;
}

ShellItemData FileListModel::shellItem(int row) const {
    ShellItemData data;
    if (row < 0 || row >= rowCount())
        return data;
    const ListSnapshot* snapshot = nullptr;
    const ListRow& r = rowAt(row, snapshot);
    data.name = snapshot->name(r).toByteArray();
    data.folder = r.isFolder();
    data.symlink = r.flags & ListRow::Symlink;
    data.size = r.size;
    data.modified = r.modified;
    // A virtual item leads to its own target, which may lie anywhere; an ordinary entry is a child
    // of the snapshot's folder.
    if (const VirtualItem* item = snapshot->item(r)) {
        data.virtualItem = true;
        data.location = item->target;
    } else {
        data.location = snapshot->folder.child(data.name);
    }
    return data;
}

QByteArray FileListModel::rawName(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const ListSnapshot* snapshot = nullptr;
    const ListRow& r = rowAt(row, snapshot);
    return snapshot->name(r).toByteArray();
}

// Compares raw bytes, so names that look alike on screen stay distinct.
int FileListModel::rowOfName(QByteArrayView name) const {
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const ListSnapshot* snapshot = nullptr;
        const ListRow& r = rowAt(row, snapshot);
        if (snapshot->name(r) == name)
            return row;
    }
    return -1;
}

// The tests run from cheap to costly, since views ask this for several roles of each cell they
// draw.
bool FileListModel::isCut(const ListSnapshot& snapshot, const ListRow& row) const {
    const ShellClipboard& clipboard = ShellClipboard::instance();
    if (!clipboard.hasCut())
        return false;
    if (const VirtualItem* item = snapshot.item(row))
        return item->target.isFileSystem() && clipboard.isCut(item->target.path());
    // Most folders hold nothing cut: one lookup spares building each row's path.
    if (!snapshot.folder.isFileSystem() || !clipboard.hasCutIn(snapshot.folder.path()))
        return false;
    return clipboard.isCut(snapshot.folder.child(snapshot.name(row).toByteArray()).path());
}

void FileListModel::onCutChanged() {
    const int rows = rowCount();
    // With no rows there is no valid index to name in the signal. Listing the roles tells views
    // that the texts are unchanged.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ListColumnCount - 1),
                         {Qt::DecorationRole, Qt::ForegroundRole, CutRole});
}

bool FileListModel::isFolder(int row) const {
    if (row < 0 || row >= rowCount())
        return false;
    const ListSnapshot* snapshot = nullptr;
    return rowAt(row, snapshot).isFolder();
}

qint64 FileListModel::fileBytes(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    const ListSnapshot* snapshot = nullptr;
    const ListRow& r = rowAt(row, snapshot);
    // An unknown size is stored as -1 and counted as 0, so that it does not lower a sum.
    return r.isFolder() || (r.flags & ListRow::Virtual) ? 0 : qMax(r.size, qint64(0));
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ListSnapshot* snapshot = nullptr;
    const ListRow& row = rowAt(index.row(), snapshot);
    const QString typed = value.toString();
    // The shown name of a name that is not UTF-8 differs from its bytes: typing nothing new
    // must leave the bytes alone.
    if (typed == QString::fromUtf8(snapshot->name(row)))
        return false;
    const QByteArray from = snapshot->name(row).toByteArray();
    const QByteArray to = typed.toUtf8();
    // A Failure raised here leaves the model as it was, as nothing has been noted or started yet.
    RenameInFolderBriefly(snapshot->folder.path(), from, to);
    // Looked at again at once rather than after the watcher's pause, naming the item's new
    // name so that it keeps its selection. A read under way may have seen either name: it
    // starts again, told of the rename.
    if (work_ == Work::Reading) {
        startRead({from, to});
    } else {
        // Set before updateEntries, which may start the patch at once and send the rename along.
        // Both names are looked at: the old one to find it gone, the new one to find it present.
        renameWanted_ = {from, to};
        updateEntries({from, to});
    }
    return true;
}
