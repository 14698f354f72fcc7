// The list and the tree under hostile folders: symbolic link loops, folders that cannot be
// read, a folder deleted while shown, a mount that goes away, names that are not UTF-8 next
// to the sibling named with their display form. Each must end in a finished read (rows or
// none, the error kept), never a crash or a read that does not end.
//
// File modes hold for this test even as root: initTestCase drops the capabilities that let
// root ignore them, before any lister thread exists (threads inherit them).

#include "FaultFixtures.h"
#include "TestEnvironment.h"
#include "panes/ListTotals.h"
#include "panes/PaneTotals.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct List {
    FileListModel model;
    QSignalSpy filled{&model, &FileListModel::fillComplete};

    explicit List(const QByteArray& folder) {
        model.setChangePause(10);
        model.setFolder(ShellLocation::fileSystem(folder));
    }
    bool waitFill() {
        const qsizetype before = filled.size();
        return filled.wait(10000) || filled.size() > before;
    }
    QList<QByteArray> names() const {
        QList<QByteArray> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.rawName(r);
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct Tree {
    TPTShellTree view;
    QSignalSpy shown{&view, &TPTShellTree::folderToShow};
    FolderTreeModel* model() { return view.folderModel(); }

    bool open(const QByteArray& path) {
        const qsizetype before = shown.size();
        view.OpenLocation(ShellLocation::fileSystem(path));
        return QTest::qWaitFor([&] { return shown.size() > before; }, 10000);
    }
    // Reads node's children and waits until they are known.
    bool read(const QModelIndex& node) {
        model()->ensureChildren(node);
        return QTest::qWaitFor([&] { return model()->childrenKnown(node); }, 10000);
    }
    QModelIndex child(const QModelIndex& parent, const QByteArray& name) {
        return model()->findChild(parent, model()->location(parent).child(name));
    }
    QStringList childNames(const QModelIndex& parent) {
        QStringList names;
        for (int row = 0; row < model()->rowCount(parent); ++row)
            names << model()->index(row, 0, parent).data().toString();
        return names;
    }
};

} // namespace

class ListingFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;
    bool modesHold_ = false;

private slots:
    void initTestCase() { modesHold_ = HonourFileModes(); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = QFile::encodeName(dir_->path());
    }
    void cleanup() {
        RemoveTree(root_);
        dir_.reset();
    }

    void listingFinishesOverSymlinkLoops() {
        QVERIFY(::mkdir(root_ + "/sub", 0755) == 0);
        QVERIFY(::symlink("..", root_ + "/sub/l") == 0);
        QVERIFY(::symlink("b", root_ + "/sub/a") == 0);
        QVERIFY(::symlink("a", root_ + "/sub/b") == 0);
        QVERIFY(WriteRaw(root_ + "/sub/f.txt", "12345"));
        List list(root_ + "/sub");
        QVERIFY(list.waitFill());
        QCOMPARE(list.model.lastError(), 0);
        QCOMPARE(list.names(), (QList<QByteArray>{"a", "b", "f.txt", "l"}));
        QVERIFY(list.model.isFolder(list.model.rowOfName("l")));  // a link to a folder opens
        QVERIFY(!list.model.isFolder(list.model.rowOfName("a"))); // a loop is no folder
    }

    // Opening "l -> .." again and again walks round the loop, one read per level, each of
    // which ends; "a -> b -> a" is never a folder node.
    void treeFinishesOverSymlinkLoops() {
        QVERIFY(::mkdir(root_ + "/sub", 0755) == 0);
        QVERIFY(::symlink("..", root_ + "/sub/l") == 0);
        QVERIFY(::symlink("b", root_ + "/sub/a") == 0);
        QVERIFY(::symlink("a", root_ + "/sub/b") == 0);
        Tree tree;
        QVERIFY(tree.open(root_ + "/sub"));
        QModelIndex node = tree.view.currentIndex();
        for (int level = 0; level < 12; ++level) {
            QVERIFY2(tree.read(node), qPrintable(QStringLiteral("level %1").arg(level)));
            QVERIFY(!tree.childNames(node).contains(QStringLiteral("a")));
            QVERIFY(!tree.childNames(node).contains(QStringLiteral("b")));
            const QModelIndex l = tree.child(node, "l");
            QVERIFY2(l.isValid(), qPrintable(tree.childNames(node).join(u',')));
            QVERIFY(tree.read(l));
            node = tree.child(l, "sub");
            QVERIFY(node.isValid());
        }
    }

    // Mode 000: the list reads nothing and keeps the error; the tree's node has no children;
    // the folder around it lists it as usual.
    void unreadableFolderEndsItsRead() {
        if (!modesHold_)
            QSKIP("file modes cannot be made to hold for this process");
        QVERIFY(::mkdir(root_ + "/locked", 0755) == 0);
        QVERIFY(WriteRaw(root_ + "/locked/secret", "x"));
        QVERIFY(::chmod(root_ + "/locked", 0) == 0);
        DIR* probe = ::opendir(root_ + "/locked");
        QVERIFY2(!probe, "the process still reads a mode 000 folder");

        List list(root_ + "/locked");
        QVERIFY(list.waitFill());
        QCOMPARE(list.model.rowCount(), 0);
        QCOMPARE(list.model.lastError(), EACCES);

        List around(root_);
        QVERIFY(around.waitFill());
        QCOMPARE(around.names(), QList<QByteArray>{"locked"});

        Tree tree;
        QVERIFY(tree.open(root_));
        QVERIFY(tree.read(tree.view.currentIndex()));
        const QModelIndex locked = tree.child(tree.view.currentIndex(), "locked");
        QVERIFY(locked.isValid());
        QVERIFY(tree.read(locked));
        QCOMPARE(tree.model()->rowCount(locked), 0);
        QVERIFY(!tree.model()->hasChildren(locked));
    }

    // The folder shown in the list and the tree is deleted by another program: the list
    // empties, the tree leaves it for the folder above; nothing hangs.
    void folderDeletedWhileShown() {
        QVERIFY(::mkdir(root_ + "/doomed", 0755) == 0);
        QVERIFY(WriteRaw(root_ + "/doomed/f", "x"));
        List list(root_ + "/doomed");
        QVERIFY(list.waitFill());
        QCOMPARE(list.names(), QList<QByteArray>{"f"});
        Tree tree;
        QVERIFY(tree.open(root_ + "/doomed"));

        QVERIFY(::unlink(root_ + "/doomed/f") == 0);
        QVERIFY(::rmdir(root_ + "/doomed") == 0);
        QTRY_COMPARE_WITH_TIMEOUT(list.model.rowCount(), 0, 10000);
        list.model.refresh();
        QVERIFY(list.waitFill());
        QCOMPARE(list.model.rowCount(), 0);
        QCOMPARE(list.model.lastError(), ENOENT);
        QTRY_COMPARE_WITH_TIMEOUT(tree.view.FolderPath(), QFile::decodeName(root_), 10000);
    }

    // umount -l of the file system shown: the list and the tree end up on what is beneath.
    void mountGoneWhileShown() {
        if (!NeedsRoot().isEmpty())
            QSKIP(qPrintable(NeedsRoot()));
        const QByteArray point = root_ + "/mnt";
        QVERIFY(::mkdir(point, 0755) == 0);
        TmpfsMount mount(point, 1024 * 1024);
        if (!mount.mounted())
            QSKIP(qPrintable(mount.problem()));
        QVERIFY(::mkdir(point + "/inside", 0755) == 0);
        QVERIFY(WriteRaw(point + "/inside/f", "x"));
        List list(point + "/inside");
        QVERIFY(list.waitFill());
        QCOMPARE(list.names(), QList<QByteArray>{"f"});
        Tree tree;
        QVERIFY(tree.open(point + "/inside"));

        QVERIFY(mount.detach());
        list.model.refresh();
        QVERIFY(list.waitFill());
        QCOMPARE(list.model.rowCount(), 0);
        QCOMPARE(list.model.lastError(), ENOENT);
        tree.view.RefreshTree();
        QTRY_COMPARE_WITH_TIMEOUT(tree.view.FolderPath(), QFile::decodeName(point), 10000);
        QCOMPARE(tree.childNames(tree.view.currentIndex()), QStringList());
    }

    // The status line counts what the listing read, asking the file system nothing: a file
    // deleted since is counted with its listed size until the watcher has the list drop it,
    // and then neither it nor its bytes.
    void fileDeletedSinceListingCountsUntilDropped() {
        QVERIFY(WriteRaw(root_ + "/stays", QByteArray(1000, 'x')));
        QVERIFY(WriteRaw(root_ + "/goes", QByteArray(500, 'x')));
        TPTShellList list;
        ListTotals totals(list.model(), list.selectionModel());
        QSignalSpy filled(&list, &TPTShellList::OnFillComplete);
        list.setFolder(ShellLocation::fileSystem(root_));
        QVERIFY(filled.wait(10000));
        QCOMPARE(list.count(), 2);
        QCOMPARE(CountPaneItems(totals, true).bytes, qint64(1500));

        QVERIFY(::unlink(root_ + "/goes") == 0);
        PaneItemCount count = CountPaneItems(totals, true);
        QCOMPARE(count.objects, qint64(2));
        QCOMPARE(count.bytes, qint64(1500));

        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1, 10000);
        count = CountPaneItems(totals, true);
        QCOMPARE(count.objects, qint64(1));
        QCOMPARE(count.bytes, qint64(1000));
    }

    // "caf\xE9.txt" is not UTF-8 and shows as "caf\uFFFD.txt", the very name of its sibling:
    // each row keeps its own bytes and size, and renaming one leaves the other alone.
    void notUtf8NextToItsDisplayForm() {
        const QByteArray raw = "caf\xE9.txt";
        const QByteArray shown = QString::fromUtf8(raw).toUtf8();
        QCOMPARE(shown, QByteArray("caf\xEF\xBF\xBD.txt"));
        QVERIFY(WriteRaw(root_ + '/' + raw, "raw bytes"));
        QVERIFY(WriteRaw(root_ + '/' + shown, "display"));
        List list(root_);
        QVERIFY(list.waitFill());
        QCOMPARE(list.names(), (QList<QByteArray>{raw, shown}));
        const int rawRow = list.model.rowOfName(raw);
        const int shownRow = list.model.rowOfName(shown);
        QCOMPARE(list.model.index(rawRow, 0).data().toString(),
                 list.model.index(shownRow, 0).data().toString());
        QCOMPARE(list.model.shellItem(rawRow).location.path(), root_ + '/' + raw);
        QCOMPARE(FileSize(list.model.shellItem(rawRow).location.path()), qint64(9));
        QCOMPARE(FileSize(list.model.shellItem(shownRow).location.path()), qint64(7));

        // Committing the shown text unchanged is no rename, for either of them.
        QVERIFY(!list.model.setData(list.model.index(rawRow, 0),
                                    list.model.index(rawRow, 0).data(Qt::EditRole)));
        QVERIFY(list.model.setData(list.model.index(rawRow, 0), QStringLiteral("renamed.txt")));
        QVERIFY(list.waitFill());
        QCOMPARE(list.names(), (QList<QByteArray>{shown, "renamed.txt"}));
        QCOMPARE(ReadRaw(root_ + "/renamed.txt"), QByteArray("raw bytes"));
        QCOMPARE(ReadRaw(root_ + '/' + shown), QByteArray("display"));
    }
};

DYRAFOLD_TEST_MAIN(ListingFaultsTest)
#include "tst_listing_faults.moc"
