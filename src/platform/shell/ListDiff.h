#pragma once

#include "ListRows.h"

#include <QByteArray>
#include <vector>

// How one listing became the next: either a few runs of rows removed and inserted in place
// (the order of the rows that stayed is kept), or, for many runs or when rows moved, a
// complete reordering with the new place of every old row.

// Old rows [oldPos, oldPos + oldCount) were replaced by new rows [newPos, newPos + newCount);
// between two hunks the rows are the same. Hunks are in ascending order.
struct ListHunk {
    int oldPos = 0;
    int oldCount = 0;
    int newPos = 0;
    int newCount = 0;
};

struct ListChange {
    bool reorder = false;        // apply as one layout change through oldToNew
    std::vector<ListHunk> hunks; // when !reorder
    std::vector<int> changed;    // when !reorder: new rows whose shown data changed in place
    std::vector<int> oldToNew;   // when reorder: the new row of each old row, or -1

    bool isEmpty() const { return !reorder && hunks.empty() && changed.empty(); }
};

// Compares two listings of one folder. Rows are the same item when their names are equal
// (for virtual items: their targets); renamedFrom, when given, is the old raw name of an item
// now called renamedTo, so that the item keeps its selection. O(n log n), for the worker.
// More than maxHunks hunks make it a reordering.
ListChange DiffListings(const ListSnapshot& before, const ListSnapshot& after,
                        const QByteArray& renamedFrom = {}, const QByteArray& renamedTo = {},
                        int maxHunks = 256);

// The change that takes old rows to new rows: oldToNew[i] is the new row of old row i (-1:
// gone), newToOld[j] the old row of new row j (-1: new), changed[j] flags kept rows whose
// shown data changed. Hunks when the kept rows keep their order and there are at most
// maxHunks of them, else a reordering. O(rows).
ListChange MappedChange(std::vector<int> oldToNew, const std::vector<int>& newToOld,
                        const std::vector<char>& changed, int maxHunks = 256);

// The change from part, the rows of a read so far, to whole, all of them: part's rows are
// among whole's, in the same order. O(rows), with no sorting.
ListChange GrownListing(const ListSnapshot& part, const ListSnapshot& whole);

// The change that replaces everything (before has no rows, or nothing is kept).
ListChange InsertAll(int count);
// The change of a re-sort; order is SortedOrder's result.
ListChange Reordered(const std::vector<quint32>& order);
