#pragma once

#include "DirectoryEntry.h"
#include "ListDiff.h"
#include "ListRows.h"

#include <QList>
#include <optional>
#include <vector>

// A listing brought up to date entry by entry: the entries a folder watch reported are looked
// at again one by one and merged into the rows, so that a change costs work that grows with
// the change, not a new read of the folder. The rows are copied once (block copies, no
// comparisons); finding, placing and comparing cost O(k log n) for k entries. A listing in
// another order than by name finds its entries through its name order, which a patch keeps
// up to date in O(n).

// The rows' indices in the byte order of their raw names: how a patch finds an entry's row
// in a listing not sorted by name. O(n log n); any thread.
std::vector<quint32> NameOrder(const ListSnapshot& snapshot);

struct ListPatch {
    ListSnapshotPtr snapshot;
    ListChange change;              // from base to snapshot
    std::vector<quint32> nameOrder; // NameOrder of snapshot, when base's was given
};

// Base, a listing of a file-system folder, with the named entries as they are now:
// entries[i] is what was found for names[i] (empty: gone). nameOrder is base's NameOrder, or
// null when base is sorted by name. The filter (FileNameMask) leaves files out as a read
// does. renamedFrom and renamedTo name an item just renamed by the list, so that it stays the
// same item. More than maxHunks hunks, or a row whose sort key moved it out of its place,
// make the change a reordering. Any thread (the lister's worker).
ListPatch PatchListing(const ListSnapshot& base, const std::vector<quint32>* nameOrder,
                       const QString& filter, const QList<QByteArray>& names,
                       const std::vector<std::optional<DirectoryEntry>>& entries,
                       const QByteArray& renamedFrom = {}, const QByteArray& renamedTo = {},
                       int maxHunks = 256);
