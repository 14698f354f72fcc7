/*
 * Turns directory entries and virtual items into compact rows that point into one buffer of name
 * and sort key bytes, and puts those rows in list order. ListBuilder collects bytes and rows as
 * entries arrive; peek copies them into a snapshot, finish moves them into one. The comparator
 * finds names through the snapshot by offset, so a snapshot needs its name bytes before its rows
 * can be sorted.
 */
#include "ListRows.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

inline uchar foldAscii(uchar c) {
    return (c >= 'A' && c <= 'Z') ? uchar(c + ('a' - 'A')) : c;
}

// Keys are compared with ASCII letters folded: plain ASCII names serve as their own keys, and
// the folded keys of other names contain no upper-case ASCII letters anyway.
int compareKeys(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = qMin(a.size(), b.size());
    // Bytes are compared unsigned, so the UTF-8 bytes from 0x80 up sort after ASCII; as signed
    // chars they would be negative and sort first.
    const auto* pa = reinterpret_cast<const uchar*>(a.data());
    const auto* pb = reinterpret_cast<const uchar*>(b.data());
    for (qsizetype i = 0; i < n; ++i) {
        const uchar ca = foldAscii(pa[i]), cb = foldAscii(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The sort key of a name that is not plain ASCII: its case-folded form.
QByteArray foldedKey(QByteArrayView name, QStringView decoded = {}) {
    QByteArray key =
        (decoded.isNull() ? QString::fromUtf8(name) : decoded.toString()).toCaseFolded().toUtf8();
    // keyLength has 16 bits, and case folding can make a name longer than it was.
    key.truncate(0xFFFF);
    return key;
}

template <class T> int compareValues(T a, T b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

} // namespace

int CompareRawNames(QByteArrayView a, QByteArrayView b) {
    const int c = std::memcmp(a.data(), b.data(), size_t(qMin(a.size(), b.size())));
    if (c != 0)
        return c;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QByteArray ListSortKey(QByteArrayView name) {
    return isAscii(name) ? name.toByteArray() : foldedKey(name);
}

ListRowLess::ListRowLess(const ListSnapshot& snapshot, const ListSortOrder& order)
    : ListRowLess(snapshot, order, snapshot.rows, {}) {}

// Keeps a reference to snapshot, which must outlive the comparator; rows and more are read only
// during construction, so temporaries will do. In type order, each row compared later needs a type
// that occurs in one of them, because typeRank_ is indexed without a check.
ListRowLess::ListRowLess(const ListSnapshot& snapshot, const ListSortOrder& order,
                         const std::vector<ListRow>& rows, const std::vector<ListRow>& more)
    : snapshot_(snapshot)
    , order_(order) {
    if (order.column == TypeColumn)
        rankTypes(rows, more);
}

bool ListRowLess::operator()(const ListRow& a, const ListRow& b) const {
    // Decided before the direction is applied, so descending order does not turn this part round.
    if (a.isFolder() != b.isFolder())
        return a.isFolder();
    int c = compareColumn(a, b);
    if (c == 0 && order_.column != NameColumn)
        c = compareNames(a, b);
    // "README" and "Readme" have equal keys; the raw bytes then put "README" first, since E is
    // 0x45 and e is 0x65.
    if (c == 0)
        c = CompareRawNames(snapshot_.name(a), snapshot_.name(b));
    return order_.order == Qt::DescendingOrder ? c > 0 : c < 0;
}

// Mirrors operator() for the name column but ignores order_.column and placeRank, so it agrees
// with the list only when that is sorted by name and its rows are not virtual.
int ListRowLess::compareToName(const ListRow& row, bool folder, QByteArrayView key,
                               QByteArrayView name) const {
    if (row.isFolder() != folder)
        return row.isFolder() ? -1 : 1;
    int c = compareKeys(snapshot_.key(row), key);
    if (c == 0)
        c = CompareRawNames(snapshot_.name(row), name);
    return order_.order == Qt::DescendingOrder ? -c : c;
}

int ListRowLess::compareColumn(const ListRow& a, const ListRow& b) const {
    switch (order_.column) {
    case SizeColumn:
        return compareValues(a.size, b.size);
    case TypeColumn:
        return compareValues(typeRank_[a.type], typeRank_[b.type]);
    case ModifiedColumn:
        return compareValues(a.modified, b.modified);
    default:
        return compareNames(a, b);
    }
}

int ListRowLess::compareNames(const ListRow& a, const ListRow& b) const {
    const int c = compareValues(placeRank(a), placeRank(b));
    return c != 0 ? c : compareKeys(snapshot_.key(a), snapshot_.key(b));
}

// Where the virtual folders keep their own order.
quint32 ListRowLess::placeRank(const ListRow& row) const {
    if (!(row.flags & ListRow::Virtual))
        return 0;
    switch (snapshot_.folder.kind()) {
    case ShellLocation::Kind::Computer:
        return row.item;
    case ShellLocation::Kind::Desktop:
        // Items 0, 1 and 2 keep their own ranks; item 7 gets 3 like the others after them, which
        // leaves their order to the keys.
        return qMin<quint32>(row.item, 3); // Computer, Home, Trash, then the rest by name
    default:
        return 0;
    }
}

// Gives each type in use its position among the sorted type names, so that a sort compares numbers
// instead of strings. If type 2 is named "Text" and type 5 "Image", used becomes 5, 2, and
// typeRank_ holds 1 at index 2 and 0 at index 5.
void ListRowLess::rankTypes(const std::vector<ListRow>& rows, const std::vector<ListRow>& more) {
    quint32 highest = 0;
    for (const auto* set : {&rows, &more})
        for (const ListRow& row : *set)
            highest = qMax(highest, row.type);
    std::vector<quint32> used;
    std::vector<char> seen(highest + 1, 0);
    for (const auto* set : {&rows, &more})
        for (const ListRow& row : *set)
            if (!seen[row.type]) {
                seen[row.type] = 1;
                used.push_back(row.type);
            }
    std::vector<QString> names(highest + 1);
    for (quint32 type : used)
        names[type] = FileTypes::instance().name(type);
    std::sort(used.begin(), used.end(), [&](quint32 a, quint32 b) {
        const int c = names[a].compare(names[b], Qt::CaseInsensitive);
        // Types of the same name still get different ranks, so their rows form separate groups.
        return c != 0 ? c < 0 : a < b;
    });
    typeRank_.assign(highest + 1, 0);
    for (size_t i = 0; i < used.size(); ++i)
        typeRank_[used[i]] = quint32(i);
}

ListSnapshotPtr EmptySnapshot(const ShellLocation& folder) {
    auto snapshot = std::make_shared<ListSnapshot>();
    snapshot->folder = folder;
    // ListSnapshot::text and continueNames dereference names without a check, so even an empty
    // listing needs a buffer.
    snapshot->names = std::make_shared<std::vector<char>>();
    return snapshot;
}

ListBuilder::ListBuilder(const ShellLocation& folder, const QString& filter)
    : folder_(folder)
    , mask_(folder.isVirtual() ? QString() : filter) {}

void ListBuilder::appendName(ListRow& row, QByteArrayView name, QStringView decoded) {
    // Linux names are at most 255 bytes; shown names of virtual items are cut to fit.
    name.truncate(qMin<qsizetype>(name.size(), 0xFFFF));
    row.nameOffset = quint32(nameBase_ + names_.size());
    row.nameLength = quint16(name.size());
    names_.insert(names_.end(), name.begin(), name.end());
    if (isAscii(name)) {
        row.keyOffset = row.nameOffset;
        row.keyLength = row.nameLength;
        return;
    }
    const QByteArray key = foldedKey(name, decoded);
    row.keyOffset = quint32(nameBase_ + names_.size());
    row.keyLength = quint16(key.size());
    names_.insert(names_.end(), key.begin(), key.end());
}

void ListBuilder::add(const DirectoryEntry& entry) {
    ListRow row;
    if (makeRow(entry, row))
        rows_.push_back(row);
}

bool ListBuilder::makeRow(const DirectoryEntry& entry, ListRow& row, const ListRow* named) {
    QString decoded;
    // The name is decoded only when the mask has to see it. Otherwise decoded stays null, and
    // foldedKey decodes the name itself if it is not ASCII.
    if (!entry.isFolder && !mask_.matchesEverything()) {
        decoded = QString::fromUtf8(entry.name);
        if (!mask_.matches(decoded))
            return false;
    }
    row = {};
    row.type = types_.typeOf(entry);
    row.flags = (entry.isFolder ? ListRow::Folder : 0) | (entry.isSymlink ? ListRow::Symlink : 0) |
                (entry.isBrokenLink ? ListRow::BrokenLink : 0) |
                (entry.notResponding ? ListRow::NotResponding : 0);
    // Folders made here all have size -1, so the size column leaves them tied and their names
    // decide.
    row.size = entry.isFolder ? -1 : entry.size;
    row.modified = entry.modified;
    if (named) {
        // The offsets are copied unchanged, so they must mean the same bytes in the snapshot that
        // receives the new row.
        row.nameOffset = named->nameOffset;
        row.nameLength = named->nameLength;
        row.keyOffset = named->keyOffset;
        row.keyLength = named->keyLength;
    } else {
        appendName(row, entry.name, decoded);
    }
    return true;
}

// Must come before the first row is made, as it replaces names_. Copying base's extras keeps the
// offsets of rows that earlier patches added valid: with 1000 bytes of names and 20 of extras, the
// next name goes to offset 1020.
void ListBuilder::continueNames(const ListSnapshot& base) {
    nameBase_ = base.names->size();
    names_ = base.extras ? *base.extras : std::vector<char>();
}

std::vector<char> ListBuilder::takeNames() {
    std::vector<char> names = std::move(names_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    names_ = {};
    return names;
}

void ListBuilder::add(const VirtualItem& item) {
    ListRow row;
    row.type = FileTypes::instance().typeNamed(item.typeName, item.iconName, item.isFolder);
    row.flags = ListRow::Virtual | (item.isFolder ? ListRow::Folder : 0);
    // The index this item takes at the push_back below. Sorting later moves rows but not items, so
    // the link holds.
    row.item = quint32(items_.size());
    row.size = item.size;
    row.modified = item.modified.isValid() ? item.modified.toMSecsSinceEpoch() : -1;
    appendName(row, item.name.toUtf8(), item.name);
    rows_.push_back(row);
    items_.push_back(item);
}

ListSnapshotPtr ListBuilder::peek(const ListSortOrder& order) const {
    auto snapshot = std::make_shared<ListSnapshot>();
    snapshot->folder = folder_;
    // The snapshot gets copies, so the builder can go on growing its own buffers while another
    // thread reads it.
    snapshot->names = std::make_shared<const std::vector<char>>(names_);
    if (!items_.empty())
        snapshot->items = std::make_shared<const std::vector<VirtualItem>>(items_);
    snapshot->rows = rows_;
    snapshot->order = order;
    SortRows(*snapshot, snapshot->rows, order);
    return snapshot;
}

ListSnapshotPtr ListBuilder::finish(const ListSortOrder& order) {
    auto snapshot = std::make_shared<ListSnapshot>();
    snapshot->folder = folder_;
    // The snapshot may live long, so the spare capacity left from growing is given back first.
    names_.shrink_to_fit();
    snapshot->names = std::make_shared<const std::vector<char>>(std::move(names_));
    if (!items_.empty())
        snapshot->items = std::make_shared<const std::vector<VirtualItem>>(std::move(items_));
    rows_.shrink_to_fit();
    snapshot->rows = std::move(rows_);
    snapshot->order = order;
    SortRows(*snapshot, snapshot->rows, order);
    names_ = {};
    rows_ = {};
    items_ = {};
    return snapshot;
}

void SortRows(const ListSnapshot& snapshot, std::vector<ListRow>& rows,
              const ListSortOrder& order) {
    std::sort(rows.begin(), rows.end(), ListRowLess(snapshot, order));
}

// Sorts indices and leaves the rows in place: rows named b, c, a give 2, 0, 1 in ascending name
// order.
std::vector<quint32> SortedOrder(const ListSnapshot& snapshot, const ListSortOrder& order) {
    std::vector<quint32> result(snapshot.rows.size());
    std::iota(result.begin(), result.end(), 0u);
    // Made once and captured by reference, because std::sort passes its comparator by value and
    // would copy the type ranks along with it.
    const ListRowLess less(snapshot, order);
    std::sort(result.begin(), result.end(),
              [&](quint32 a, quint32 b) { return less(snapshot.rows[a], snapshot.rows[b]); });
    return result;
}
