#pragma once

#include "DirectoryEntry.h"
#include "ListDiff.h"
#include "ListRows.h"

#include <QList>
#include <optional>
#include <vector>

// A listing brought up to date entry by entry: the entries a folder watch reported are looked
// at again one by one and merged into the rows, so that a change costs work that grows with
// the change, not a new read of the folder. The rows are copied once (a memory copy, no
// comparisons); finding, placing and comparing cost O(k log n) for k entries.

// The rows' indices in the byte order of their raw names: how a patch finds an entry's row.
// O(n log n); any thread.
std::vector<quint32> NameOrder(const ListSnapshot& snapshot);

struct ListPatch {
    ListSnapshotPtr snapshot;
    ListChange change;              // from base to snapshot
    std::vector<quint32> nameOrder; // NameOrder of snapshot
};

// Base, a listing of a file-system folder with nameOrder its NameOrder, with the named
// entries as they are now: entries[i] is what was found for names[i] (empty: gone). The
// filter (FileNameMask) leaves files out as a read does. renamedFrom and renamedTo name an
// item just renamed by the list, so that it stays the same item. More than maxHunks hunks, or
// a row whose sort key moved it, make the change a reordering. Worker thread.
ListPatch PatchListing(const ListSnapshot& base, const std::vector<quint32>& nameOrder,
                       const QString& filter, const QList<QByteArray>& names,
                       const std::vector<std::optional<DirectoryEntry>>& entries,
                       const QByteArray& renamedFrom = {}, const QByteArray& renamedTo = {},
                       int maxHunks = 256);
