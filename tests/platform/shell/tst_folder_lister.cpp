// Guards the reading and ordering of a folder off the GUI thread: every entry listed with its
// raw name, folders first in every order, stale reads never reaching the list, and the
// comparison of two listings that lets the list keep its selection.

#include "RawFiles.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FolderLister.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/ListPatch.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets a QVariant hold a ListResult. The tests read the argument of listed() back from QSignalSpy
// with value<ListResult>(), which does not compile for a type without a meta type.
Q_DECLARE_METATYPE(ListResult)

namespace {

// Turns a QString path into the bytes the system calls take. The tests need it where they build a
// path through Qt and then hand it to mkdir, unlink or rmdir.
QByteArray raw(const QString& path) {
    return QFile::encodeName(path);
}

// Gives the names in row order as plain bytes, so that a comparison checks both the ordering and
// the exact bytes, without a decoding step that could make two different names look alike.
QList<QByteArray> names(const ListSnapshot& snapshot) {
    QList<QByteArray> out;
    for (const ListRow& row : snapshot.rows)
        out.append(snapshot.name(row).toByteArray());
    return out;
}

// An entry made without I/O from a spec: "name", "name/" (a folder), "name=size",
// "name@modified" or "name=size@modified".
DirectoryEntry entryOf(QByteArray spec) {
    // These defaults are the same for each plain spec, so two entries differ only in what their
    // specs spell out. With a varying date, rows meant to be unchanged would be seen as changed.
    DirectoryEntry entry;
    entry.mode = S_IFREG | 0644;
    entry.size = 0;
    entry.modified = 1000;
    // The date is cut off first, because the size is read up to the end of what remains. "a=5@7"
    // gives modified 7 and leaves "a=5", which then gives size 5 and the name "a". A '@' in the
    // first place is taken as part of the name.
    if (const qsizetype at = spec.indexOf('@'); at > 0) {
        entry.modified = spec.mid(at + 1).toLongLong();
        spec.truncate(at);
    }
    // Tested after the date is gone, so "d/@5" is still a folder. A folder takes no size: its '='
    // would stay in the name, because the size branch is skipped.
    if (spec.endsWith('/')) {
        spec.chop(1);
        entry.isFolder = true;
        entry.mode = S_IFDIR | 0755;
    } else if (const qsizetype eq = spec.indexOf('='); eq > 0) {
        entry.size = spec.mid(eq + 1).toLongLong();
        spec.truncate(eq);
    }
    entry.name = spec;
    return entry;
}

// A listing made without I/O, of entries given as entryOf's specs.
ListSnapshotPtr listing(const QList<QByteArray>& specs, ListSortOrder order = {}) {
    // The location is only a label for the builder, since the entries come from the specs.
    // Comparison and patching can thus be tested without a disk or a worker thread.
    ListBuilder builder(ShellLocation::fileSystem("/nowhere"), QString());
    for (const QByteArray& spec : specs)
        builder.add(entryOf(spec));
    // The specs are added in the order given and finish() does the sorting, so callers may pass
    // them unsorted. Without an order the default one of ListSortOrder applies.
    return builder.finish(order);
}

// What each row shows: name, size, date, folder.
QStringList shown(const ListSnapshot& snapshot) {
    // One string for each row lets a failed QCOMPARE print the first differing row in readable
    // form. The text is decoded as UTF-8, so this helper suits specs whose names are valid UTF-8.
    QStringList rows;
    for (const ListRow& row : snapshot.rows)
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(QString::fromUtf8(snapshot.name(row)))
                    .arg(row.size)
                    .arg(row.modified)
                    .arg(row.isFolder());
    return rows;
}

// Strips size, date and slash from a spec, so that "a=1" and "a=4" give the same key "a" and count
// as one entry in two states.
QByteArray nameOf(const QByteArray& spec) {
    return entryOf(spec).name;
}

// The names of base's rows after change, which takes them to patched's: rows kept keep their
// names (renamedFrom becoming renamedTo), the others are patched's.
QList<QByteArray> applied(const ListSnapshot& base, const ListSnapshot& patched,
                          const ListChange& change, const QByteArray& renamedFrom = {},
                          const QByteArray& renamedTo = {}) {
    const QList<QByteArray> old = names(base), fresh = names(patched);
    // A kept row shows its old name, except for the renamed one. Taking the name from the old side
    // is what makes the check worth something: a change that keeps the wrong row yields the wrong
    // name.
    const auto kept = [&](int i) {
        return old[i] == renamedFrom ? renamedTo : old[i];
    };
    QList<QByteArray> out;
    // Starts from the new names and writes each surviving old name over the place oldToNew gives
    // it. If that place is wrong, the old name overwrites another one and the result no longer
    // equals the new listing. A negative place marks a row that is gone.
    if (change.reorder) {
        out = fresh;
        for (int i = 0; i < old.size(); ++i)
            if (change.oldToNew[i] >= 0)
                out[change.oldToNew[i]] = kept(i);
        return out;
    }
    // i is the next old row not yet dealt with. Hunks have to come in ascending order: rows before
    // a hunk are copied, its new names inserted and its old rows skipped. For {a,c} to {a,b,c}
    // with hunk 1-0:1-1 this copies a, inserts b, stays at i = 1, and the loop after it adds c.
    int i = 0;
    for (const ListHunk& hunk : change.hunks) {
        for (; i < hunk.oldPos; ++i)
            out << kept(i);
        out << fresh.mid(hunk.newPos, hunk.newCount);
        i = hunk.oldPos + hunk.oldCount;
    }
    for (; i < old.size(); ++i)
        out << kept(i);
    return out;
}

// Sets folder and filter only. With no base the whole listing counts as new; tests that compare
// against an earlier listing set base themselves.
ListRequest readOf(const ShellLocation& folder, const QString& filter = {}) {
    ListRequest request;
    request.folder = folder;
    request.filter = filter;
    return request;
}

// Runs one request to its end and returns the last result listed. The result is empty, with no
// snapshot, when the lister times out or finishes without listing, so callers check the snapshot
// or the error before relying on it.
ListResult runLister(FolderLister& lister, const ListRequest& request, int* error = nullptr) {
    // Both spies are attached before start(), so no signal can slip by between starting and
    // listening.
    QSignalSpy listed(&lister, &FolderLister::listed);
    QSignalSpy finished(&lister, &FolderLister::finished);
    lister.start(request);
    // wait() runs the event loop, through which the worker's answer reaches this thread. On a
    // timeout error is left untouched, which is why callers preset it to a value they do not
    // expect.
    if (!finished.wait(10000))
        return {};
    if (error)
        *error = finished.first().first().toInt();
    return listed.isEmpty() ? ListResult{} : listed.last().first().value<ListResult>();
}

} // namespace

// The tests come in two kinds: those with a FolderLister go through a worker thread and the event
// loop, while those on listing() call the comparison and patch functions directly. Each test makes
// its own entries, so none depends on another having run.
class FolderListerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The type must be known at run time before a
    // spy records a ListResult or a queued connection carries one.
    void initTestCase() { qRegisterMetaType<ListResult>(); }

    // ls -la of the fixture:
    //   sub/  tolink -> sub  A.txt  b.txt (3 bytes)  caf\xe9.txt  dangling -> missing
    void readsEveryEntryWithRawNames() {
        ScratchDir dir;
        const QByteArray root = dir.path();
        QCOMPARE(::mkdir(root + "/sub", 0755), 0);
        QCOMPARE(::symlink("sub", root + "/tolink"), 0);
        QVERIFY(WriteFile(root + "/A.txt"));
        QVERIFY(WriteFile(root + "/b.txt", "abc"));
        // The byte 0xe9 alone is not valid UTF-8. The name comes back equal only if the lister
        // keeps the bytes it read and does not go through a decoded string.
        QVERIFY(WriteFile(root + "/caf\xe9.txt"));
        // The target is not created, so the link itself can be examined but following it fails.
        QCOMPARE(::symlink("missing", root + "/dangling"), 0);

        FolderLister lister;
        // Preset to -1, so the 0 checked below must have come from finished().
        int error = -1;
        const ListResult result =
            runLister(lister, readOf(ShellLocation::fileSystem(root)), &error);
        QCOMPARE(error, 0);
        QVERIFY(result.snapshot);
        const ListSnapshot& s = *result.snapshot;
        QCOMPARE(names(s),
                 (QList<QByteArray>{"sub", "tolink", "A.txt", "b.txt", "caf\xe9.txt", "dangling"}));
        // A link to a folder is treated as a folder for sorting and display but still carries the
        // Symlink flag, so both facts have to be kept in the row.
        QVERIFY(s.rows[1].isFolder() && (s.rows[1].flags & ListRow::Symlink));
        QCOMPARE(s.rows[3].size, 3);
        QVERIFY(s.rows[5].flags & ListRow::BrokenLink);
        // With no target there is no size to show. The value -1 keeps the broken link apart from
        // an empty file, whose size is 0.
        QCOMPARE(s.rows[5].size, -1);
        QCOMPARE(FileTypes::instance().name(s.rows[0].type), QStringLiteral("Folder"));
        QCOMPARE(FileTypes::instance().name(s.rows[2].type), QStringLiteral("Plain text document"));
        // Nothing was shown before: everything is inserted in one run.
        QCOMPARE(result.change->hunks.size(), size_t(1));
        // Six rows: the two folders, the three text files and the dangling link.
        QCOMPARE(result.change->hunks[0].newCount, 6);
    }

    void folderThatCannotBeReadGivesItsErrorAndEmptiesTheList() {
        ScratchDir dir;
        const QByteArray gone = raw(dir.filePath("gone"));
        QCOMPARE(::mkdir(gone.constData(), 0755), 0);
        QVERIFY(WriteFile(gone + "/a"));
        FolderLister lister;
        const ListResult first = runLister(lister, readOf(ShellLocation::fileSystem(gone)));
        QCOMPARE(first.snapshot->size(), 1);

        // The file goes first because rmdir refuses a folder that is not empty.
        QCOMPARE(::unlink(gone + "/a"), 0);
        QCOMPARE(::rmdir(gone.constData()), 0);
        ListRequest again = readOf(ShellLocation::fileSystem(gone));
        // The base is what the list shows at present. The change is worked out against it, so
        // without it there would be no old row to report as removed.
        again.base = first.snapshot;
        int error = 0;
        const ListResult second = runLister(lister, again, &error);
        QCOMPARE(error, ENOENT);
        // A failed read still delivers a result: an empty snapshot together with a change of one
        // hunk that removes the single old row. The list can apply this like any other change,
        // while the error travels separately through finished().
        QCOMPARE(second.snapshot->size(), 0);
        QCOMPARE(second.change->hunks.size(), size_t(1));
        QCOMPARE(second.change->hunks[0].oldCount, 1);
    }

    // The user clicks through folders faster than they are read: only the last one may
    // reach the list.
    void newerRequestDropsOlder() {
        ScratchDir dir;
        const QByteArray a = raw(dir.filePath("a")), b = raw(dir.filePath("b"));
        QCOMPARE(::mkdir(a.constData(), 0755), 0);
        QCOMPARE(::mkdir(b.constData(), 0755), 0);
        // Many entries make the first read long enough to be likely still under way when the
        // second request arrives.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(WriteFile(a + "/f" + QByteArray::number(i)));
        QVERIFY(WriteFile(b + "/only"));

        FolderLister lister;
        QSignalSpy listed(&lister, &FolderLister::listed);
        QSignalSpy finished(&lister, &FolderLister::finished);
        // The two starts follow each other without the event loop running in between, so no result
        // of the first can be delivered before the second request replaces it.
        lister.start(readOf(ShellLocation::fileSystem(a)));
        lister.start(readOf(ShellLocation::fileSystem(b)));
        QVERIFY(lister.isBusy());
        QVERIFY(finished.wait());
        QVERIFY(!lister.isBusy());
        // One signal of each kind for two requests: the dropped read announces neither a listing
        // nor an end. Otherwise a receiver could take the end of the old read for that of the new
        // one.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(finished.size(), 1);
        const ListResult result = listed.first().first().value<ListResult>();
        QCOMPARE(names(*result.snapshot), QList<QByteArray>{"only"});
    }

    void sortOrder_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Fixture: Zeta/ alpha/ b=5 A=20 c=5 ä=1
        QTest::newRow("name, folders first, case ignored")
            << int(NameColumn) << false
            << QList<QByteArray>{"alpha", "Zeta", "A", "b", "c", "\xc3\xa4"};
        // The direction turns around the order inside each group but not the groups themselves.
        // Zeta comes before alpha, yet both stay above the files.
        QTest::newRow("name descending keeps folders first")
            << int(NameColumn) << true
            << QList<QByteArray>{"Zeta", "alpha", "\xc3\xa4", "c", "b", "A"};
        // The files have sizes 1, 5, 5 and 20. b and c tie at 5, so the name decides. The folders
        // have equal sizes in the fixture and also fall back to their names.
        QTest::newRow("size, ties by name")
            << int(SizeColumn) << false
            << QList<QByteArray>{"alpha", "Zeta", "\xc3\xa4", "b", "c", "A"};
        // The tie-break turns around with the direction as well: c now comes before b, making each
        // group the exact mirror of its ascending order.
        QTest::newRow("size descending")
            << int(SizeColumn) << true
            << QList<QByteArray>{"Zeta", "alpha", "A", "c", "b", "\xc3\xa4"};
    }
    void sortOrder() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QList<QByteArray>, expected);
        const ListSortOrder order{column, descending ? Qt::DescendingOrder : Qt::AscendingOrder};
        const ListSnapshotPtr s =
            listing({"Zeta/", "alpha/", "b=5", "A=20", "c=5", "\xc3\xa4=1"}, order);
        QCOMPARE(names(*s), expected);
        // A re-sort on the worker gives the same order from any other.
        FolderLister lister;
        ListRequest request;
        // The base has the same entries in the default order. With read set to false the lister
        // works from this snapshot alone, so no folder has to exist on disk.
        request.base = listing({"Zeta/", "alpha/", "b=5", "A=20", "c=5", "\xc3\xa4=1"});
        request.order = order;
        request.read = false;
        const ListResult result = runLister(lister, request);
        QCOMPARE(names(*result.snapshot), expected);
        // A re-sort is reported as a reordering and drops no row. Each entry of oldToNew must
        // therefore be a valid row, and the name found there must be that of the old row.
        QVERIFY(result.change->reorder);
        for (int old = 0; old < request.base->size(); ++old)
            QCOMPARE(names(*result.snapshot).at(result.change->oldToNew[old]),
                     names(*request.base).at(old));
    }

    // How the list learns what changed: runs of rows in place when the order of the rest
    // is kept, otherwise the new place of every old row.
    void diff_data() {
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<QString>(
            "expected"); // hunks "oldPos-oldCount:newPos-newCount", or "reorder"
        // The rows whose contents differ although they stay in place. They are listed apart from
        // the hunks, because the item remains the same and only needs to be drawn again.
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("nothing") << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"a", "b"} << ""
                                 << QList<int>{};
        QTest::newRow("insert in the middle")
            << QList<QByteArray>{"a", "c"} << QList<QByteArray>{"a", "b", "c"} << "1-0:1-1"
            << QList<int>{};
        // b is old row 1 and d old row 3. With b gone only a and c come before d's place, so the
        // second hunk has new position 2. New positions count in the finished listing, not in the
        // old one.
        QTest::newRow("two removals apart")
            << QList<QByteArray>{"a", "b", "c", "d", "e"} << QList<QByteArray>{"a", "c", "e"}
            << "1-1:1-0 3-1:2-0" << QList<int>{};
        // One old row gives way to two new ones in a single hunk. Neighbouring removals and
        // insertions are joined and not reported as separate runs.
        QTest::newRow("replace at the end")
            << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"a", "c", "d"} << "1-1:1-2"
            << QList<int>{};
        QTest::newRow("size changed in place")
            << QList<QByteArray>{"a=1", "b=1"} << QList<QByteArray>{"a=1", "b=2"} << ""
            << QList<int>{1};
        // Folders sort first, so b moves ahead of a. Hunks cannot express that two kept rows swap
        // places, which forces the reordering form.
        QTest::newRow("file became a folder moves it")
            << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"a", "b/"} << "reorder"
            << QList<int>{};
        QTest::newRow("everything new") << QList<QByteArray>{"a", "b"}
                                        << QList<QByteArray>{"c", "d"} << "0-2:0-2" << QList<int>{};
    }
    void diff() {
        QFETCH(QList<QByteArray>, before);
        QFETCH(QList<QByteArray>, after);
        QFETCH(QString, expected);
        QFETCH(QList<int>, changed);
        const ListChange change = DiffListings(*listing(before), *listing(after));
        QString got;
        if (change.reorder) {
            got = QStringLiteral("reorder");
        } else {
            // The hunks are written as text so that the expected value fits in one column and a
            // failure shows both sides at a glance.
            QStringList hunks;
            for (const ListHunk& h : change.hunks)
                hunks << QStringLiteral("%1-%2:%3-%4")
                             .arg(h.oldPos)
                             .arg(h.oldCount)
                             .arg(h.newPos)
                             .arg(h.newCount);
            got = hunks.join(u' ');
        }
        QCOMPARE(got, expected);
        QCOMPARE(QList<int>(change.changed.begin(), change.changed.end()), changed);
    }

    // A rename must not look like one item gone and another come, or the item would lose
    // its selection; and a flood of scattered changes becomes one reordering.
    void diffFollowsRenameAndCapsHunks() {
        // The last two arguments name the rename, a to z. The item in row 0 goes to row 2 while m
        // and x move up to rows 0 and 1, hence {2, 0, 1}.
        const ListChange renamed =
            DiffListings(*listing({"a", "m", "x"}), *listing({"m", "x", "z"}), "a", "z");
        QVERIFY(renamed.reorder);
        QCOMPARE(QList<int>(renamed.oldToNew.begin(), renamed.oldToNew.end()),
                 (QList<int>{2, 0, 1}));

        QList<QByteArray> before, after;
        for (int i = 0; i < 100; ++i) {
            // Starting at 1000 gives each name four digits, so their text order is also their
            // numeric order, and "1001x" falls between "1001" and "1002".
            const QByteArray n = QByteArray::number(1000 + i);
            before << n;
            after << n;
            if (i % 2)
                after << n + "x";
        }
        // The 50 additions each stand alone and would need 50 hunks. The limit of 10 passed here
        // makes the comparison switch to a reordering.
        const ListChange many = DiffListings(*listing(before), *listing(after), {}, {}, 10);
        QVERIFY(many.reorder);
        // Additions follow the odd numbers. Before old row 99 lie those after 1, 3 and so on up to
        // 97, which is 49, so the row lands at 148. The fiftieth addition comes after it.
        QCOMPARE(many.oldToNew[99], 99 + 49);
    }

    // A listing patched entry by entry, as the watch reports them, ends as a fresh listing of
    // the same entries in every order, its change takes the old rows to the new ones, and
    // its name order is that of its rows.
    void patchEqualsAFreshListing_data() {
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("kind"); // "hunks", "reorder" or "none"
        using L = QList<QByteArray>;
        QTest::newRow("new entries")
            << L{"b", "d"} << L{"a", "b", "C", "d", "e/"} << int(NameColumn) << false << "hunks";
        QTest::newRow("entries gone")
            << L{"a", "b", "c", "d/"} << L{"b", "c"} << int(NameColumn) << false << "hunks";
        QTest::newRow("size changed in place") << L{"a=1", "b=1", "c=1"} << L{"a=1", "b=7", "c=1"}
                                               << int(NameColumn) << false << "hunks";
        // Mixes insertions with c growing from 1 to 9. The order goes by name, so c keeps its
        // place among the old rows and must be reported as changed at its new row number.
        QTest::newRow("grown among new entries")
            << L{"a=1", "c=1", "e=1"} << L{"a=1", "b", "c=9", "d", "e=1", "f"} << int(NameColumn)
            << false << "hunks";
        // By size the order was a, b, c. With size 4, a passes both others and becomes the last
        // row, so the order of the kept rows is broken.
        QTest::newRow("size changed moves by size")
            << L{"a=1", "b=2", "c=3"} << L{"a=4", "b=2", "c=3"} << int(SizeColumn) << false
            << "reorder";
        // Newest first, the order was c, b, a. The date 5 lifts a to the top, and d with date 0 is
        // added at the bottom.
        QTest::newRow("new date, by date descending")
            << L{"a@1", "b@2", "c@3"} << L{"a@5", "b@2", "c@3", "d@0"} << int(ModifiedColumn)
            << true << "reorder";
        QTest::newRow("new types, by type")
            << L{"a.txt", "b.jpg", "c.txt"} << L{"a.txt", "b.jpg", "c.txt", "d.pdf", "e.zzz"}
            << int(TypeColumn) << false << "hunks";
        QTest::newRow("file became a folder")
            << L{"a", "b"} << L{"a", "b/"} << int(NameColumn) << false << "reorder";
        // In descending order y stays above the new folder a, and the new file z goes above x. The
        // two old rows keep their order, so insertions are enough.
        QTest::newRow("folders stay first, descending")
            << L{"x", "y/"} << L{"a/", "x", "y/", "z"} << int(NameColumn) << true << "hunks";
        QTest::newRow("into an empty listing")
            << L{} << L{"a", "b/"} << int(NameColumn) << false << "hunks";
        QTest::newRow("reported, unchanged")
            << L{"a=1", "b"} << L{"a=1", "b"} << int(NameColumn) << false << "none";
        // 300 separate additions among 600 rows, meant to pass the hunk limit PatchListing uses on
        // its own, since this test passes no limit.
        L many, scattered;
        for (int i = 0; i < 600; ++i) {
            many << "f" + QByteArray::number(1000 + i);
            scattered << many.last();
            if (i % 2)
                scattered << many.last() + "x.txt";
        }
        QTest::newRow("many scattered")
            << many << scattered << int(NameColumn) << false << "reorder";
    }
    void patchEqualsAFreshListing() {
        QFETCH(QList<QByteArray>, before);
        QFETCH(QList<QByteArray>, after);
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QString, kind);
        const ListSortOrder order{column, descending ? Qt::DescendingOrder : Qt::AscendingOrder};
        const ListSnapshotPtr base = listing(before, order);
        // Both sides are keyed by bare name, so an entry whose size, date or kind changed is found
        // as the same name with a different spec.
        QMap<QByteArray, QByteArray> was, now;
        for (const QByteArray& spec : before)
            was.insert(nameOf(spec), spec);
        for (const QByteArray& spec : after)
            now.insert(nameOf(spec), spec);
        QList<QByteArray> reported;
        std::vector<std::optional<DirectoryEntry>> entries;
        // Goes through the names of either side. A name missing on one side gives an empty spec
        // there and so counts as different. The set has no fixed order, so the patch must not
        // depend on the order in which changes are reported.
        for (const QByteArray& name : QSet<QByteArray>(was.keyBegin(), was.keyEnd()) +
                                          QSet<QByteArray>(now.keyBegin(), now.keyEnd())) {
            // Unchanged entries are left out, except "a", which is reported even when nothing
            // about it changed. This checks that a needless report does not produce a change.
            if (was.value(name) == now.value(name) && name != "a")
                continue;
            reported << name;
            // reported and entries run in parallel: the entry at the same index is the present
            // state of the name, and nullopt says that the name is gone.
            entries.push_back(now.contains(name) ? std::optional(entryOf(now[name]))
                                                 : std::nullopt);
        }

        // Rows sorted by another column do not show the name order, so it is passed along
        // separately. When the rows are sorted by name they are that order themselves, and a null
        // pointer is passed.
        const std::vector<quint32> nameOrder = NameOrder(*base);
        const ListPatch patch =
            PatchListing(*base, column == NameColumn ? nullptr : &nameOrder, {}, reported, entries);
        // The fresh listing is the measure: the patched one must agree with it in order, size,
        // date and kind, not just in names.
        QCOMPARE(shown(*patch.snapshot), shown(*listing(after, order)));
        if (column != NameColumn)
            QCOMPARE(patch.nameOrder, NameOrder(*patch.snapshot));
        // The kind "hunks" also covers a change that only has changed rows, as in "size changed in
        // place", so isEmpty() must take those into account too.
        const QString got = patch.change.reorder     ? "reorder"
                            : patch.change.isEmpty() ? "none"
                                                     : "hunks";
        QCOMPARE(got, kind);
        QCOMPARE(applied(*base, *patch.snapshot, patch.change), names(*patch.snapshot));
        for (int row : patch.change.changed)
            QVERIFY(reported.contains(names(*patch.snapshot)[row]));
    }

    // Patches of patches keep the names they added (folded keys of names that are not ASCII
    // among them) and, sorted otherwise than by name, a name order that finds them; a rename
    // made by the list keeps the item's row.
    void patchesChainAndFollowARename_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("by name") << int(NameColumn);
        QTest::newRow("by size") << int(SizeColumn);
    }
    void patchesChainAndFollowARename() {
        QFETCH(int, column);
        const ListSortOrder order{column, Qt::AscendingOrder};
        // The second literal is split because a hex escape takes in all the hex digits that
        // follow. Unsplit, the c of "clair" would become part of the escape.
        const QByteArray umlaut = "\xc3\x84rger", acute = "\xc3\xa9"
                                                          "clair";
        const ListSnapshotPtr base = listing({"a=5", "m=1", "x=3"}, order);
        const std::vector<quint32> baseOrder = NameOrder(*base);
        // Returns the address of the vector passed in, so that vector has to outlive the call.
        // baseOrder and one.nameOrder are both kept in locals for this.
        const auto byName = [&](const std::vector<quint32>& nameOrder) {
            return column == NameColumn ? nullptr : &nameOrder;
        };
        const ListPatch one = PatchListing(*base, byName(baseOrder), {}, {umlaut, "b=2"},
                                           {entryOf(umlaut + "=4"), entryOf("b=2")});
        QCOMPARE(shown(*one.snapshot),
                 shown(*listing({"a=5", umlaut + "=4", "b=2", "m=1", "x=3"}, order)));

        // The second patch works on the result of the first: it removes the name added there, adds
        // another one that is not ASCII, and renames a to z. The rename appears as one name gone
        // and one new, tied together by the last two arguments.
        const ListPatch two = PatchListing(
            *one.snapshot, byName(one.nameOrder), {}, {"a", "z", umlaut, acute},
            {std::nullopt, entryOf("z=5"), std::nullopt, entryOf(acute + "=9")}, "a", "z");
        QCOMPARE(shown(*two.snapshot),
                 shown(*listing({"b=2", acute + "=9", "m=1", "x=3", "z=5"}, order)));
        if (column != NameColumn)
            QCOMPARE(two.nameOrder, NameOrder(*two.snapshot));
        // applied() is told of the rename, so the row that was a must turn up as z at its new
        // place.
        QCOMPARE(applied(*one.snapshot, *two.snapshot, two.change, "a", "z"), names(*two.snapshot));
        const int a = names(*one.snapshot).indexOf("a");
        // By name the item passes b, m and x, which takes a reordering. By size it keeps its place
        // among the rows that remain, so it can stay where it is and be listed as changed. Both
        // forms keep the item and its selection.
        if (two.change.reorder)
            QCOMPARE(two.change.oldToNew[a], names(*two.snapshot).indexOf("z")); // the same item
        else
            QVERIFY(two.change.changed.size() == 1); // renamed in place
    }

    // Desktop keeps Computer, Home and Trash first, and a virtual folder ignores the filter.
    void virtualFolderKeepsItsOrderAndIgnoresTheFilter() {
        const QByteArray desktop = QFile::encodeName(QDir::homePath() + "/Desktop");
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(desktop)));
        QVERIFY(WriteFile(desktop + "/b.png"));
        QVERIFY(WriteFile(desktop + "/a.txt"));
        FolderLister lister;
        // In an ordinary folder this filter would leave out b.png. Finding it in the result shows
        // that the filter had no effect.
        const ListRequest request = readOf(ShellLocation::desktop(), QStringLiteral("*.txt"));
        const ListResult result = runLister(lister, request);
        QVERIFY(result.snapshot);
        const QList<QByteArray> got = names(*result.snapshot);
        // Only the first three rows are compared exactly, because the desktop folder may hold
        // other entries besides the two written here.
        QCOMPARE(got.mid(0, 3), (QList<QByteArray>{"Computer", "Home", "Trash"}));
        QVERIFY(got.contains("b.png"));
        QVERIFY(got.indexOf("a.txt") < got.indexOf("b.png"));
    }
};

DYRAFOLD_TEST_MAIN(FolderListerTest)
#include "tst_folder_lister.moc"
