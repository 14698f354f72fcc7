#pragma once

#include "FolderLister.h"
#include "FolderWatcher.h"
#include "ListRows.h"
#include "ShellItemData.h"
#include "ShellLocation.h"

#include <QAbstractTableModel>
#include <QSet>

// The rows of one list: the entries of a file-system folder or the items of a virtual one,
// in four columns (Name, Size, Type, Modified), folders first and sorted by a column.
//
// All reading, filtering, sorting and comparing runs on the lister's worker thread; the
// model only applies finished results, in O(changed rows) for a few changes and O(n) for a
// reordering, never O(n log n). The model watches its folder and brings itself up to date
// after a change made by any program, keeping the selection and the current item (they are
// persistent indexes) where the entries still exist: the entries the watch names are looked
// at again alone (a patch: rows inserted, removed or changed in place, never a reset), and
// the folder is read again only when the watch lost events or the changes pile up past a
// share of the folder. Every row keeps the size and date the listing read, so that totals
// can follow the row signals without asking the file system again.
//
// Rows are compact (see ListRow): the display texts are made when a view asks for them.
// Items cut to the clipboard are shown dimmed (CutRole), following every clipboard change.
// GUI thread only.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RawNameRole = Qt::UserRole + 1, // QByteArray: the name as on disk
        IsFolderRole,                   // bool
        CutRole,                        // bool: cut to the clipboard and not yet pasted
    };

    explicit FileListModel(QObject* parent = nullptr);
    ~FileListModel() override;

    // Shows folder: the rows go at once, the new ones come when read; fillComplete follows.
    // The same folder again is re-read like refresh().
    void setFolder(const ShellLocation& folder);
    ShellLocation folder() const { return folder_; }
    // Reads the folder again; fillComplete follows. Rows that stay keep their selection.
    void refresh();
    // The file filter (see FileNameMask). A new value re-reads the folder; the same does
    // nothing. Kept when the folder changes.
    void setFilter(const QString& filter);
    QString filter() const { return filter_; }
    // Looks at these entries (raw names) again at once, as a change the watch reported;
    // fillComplete follows. For a change the list made itself. File-system folders only.
    void updateEntries(const QList<QByteArray>& names);
    // Whether a read or an update is under way or due (fillComplete will follow).
    bool isFilling() const;
    // 0, or the errno of the last read's failure.
    int lastError() const { return lastError_; }
    // False while the read under way has made no progress for a while: its file system does
    // not answer (FolderLister).
    bool isResponding() const { return lister_.isResponding(); }
    // The least time between two updates that follow changes in the folder; the first change
    // after a quiet spell is followed at once.
    void setChangePause(int milliseconds) { watcher_.setPause(milliseconds); }

    ShellItemData shellItem(int row) const;
    QByteArray rawName(int row) const;
    bool isFolder(int row) const;
    // The size the listing read for the row's file; 0 for a folder, an item of a virtual
    // folder and a size not known (a dangling link). O(1).
    qint64 fileBytes(int row) const;
    // The row of the entry named name (raw bytes), or -1. O(rows).
    int rowOfName(QByteArrayView name) const;
    ListSortOrder sortOrder() const { return order_; }

    // The views ask for every row's index and flags when they lay the rows out: both are
    // kept to a few compares.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the item in its folder (RenameInFolder, never replacing another entry); the
    // row follows once the folder has been read again. Raises Failure when the rename is
    // refused; returns false when the name did not change. Call it from code that catches
    // (the list's name delegate does): an exception must not unwind through Qt's frames.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sorts on the worker; the rows are reordered when it is done (layoutChanged).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After every fill: a new folder, refresh(), a new filter, and each update after a change
    // inside the folder.
    void fillComplete();
    // Writes and new attributes inside the folder are followed from now on: a moment after
    // its first rows are read (entries made, removed and renamed are followed from the start).
    void contentsWatched();
    void respondingChanged(bool responding);

private:
    struct Rename {
        QByteArray from;
        QByteArray to;
    };
    enum class Work { None, Reading, Patching, Sorting }; // the request in flight
    // Below this many changed entries a patch never gives way to a read.
    static constexpr int kFewestToRead = 1024;

    bool isRow(const QModelIndex& index) const;
    int shownRows() const {
        return next_ ? boundary_ + (current_->size() - oldStart_) : current_->size();
    }
    const ListRow& rowAt(int row, const ListSnapshot*& snapshot) const;
    // A request about what the rows show now, in order.
    ListRequest requestOn(const ListSortOrder& order) const;
    void startRead(Rename rename = {});
    void startPatch();
    void startSort();
    void startNext();
    void onListed(const ListResult& result);
    void onFinished(int error);
    void onFolderChanged(const QList<FolderChange>& changes);
    void apply(const ListResult& result);
    void applyHunks(const ListResult& result);
    void applyReorder(const ListResult& result);
    QString displayText(const ListSnapshot& snapshot, const ListRow& row, int column) const;
    bool isCut(const ListSnapshot& snapshot, const ListRow& row) const;
    void onCutChanged();

    FolderLister lister_;
    FolderWatcher watcher_;
    ShellLocation folder_;
    QString filter_;
    ListSortOrder order_;     // the order asked for
    ListSnapshotPtr current_; // what the rows show
    Work work_ = Work::None;
    bool readWanted_ = false;        // the watch lost track of the folder
    QSet<QByteArray> namesWanted_;   // entries to look at again once the lister is free
    Rename renameWanted_;            // among namesWanted_: a rename made in the list
    qsizetype patchedSinceRead_ = 0; // entries patched since the folder was last read
    int lastError_ = 0;

    // While the hunks of one change are applied, rows before boundary_ come from next_, the
    // rest from current_ starting at oldStart_.
    const ListSnapshot* next_ = nullptr;
    int boundary_ = 0;
    int oldStart_ = 0;
};
