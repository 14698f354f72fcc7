#pragma once

#include "DirectoryEntry.h"
#include "FileNameMask.h"
#include "FileTypes.h"
#include "ShellLocation.h"
#include "VirtualFolders.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

// The rows of one listing, kept compact: a folder of a million entries holds a million rows
// (40 bytes each, plus the name bytes). A snapshot is immutable once built, so the worker
// and the model share it without copies or locks; a patched snapshot shares its name bytes
// with the one it was made from.

enum ListColumn { NameColumn = 0, SizeColumn, TypeColumn, ModifiedColumn, ListColumnCount };

struct ListSortOrder {
    int column = NameColumn;
    Qt::SortOrder order = Qt::AscendingOrder;
    friend bool operator==(const ListSortOrder&, const ListSortOrder&) = default;
};

struct ListRow {
    enum Flag : quint16 {
        Folder = 1,         // a folder or a link to one
        Symlink = 2,        // the entry itself is a symbolic link
        BrokenLink = 4,     // a link whose target is missing
        Virtual = 8,        // an item of a virtual folder (see ListSnapshot::items)
        NotResponding = 16, // a mount point whose file system did not answer
    };
    quint32 nameOffset = 0; // raw name bytes in the snapshot's names
    quint32 keyOffset = 0;  // sort key bytes: the case-folded name, or the name itself when
                            // it is plain ASCII (compared with ASCII letters folded)
    quint32 type = FileTypes::File;
    quint32 item = 0; // virtual rows: index into ListSnapshot::items
    quint16 nameLength = 0;
    quint16 keyLength = 0;
    quint16 flags = 0;
    qint64 size = -1;     // bytes; -1 when not shown
    qint64 modified = -1; // milliseconds since the epoch; -1 when not shown

    bool isFolder() const { return flags & Folder; }
    // Whether the two show the same size, date and type (names aside).
    bool sameData(const ListRow& other) const {
        return size == other.size && modified == other.modified && type == other.type &&
               flags == other.flags;
    }
};

// Raw name bytes in byte order (memcmp, then length): the order of identities.
int CompareRawNames(QByteArrayView a, QByteArrayView b);
// The bytes a name sorts by: the name itself when it is plain ASCII (compared with ASCII
// letters folded), else its case-folded form.
QByteArray ListSortKey(QByteArrayView name);

class ListSnapshot {
public:
    ShellLocation folder;
    ListSortOrder order;       // how rows are sorted
    std::vector<ListRow> rows; // in list order
    std::shared_ptr<const std::vector<char>> names;
    // Name bytes of rows that patches added; their offsets count on from the end of names.
    std::shared_ptr<const std::vector<char>> extras;
    std::shared_ptr<const std::vector<VirtualItem>> items; // virtual folders only

    int size() const { return int(rows.size()); }
    QByteArrayView name(const ListRow& row) const { return text(row.nameOffset, row.nameLength); }
    QByteArrayView key(const ListRow& row) const { return text(row.keyOffset, row.keyLength); }
    QByteArrayView text(quint32 offset, quint16 length) const {
        const size_t base = names->size();
        if (offset < base)
            return {names->data() + offset, length};
        return {extras->data() + (offset - base), length};
    }
    // The item of a virtual row; null for file-system rows.
    const VirtualItem* item(const ListRow& row) const {
        return (row.flags & ListRow::Virtual) && items ? &(*items)[row.item] : nullptr;
    }
};
using ListSnapshotPtr = std::shared_ptr<const ListSnapshot>;

// An empty listing of folder.
ListSnapshotPtr EmptySnapshot(const ShellLocation& folder = {});

// Builds a snapshot on a worker thread: O(1) amortised per entry (the file type of a new
// extension costs one lookup). Entries the mask leaves out are dropped; folders always stay,
// and a virtual folder keeps everything.
class ListBuilder {
public:
    ListBuilder(const ShellLocation& folder, const QString& filter);
    void add(const DirectoryEntry& entry);
    void add(const VirtualItem& item);
    int count() const { return int(rows_.size()); }
    // Sorts the rows (O(n log n)) and hands them over; the builder is empty afterwards.
    ListSnapshotPtr finish(const ListSortOrder& order);
    // The snapshot of the rows added so far, sorted, while the builder goes on: the first
    // rows of a big folder, shown before the rest is read. O(rows so far).
    ListSnapshotPtr peek(const ListSortOrder& order) const;

    // For a patch of base: the names of rows made from now on go after base's extras.
    void continueNames(const ListSnapshot& base);
    // The row of entry, its name stored here, or shared with named, a row of the same name;
    // false when the mask leaves it out.
    bool makeRow(const DirectoryEntry& entry, ListRow& row, const ListRow* named = nullptr);
    // The name bytes stored since continueNames (base's extras first); the builder keeps none.
    std::vector<char> takeNames();

private:
    void appendName(ListRow& row, QByteArrayView name, QStringView decoded);

    ShellLocation folder_;
    FileNameMask mask_;
    FileTypes::Resolver types_;
    std::vector<ListRow> rows_;
    std::vector<char> names_;
    size_t nameBase_ = 0; // the offset of names_[0]
    std::vector<VirtualItem> items_;
};

// The list order (see SortRows) of rows whose names are in snapshot. The type order ranks the
// types of the snapshot's rows, or of rows and more when given (rows not in the snapshot
// yet). O(rows) to make for the type column, O(1) otherwise.
class ListRowLess {
public:
    ListRowLess(const ListSnapshot& snapshot, const ListSortOrder& order);
    ListRowLess(const ListSnapshot& snapshot, const ListSortOrder& order,
                const std::vector<ListRow>& rows, const std::vector<ListRow>& more);
    bool operator()(const ListRow& a, const ListRow& b) const;
    // In the name order of a file-system folder: below 0 when row comes before an entry of
    // this name (folder or not) and sort key (ListSortKey), 0 when it is that entry.
    int compareToName(const ListRow& row, bool folder, QByteArrayView key,
                      QByteArrayView name) const;

private:
    int compareColumn(const ListRow& a, const ListRow& b) const;
    int compareNames(const ListRow& a, const ListRow& b) const;
    quint32 placeRank(const ListRow& row) const;
    void rankTypes(const std::vector<ListRow>& rows, const std::vector<ListRow>& more);

    const ListSnapshot& snapshot_;
    ListSortOrder order_;
    std::vector<quint32> typeRank_;
};

// Sorts rows in list order: folders first, then by the column, ties by name, then by the raw
// bytes (so that the order is total). Descending order keeps the folders first. In Computer
// the name order is the order of the volumes as listed ("/" first); in Desktop the fixed
// items (Computer, Home, Trash) stay first. O(n log n); any thread.
void SortRows(const ListSnapshot& snapshot, std::vector<ListRow>& rows, const ListSortOrder& order);
// The permutation that sorts snapshot's rows: result[k] is the old index of row k.
std::vector<quint32> SortedOrder(const ListSnapshot& snapshot, const ListSortOrder& order);
