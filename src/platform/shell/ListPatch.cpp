#include "ListPatch.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// Finds an entry's row in a listing: in name order by a binary search of the rows, in any
// other order through the listing's name order.
class RowFinder {
public:
    RowFinder(const ListSnapshot& listing, const std::vector<quint32>* nameOrder)
        : listing_(listing)
        , nameOrder_(nameOrder)
        , less_(listing, listing.order) {}

    // The row of name, or -1.
    int find(QByteArrayView name) const {
        if (nameOrder_)
            return inNameOrder(name);
        const QByteArray key = ListSortKey(name);
        for (const bool folder : {true, false}) {
            const auto at =
                std::lower_bound(listing_.rows.begin(), listing_.rows.end(), name,
                                 [&](const ListRow& row, QByteArrayView) {
                                     return less_.compareToName(row, folder, key, name) < 0;
                                 });
            if (at != listing_.rows.end() && less_.compareToName(*at, folder, key, name) == 0)
                return int(at - listing_.rows.begin());
        }
        return -1;
    }

private:
    int inNameOrder(QByteArrayView name) const {
        const auto found = std::lower_bound(
            nameOrder_->begin(), nameOrder_->end(), name, [&](quint32 row, QByteArrayView wanted) {
                return CompareRawNames(listing_.name(listing_.rows[row]), wanted) < 0;
            });
        if (found != nameOrder_->end() && listing_.name(listing_.rows[*found]) == name)
            return int(*found);
        return -1;
    }

    const ListSnapshot& listing_;
    const std::vector<quint32>* nameOrder_;
    const ListRowLess less_;
};

// An entry's row as it is now; old is the base row it replaces, or -1.
struct Fresh {
    ListRow row;
    int old = -1;
    int at = 0; // where it goes among the base's rows (before row at)
};

// How many of the sorted values are below value.
int countBelow(const std::vector<int>& sorted, int value) {
    return int(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

// The base's rows without gone, each fresh row at its place: block copies, no comparisons.
void mergeRows(const std::vector<ListRow>& base, const std::vector<int>& gone,
               const std::vector<Fresh>& fresh, std::vector<ListRow>& rows) {
    rows.reserve(base.size() - gone.size() + fresh.size());
    int next = 0; // the next base row to copy
    size_t nextGone = 0;
    const auto copyUpTo = [&](int end) {
        while (next < end) {
            if (nextGone < gone.size() && gone[nextGone] == next) {
                ++next;
                ++nextGone;
                continue;
            }
            const int stop = nextGone < gone.size() ? qMin(end, gone[nextGone]) : end;
            rows.insert(rows.end(), base.begin() + next, base.begin() + stop);
            next = stop;
        }
    };
    for (const Fresh& f : fresh) {
        copyUpTo(f.at);
        rows.push_back(f.row);
    }
    copyUpTo(int(base.size()));
}

// The new row of the kept base row old. O(log k).
int keptRow(int old, const std::vector<int>& gone, const std::vector<Fresh>& fresh) {
    const int before = int(std::upper_bound(fresh.begin(), fresh.end(), old,
                                            [](int row, const Fresh& f) { return row < f.at; }) -
                           fresh.begin());
    return old - countBelow(gone, old) + before;
}

// The new row of each base row, -1 for gone ones; the fresh rows that replace one give theirs.
std::vector<int> oldToNewOf(int oldCount, const std::vector<int>& gone,
                            const std::vector<Fresh>& fresh) {
    std::vector<int> oldToNew(size_t(oldCount), -1);
    size_t g = 0, f = 0;
    int row = 0;
    for (int old = 0; old < oldCount; ++old) {
        for (; f < fresh.size() && fresh[f].at <= old; ++f)
            if (fresh[f].old >= 0)
                oldToNew[size_t(fresh[f].old)] = row++;
            else
                ++row;
        if (g < gone.size() && gone[g] == old)
            ++g;
        else
            oldToNew[size_t(old)] = row++;
    }
    for (; f < fresh.size(); ++f)
        if (fresh[f].old >= 0)
            oldToNew[size_t(fresh[f].old)] = row++;
        else
            ++row;
    return oldToNew;
}

// The hunks of a patch whose rows kept their order: each run of gone and fresh rows between
// two kept rows is one hunk. O(k log k) for k gone and fresh rows.
std::vector<ListHunk> sparseHunks(const std::vector<int>& gone, const std::vector<Fresh>& fresh) {
    std::vector<ListHunk> hunks;
    size_t g = 0, f = 0;
    while (g < gone.size() || f < fresh.size()) {
        // The gap of a row: how many kept base rows come before it.
        const int goneGap = g < gone.size() ? gone[g] - int(g) : INT_MAX;
        const int freshGap =
            f < fresh.size() ? fresh[f].at - countBelow(gone, fresh[f].at) : INT_MAX;
        const int gap = qMin(goneGap, freshGap);
        ListHunk hunk{gap + int(g), 0, gap + int(f), 0};
        while (g < gone.size() && gone[g] - int(g) == gap) {
            ++g;
            ++hunk.oldCount;
        }
        while (f < fresh.size() && fresh[f].at - countBelow(gone, fresh[f].at) == gap) {
            ++f;
            ++hunk.newCount;
        }
        hunks.push_back(hunk);
    }
    return hunks;
}

// The name order of patched from the base's: rows that kept their names keep their places
// (through oldToNew), the rows named anew (added) are merged in.
std::vector<quint32> patchedNameOrder(const ListSnapshot& patched,
                                      const std::vector<quint32>& baseOrder,
                                      const std::vector<int>& oldToNew, int renamedOld,
                                      std::vector<quint32> added) {
    const auto byName = [&](quint32 a, quint32 b) {
        return CompareRawNames(patched.name(patched.rows[a]), patched.name(patched.rows[b])) < 0;
    };
    std::vector<quint32> kept;
    kept.reserve(patched.rows.size());
    for (quint32 row : baseOrder)
        if (oldToNew[row] >= 0 && int(row) != renamedOld)
            kept.push_back(quint32(oldToNew[row]));
    std::sort(added.begin(), added.end(), byName);
    std::vector<quint32> order;
    order.reserve(patched.rows.size());
    auto from = kept.begin();
    for (quint32 row : added) {
        const auto at = std::lower_bound(from, kept.end(), row, byName);
        order.insert(order.end(), from, at);
        order.push_back(row);
        from = at;
    }
    order.insert(order.end(), from, kept.end());
    return order;
}

} // namespace

std::vector<quint32> NameOrder(const ListSnapshot& snapshot) {
    std::vector<quint32> order(snapshot.rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return CompareRawNames(snapshot.name(snapshot.rows[a]), snapshot.name(snapshot.rows[b])) <
               0;
    });
    return order;
}

ListPatch PatchListing(const ListSnapshot& base, const std::vector<quint32>* nameOrder,
                       const QString& filter, const QList<QByteArray>& names,
                       const std::vector<std::optional<DirectoryEntry>>& entries,
                       const QByteArray& renamedFrom, const QByteArray& renamedTo, int maxHunks) {
    const RowFinder finder(base, nameOrder);
    ListBuilder builder(base.folder, filter);
    builder.continueNames(base);

    // The item renamed keeps its row when its old name is listed and its new one is not.
    int renamedOld = -1;
    if (!renamedFrom.isEmpty() && renamedFrom != renamedTo && finder.find(renamedTo) < 0)
        renamedOld = finder.find(renamedFrom);

    std::vector<Fresh> fresh;   // new rows, and rows that replace a base row
    std::vector<int> gone;      // base rows that go, replaced ones included
    std::vector<Fresh> updates; // among fresh: base rows shown anew
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray& name = names[i];
        if (seen.contains(name))
            continue;
        seen.insert(name);
        int old = finder.find(name);
        if (renamedOld >= 0 && name == renamedTo)
            old = renamedOld;
        else if (renamedOld >= 0 && name == renamedFrom)
            old = -1; // its row went with the new name; an entry of this name is new
        const bool sameName = old >= 0 && old != renamedOld;
        Fresh now{{}, old};
        const std::optional<DirectoryEntry>& entry = entries[size_t(i)];
        const bool shown =
            entry && builder.makeRow(*entry, now.row, sameName ? &base.rows[old] : nullptr);
        if (old >= 0 && shown && sameName && now.row.sameData(base.rows[old]))
            continue; // nothing to show anew
        if (old >= 0 && shown)
            updates.push_back(now);
        else if (old >= 0)
            gone.push_back(old);
        else if (shown)
            fresh.push_back(now);
    }

    auto patched = std::make_shared<ListSnapshot>();
    patched->folder = base.folder;
    patched->order = base.order;
    patched->names = base.names;
    patched->items = base.items;
    std::vector<char> extras = builder.takeNames();
    patched->extras = extras.empty() && !base.extras
                          ? nullptr
                          : std::make_shared<const std::vector<char>>(std::move(extras));

    std::vector<ListRow> newRows;
    for (const auto* set : {&fresh, &updates})
        for (const Fresh& f : *set)
            newRows.push_back(f.row);
    const ListRowLess less(*patched, base.order, base.rows, newRows);
    // A row shown anew that sorts where it was changes in place; one that moves goes and
    // comes back at its new place, and the rows' order is remade.
    bool moved = false;
    for (const Fresh& f : updates)
        moved =
            moved || less(f.row, base.rows[size_t(f.old)]) || less(base.rows[size_t(f.old)], f.row);
    if (moved) {
        for (const Fresh& f : updates) {
            gone.push_back(f.old);
            fresh.push_back(f);
        }
        updates.clear();
    }
    std::sort(fresh.begin(), fresh.end(),
              [&](const Fresh& a, const Fresh& b) { return less(a.row, b.row); });
    std::sort(gone.begin(), gone.end());
    for (Fresh& f : fresh)
        f.at = int(std::lower_bound(base.rows.begin(), base.rows.end(), f.row, less) -
                   base.rows.begin());

    mergeRows(base.rows, gone, fresh, patched->rows);
    ListPatch patch;
    for (const Fresh& f : updates) {
        const int row = keptRow(f.old, gone, fresh);
        patched->rows[size_t(row)] = f.row;
        patch.change.changed.push_back(row);
    }
    std::sort(patch.change.changed.begin(), patch.change.changed.end());
    if (!moved)
        patch.change.hunks = sparseHunks(gone, fresh);
    const bool reorder = moved || int(patch.change.hunks.size()) > maxHunks;
    // Where every base row went: for the name order and for a reordering only, O(n).
    std::vector<int> oldToNew;
    if (nameOrder || reorder)
        oldToNew = oldToNewOf(base.size(), gone, fresh);
    if (nameOrder) {
        std::vector<quint32> added;
        for (size_t i = 0; i < fresh.size(); ++i)
            if (fresh[i].old < 0 || fresh[i].old == renamedOld)
                added.push_back(quint32(fresh[i].at - countBelow(gone, fresh[i].at) + int(i)));
        patch.nameOrder = patchedNameOrder(*patched, *nameOrder, oldToNew, renamedOld, added);
    }
    if (reorder) {
        // Rows moved, or too many hunks: one reordering (hunks once more if nothing moved).
        std::vector<int> newToOld(patched->rows.size(), -1);
        for (size_t i = 0; i < oldToNew.size(); ++i)
            if (oldToNew[i] >= 0)
                newToOld[size_t(oldToNew[i])] = int(i);
        std::vector<char> changed(patched->rows.size(), 0);
        for (const Fresh& f : fresh)
            if (f.old >= 0)
                changed[size_t(oldToNew[size_t(f.old)])] = 1;
        for (int row : patch.change.changed)
            changed[size_t(row)] = 1;
        patch.change = MappedChange(std::move(oldToNew), newToOld, changed, maxHunks);
    }
    patch.snapshot = std::move(patched);
    return patch;
}
