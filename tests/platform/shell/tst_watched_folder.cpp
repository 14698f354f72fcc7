// Guards how lists and trees follow changes that other programs make in the folders they
// show: each change is looked at alone and merged in (rows inserted, removed or changed in
// place), never a new read of the whole folder, unless the kernel lost events; and the result
// is always what a fresh listing shows. Whether a folder was read again shows in its access
// time, on a tmpfs of the test's own (reading a folder sets its atime; looking up one of its
// entries does not).

#include "FaultFixtures.h"
#include "RawFiles.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellTree.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder on a tmpfs of its own, with a clock of its reads.
struct WatchedFolder {
    ScratchDir scratch;
    TmpfsMount mount{scratch / "fs", 256 << 20};
    QByteArray path = mount.path() + "/watched";

    WatchedFolder() { ::mkdir(path.constData(), 0755); }
    QByteArray operator/(const QByteArray& name) const { return path + '/' + name; }

    // Sets the folder's access time far back, so that a read of it shows.
    void markUnread() const {
        const timespec times[2] = {{1000, 0}, {0, UTIME_OMIT}};
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
    }
    bool wasRead() const {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 && st.st_atim.tv_sec != 1000;
    }
    // Empty files, one event each for a watch (WriteFile also sets the mode: two).
    void makeFiles(int count, const QByteArray& prefix) const {
        for (int i = 0; i < count; ++i) {
            const int fd = ::open(*this / (prefix + QByteArray::number(i)),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
    }
};

// What a list shows, row by row: name, size, date and whether it is a folder.
QStringList rowsOf(const FileListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const ShellItemData item = model.shellItem(row);
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(QString::fromUtf8(item.name))
                    .arg(item.size)
                    .arg(item.modified)
                    .arg(item.folder ? "folder" : "file");
    }
    return rows;
}

bool fill(FileListModel& model, const QByteArray& folder) {
    QSignalSpy filled(&model, &FileListModel::fillComplete);
    model.setFolder(ShellLocation::fileSystem(folder));
    return filled.wait(20000) && QTest::qWaitFor([&] { return !model.isFilling(); }, 20000);
}

// What a list made now shows of folder.
QStringList freshRows(const QByteArray& folder, ListSortOrder order = {}) {
    FileListModel fresh;
    fresh.sort(order.column, order.order);
    if (!fill(fresh, folder))
        return {QStringLiteral("<no listing>")};
    return rowsOf(fresh);
}

// A list of the folder under a model tester, counting the signals of its changes.
struct WatchedList {
    FileListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy filled{&model, &FileListModel::fillComplete};
    int inserted = 0, removed = 0, changed = 0, resets = 0, layouts = 0;

    explicit WatchedList(const QByteArray& folder, ListSortOrder order = {}) {
        QSignalSpy watching(&model, &FileListModel::contentsWatched);
        model.setChangePause(10);
        model.sort(order.column, order.order);
        if (!fill(model, folder) || !(watching.count() > 0 || watching.wait(10000)))
            return;
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             changed += to.row() - from.row() + 1;
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { ++layouts; });
    }
    // Waits for the update that follows a change on disk, and for any after it.
    bool followed() {
        filled.clear();
        return filled.wait(20000) && QTest::qWaitFor([&] { return !model.isFilling(); }, 20000);
    }
    int row(const QByteArray& name) const { return model.rowOfName(name); }
};

} // namespace

class WatchedFolderTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (const QString why = NeedsRoot(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // One change made by another program costs a look at that entry, not a read of the
    // folder, and arrives as a row inserted, removed or changed in place.
    void oneChangeIsMergedWithoutARead_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("changed");
        QTest::newRow("new file") << "create" << 1 << 0 << 0;
        QTest::newRow("new folder") << "mkdir" << 1 << 0 << 0;
        QTest::newRow("removed file") << "unlink" << 0 << 1 << 0;
        QTest::newRow("renamed file") << "rename" << 1 << 1 << 0;
        QTest::newRow("file grown") << "grow" << 0 << 0 << 1;
        QTest::newRow("date changed") << "touch" << 0 << 0 << 1;
    }
    void oneChangeIsMergedWithoutARead() {
        QFETCH(QString, change);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, changed);
        WatchedFolder folder;
        QVERIFY2(folder.mount.mounted(), qPrintable(folder.mount.problem()));
        folder.makeFiles(50, "file ");
        WatchedList list(folder.path);
        QCOMPARE(list.model.rowCount(), 50);
        folder.markUnread();

        const QByteArray file = folder / "file 17";
        if (change == "create") {
            QVERIFY(WriteFile(folder / "new", "x"));
        } else if (change == "mkdir") {
            QCOMPARE(::mkdir(folder / "new folder", 0755), 0);
        } else if (change == "unlink") {
            QCOMPARE(::unlink(file), 0);
        } else if (change == "rename") {
            QCOMPARE(::rename(file, folder / "renamed"), 0);
        } else if (change == "grow") {
            const int fd = ::open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(fd >= 0 && ::write(fd, "more", 4) == 4);
            ::close(fd);
        } else {
            const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
        }
        QVERIFY(list.followed());

        QVERIFY2(!folder.wasRead(), "the folder was read again");
        QCOMPARE(list.inserted, inserted);
        QCOMPARE(list.removed, removed);
        QCOMPARE(list.changed, changed);
        QCOMPARE(list.resets + list.layouts, 0);
        QCOMPARE(rowsOf(list.model), freshRows(folder.path));
    }

    // The user's selection and current item stay on their entries while others come, go,
    // grow, and (sorted by size) move.
    void selectionSurvivesChangesElsewhere_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("by name") << int(NameColumn);
        QTest::newRow("by size") << int(SizeColumn);
    }
    void selectionSurvivesChangesElsewhere() {
        QFETCH(int, column);
        WatchedFolder folder;
        QVERIFY2(folder.mount.mounted(), qPrintable(folder.mount.problem()));
        for (const char* name : {"b", "d", "f", "h"})
            QVERIFY(WriteFile(folder / name, name));
        QVERIFY(WriteFile(folder / "c", "cc"));
        WatchedList list(folder.path, {column, Qt::AscendingOrder});
        QItemSelectionModel selection(&list.model);
        selection.select(list.model.index(list.row("d"), 0), QItemSelectionModel::Select);
        selection.setCurrentIndex(list.model.index(list.row("f"), 0),
                                  QItemSelectionModel::NoUpdate);

        QVERIFY(WriteFile(folder / "a", "a"));
        QCOMPARE(::unlink(folder / "h"), 0);
        QVERIFY(list.followed());
        QVERIFY(WriteFile(folder / "b", "bbbbbbbbbb")); // the largest now
        QVERIFY(list.followed());

        QCOMPARE(rowsOf(list.model), freshRows(folder.path, {column, Qt::AscendingOrder}));
        QCOMPARE(selection.selectedIndexes().size(), 1);
        QCOMPARE(list.model.rawName(selection.selectedIndexes().first().row()), "d");
        QCOMPARE(list.model.rawName(selection.currentIndex().row()), "f");
        QCOMPARE(list.resets, 0);
    }

    // 10,000 files made at once in a big folder are merged in as one update, still without
    // a read of the folder.
    void burstOfCreationsIsMergedWithoutARead() {
        WatchedFolder folder;
        QVERIFY2(folder.mount.mounted(), qPrintable(folder.mount.problem()));
        folder.makeFiles(25000, "old ");
        WatchedList list(folder.path);
        QCOMPARE(list.model.rowCount(), 25000);
        folder.markUnread();

        folder.makeFiles(10000, "new ");
        QVERIFY(list.followed());

        QVERIFY2(!folder.wasRead(), "the folder was read again");
        QCOMPARE(list.model.rowCount(), 35000);
        QCOMPARE(list.resets, 0);
        QCOMPARE(rowsOf(list.model), freshRows(folder.path));
    }

    // More changes than the kernel's queue holds (16,384 events) lose events: the folder is
    // read again, and afterwards single changes are merged again.
    void overflowReadsTheFolderAgain() {
        WatchedFolder folder;
        QVERIFY2(folder.mount.mounted(), qPrintable(folder.mount.problem()));
        folder.makeFiles(10, "old ");
        WatchedList list(folder.path);
        folder.markUnread();

        folder.makeFiles(20000, "new ");
        QVERIFY(list.followed());
        QVERIFY2(folder.wasRead(), "the folder was not read again");
        QCOMPARE(rowsOf(list.model), freshRows(folder.path));

        folder.markUnread();
        QVERIFY(WriteFile(folder / "one more"));
        QVERIFY(list.followed());
        QVERIFY2(!folder.wasRead(), "the folder was read again");
        QCOMPARE(list.model.rowCount(), 20011);
        QCOMPARE(rowsOf(list.model), freshRows(folder.path));
    }

    // A tree that shows the folder follows its subfolders the same way: a new file costs
    // nothing but a look at it, a new folder comes as a node, and neither reads the folder.
    void treeMergesNamedEntriesWithoutARead() {
        WatchedFolder folder;
        QVERIFY2(folder.mount.mounted(), qPrintable(folder.mount.problem()));
        folder.makeFiles(50, "file ");
        QCOMPARE(::mkdir(folder / "b", 0755), 0);
        TPTShellTree tree;
        QAbstractItemModelTester tester(tree.folderModel());
        FolderTreeModel* model = tree.folderModel();
        tree.show();
        QSignalSpy shown(&tree, &TPTShellTree::folderToShow);
        tree.OpenLocation(ShellLocation::fileSystem(folder.path));
        QVERIFY(shown.wait(10000));
        const QPersistentModelIndex node = tree.currentIndex();
        model->ensureChildren(node);
        QTRY_VERIFY_WITH_TIMEOUT(model->childrenKnown(node), 10000);
        QCOMPARE(model->rowCount(node), 1);
        folder.markUnread();

        QVERIFY(WriteFile(folder / "new file"));
        QCOMPARE(::mkdir(folder / "a", 0755), 0);
        QCOMPARE(::mkdir(folder / "c", 0755), 0);
        QCOMPARE(::rmdir(folder / "b"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(node), 2, 10000);
        QCOMPARE(model->index(0, 0, node).data().toString(), "a");
        QCOMPARE(model->index(1, 0, node).data().toString(), "c");
        QVERIFY2(!folder.wasRead(), "the folder was read again");
    }
};

DYRAFOLD_TEST_MAIN(WatchedFolderTest)
#include "tst_watched_folder.moc"
