#include "ListPatch.h"

#include <QSet>
#include <algorithm>
#include <numeric>

namespace {

// The row of name in snapshot, found through its name order, or -1.
int findRow(const ListSnapshot& snapshot, const std::vector<quint32>& nameOrder,
            QByteArrayView name) {
    const auto found = std::lower_bound(
        nameOrder.begin(), nameOrder.end(), name, [&](quint32 row, QByteArrayView wanted) {
            return CompareRawNames(snapshot.name(snapshot.rows[row]), wanted) < 0;
        });
    if (found != nameOrder.end() && snapshot.name(snapshot.rows[*found]) == name)
        return int(*found);
    return -1;
}

// An entry's row as it is now; old is the row it replaces in the base, or -1.
struct Fresh {
    ListRow row;
    int old = -1;
};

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

ListPatch PatchListing(const ListSnapshot& base, const std::vector<quint32>& nameOrder,
                       const QString& filter, const QList<QByteArray>& names,
                       const std::vector<std::optional<DirectoryEntry>>& entries,
                       const QByteArray& renamedFrom, const QByteArray& renamedTo, int maxHunks) {
    ListBuilder builder(base.folder, filter);
    builder.continueNames(base);

    // The item renamed keeps its row when its old name is listed and its new one is not.
    int renamedOld = -1;
    if (!renamedFrom.isEmpty() && renamedFrom != renamedTo &&
        findRow(base, nameOrder, renamedTo) < 0)
        renamedOld = findRow(base, nameOrder, renamedFrom);

    std::vector<Fresh> fresh;
    std::vector<int> gone; // base rows that go, replaced ones included
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray& name = names[i];
        if (seen.contains(name))
            continue;
        seen.insert(name);
        int old = findRow(base, nameOrder, name);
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
        if (old >= 0)
            gone.push_back(old);
        if (shown)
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

    std::vector<ListRow> freshRows;
    freshRows.reserve(fresh.size());
    for (const Fresh& f : fresh)
        freshRows.push_back(f.row);
    const ListRowLess less(*patched, base.order, base.rows, freshRows);
    std::sort(fresh.begin(), fresh.end(),
              [&](const Fresh& a, const Fresh& b) { return less(a.row, b.row); });
    std::sort(gone.begin(), gone.end());

    // One pass over the rows: the base's that stay, with each fresh row at its place.
    const int oldCount = base.size();
    const int newCount = oldCount - int(gone.size()) + int(fresh.size());
    std::vector<ListRow>& rows = patched->rows;
    rows.reserve(size_t(newCount));
    std::vector<int> oldToNew(size_t(oldCount), -1), newToOld(size_t(newCount), -1);
    std::vector<char> changed(size_t(newCount), 0);
    std::vector<quint32> added;
    int next = 0;        // the next base row to copy
    size_t nextGone = 0; // into gone
    const auto copyUpTo = [&](int end) {
        while (next < end) {
            if (nextGone < gone.size() && gone[nextGone] == next) {
                ++next;
                ++nextGone;
                continue;
            }
            const int stop = nextGone < gone.size() ? qMin(end, gone[nextGone]) : end;
            for (; next < stop; ++next) {
                oldToNew[size_t(next)] = int(rows.size());
                newToOld[rows.size()] = next;
                rows.push_back(base.rows[size_t(next)]);
            }
        }
    };
    for (const Fresh& f : fresh) {
        const int at = int(std::lower_bound(base.rows.begin(), base.rows.end(), f.row, less) -
                           base.rows.begin());
        copyUpTo(at);
        const int row = int(rows.size());
        rows.push_back(f.row);
        if (f.old >= 0) {
            oldToNew[size_t(f.old)] = row;
            newToOld[size_t(row)] = f.old;
            changed[size_t(row)] = 1;
        }
        if (f.old < 0 || f.old == renamedOld)
            added.push_back(quint32(row));
    }
    copyUpTo(oldCount);

    ListPatch patch;
    patch.nameOrder = patchedNameOrder(*patched, nameOrder, oldToNew, renamedOld, added);
    patch.change = MappedChange(std::move(oldToNew), newToOld, changed, maxHunks);
    patch.snapshot = std::move(patched);
    return patch;
}
