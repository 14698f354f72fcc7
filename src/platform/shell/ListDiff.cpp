/*
 * Works out how the rows of one listing map to the rows of another and packs the result into a
 * ListChange. DiffListings pairs rows by sorting both sides by identity, GrownListing by one
 * parallel walk; both then hand their maps to MappedChange, which chooses between hunks and a
 * reordering. The two maps must mirror each other: oldToNew[i] == j exactly when newToOld[j] == i.
 */
#include "ListDiff.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

QByteArrayView identity(const ListSnapshot& snapshot, const ListRow& row) {
    if (const VirtualItem* item = snapshot.item(row); item && item->target.isFileSystem())
        return item->target.path();
    return snapshot.name(row);
}

// The rows' indices in the order of their identities.
std::vector<int> byIdentity(const ListSnapshot& snapshot, const std::vector<QByteArrayView>& ids) {
    std::vector<int> order(snapshot.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return CompareRawNames(ids[a], ids[b]) < 0; });
    return order;
}

} // namespace

ListChange InsertAll(int count) {
    ListChange change;
    // An empty listing gives an empty change, not a hunk of zero rows.
    if (count > 0)
        change.hunks.push_back({0, 0, 0, count});
    return change;
}

// Inverts the permutation: order[k] is the old row that lands at k, so order {2, 0, 1} gives
// oldToNew {1, 2, 0}.
ListChange Reordered(const std::vector<quint32>& order) {
    ListChange change;
    change.reorder = true;
    change.oldToNew.assign(order.size(), -1);
    for (size_t k = 0; k < order.size(); ++k)
        change.oldToNew[order[k]] = int(k);
    return change;
}

ListChange DiffListings(const ListSnapshot& before, const ListSnapshot& after,
                        const QByteArray& renamedFrom, const QByteArray& renamedTo, int maxHunks) {
    const int nOld = before.size();
    const int nNew = after.size();
    if (nOld == 0)
        return InsertAll(nNew);

    std::vector<QByteArrayView> oldIds(nOld), newIds(nNew);
    for (int i = 0; i < nOld; ++i) {
        oldIds[i] = identity(before, before.rows[i]);
        // The old row takes the new name before sorting, so the walk below pairs it with the
        // renamed row instead of seeing one row gone and one new.
        if (!renamedFrom.isEmpty() && oldIds[i] == QByteArrayView(renamedFrom))
            oldIds[i] = renamedTo;
    }
    for (int j = 0; j < nNew; ++j)
        newIds[j] = identity(after, after.rows[j]);

    // Match old rows to new rows by identity.
    std::vector<int> oldToNew(nOld, -1), newToOld(nNew, -1);
    const std::vector<int> oldSorted = byIdentity(before, oldIds);
    const std::vector<int> newSorted = byIdentity(after, newIds);
    // The smaller identity has no partner on the other side, so its row keeps -1 and only that
    // side advances.
    for (size_t a = 0, b = 0; a < oldSorted.size() && b < newSorted.size();) {
        const int c = CompareRawNames(oldIds[oldSorted[a]], newIds[newSorted[b]]);
        if (c < 0) {
            ++a;
        } else if (c > 0) {
            ++b;
        } else {
            oldToNew[oldSorted[a]] = newSorted[b];
            newToOld[newSorted[b]] = oldSorted[a];
            ++a;
            ++b;
        }
    }

    std::vector<char> changed(nNew, 0);
    for (int j = 0; j < nNew; ++j) {
        const int i = newToOld[j];
        // Identities are read afresh because oldIds already holds the new name; a renamed row is
        // thus flagged even if its other data is equal.
        changed[j] = i >= 0 && (!before.rows[i].sameData(after.rows[j]) ||
                                identity(before, before.rows[i]) != identity(after, after.rows[j]));
    }
    return MappedChange(std::move(oldToNew), newToOld, changed, maxHunks);
}

ListChange GrownListing(const ListSnapshot& part, const ListSnapshot& whole) {
    std::vector<int> oldToNew(part.rows.size(), -1), newToOld(whole.rows.size(), -1);
    // Only a match advances i. Part {a, c} and whole {a, b, c} give oldToNew {0, 2} and newToOld
    // {0, -1, 1}.
    for (size_t i = 0, j = 0; i < part.rows.size() && j < whole.rows.size(); ++j) {
        if (part.name(part.rows[i]) == whole.name(whole.rows[j])) {
            oldToNew[i] = int(j);
            newToOld[j] = int(i);
            ++i;
        }
    }
    return MappedChange(std::move(oldToNew), newToOld, std::vector<char>(whole.rows.size(), 0));
}

ListChange MappedChange(std::vector<int> oldToNew, const std::vector<int>& newToOld,
                        const std::vector<char>& changed, int maxHunks) {
    const int nOld = int(oldToNew.size());
    const int nNew = int(newToOld.size());
    ListChange change;
    // Rows that stayed keep their order unless a changed sort key moved one of them.
    bool moved = false;
    // Kept rows must map to ascending new rows; gone rows (-1) don't count.
    for (int i = 0, last = -1; i < nOld && !moved; ++i) {
        if (oldToNew[i] < 0)
            continue;
        moved = oldToNew[i] < last;
        last = oldToNew[i];
    }
    if (!moved) {
        int i = 0, j = 0;
        while (i < nOld || j < nNew) {
            if (i < nOld && j < nNew && oldToNew[i] == j) {
                if (changed[j])
                    change.changed.push_back(j);
                ++i;
                ++j;
                continue;
            }
            // Old {a, b, c, d} and new {a, x, d} give the hunk {1, 2, 1, 1}: b and c out, x in.
            ListHunk hunk{i, 0, j, 0};
            while (i < nOld && oldToNew[i] < 0)
                ++i;
            while (j < nNew && newToOld[j] < 0)
                ++j;
            hunk.oldCount = i - hunk.oldPos;
            hunk.newCount = j - hunk.newPos;
            change.hunks.push_back(hunk);
            // A hunk that takes no row from either side means the maps disagree; without leaving
            // here the loop would never advance.
            if (int(change.hunks.size()) > maxHunks || (hunk.oldCount == 0 && hunk.newCount == 0)) {
                moved = true;
                break;
            }
        }
    }
    if (moved) {
        // Drops hunks and changed rows collected so far, since a reordering carries only oldToNew.
        change = {};
        change.reorder = true;
        change.oldToNew = std::move(oldToNew);
    }
    return change;
}
