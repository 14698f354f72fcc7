// Renames never replace an entry another program made after we last looked: the rename call
// itself refuses (renameat2 with RENAME_NOREPLACE, or link and unlink where a file system
// refuses that flag), so no check-then-rename gap is left. Proved for the rename routine on
// every path it can take, and for the in-place renames of the list and the tree, whose rows
// do not know the new entry yet.
//
// Fixture: a folder holding mine.txt ("mine") and, made "meanwhile", the target "theirs": a
// file ("theirs"), a folder, a link to a file, or a dangling link. File systems without the
// flag or without hard links are stood in for by a seccomp filter in a child process.

#include "FaultFixtures.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/RenameInFolder.h"
#include "platform/shell/TPTShellTree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What stands at path: "file <content>", "folder", "link -> <target>", or "none".
QByteArray Describe(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return "none";
    if (S_ISLNK(st.st_mode)) {
        char target[256] = {};
        ::readlink(path.constData(), target, sizeof target - 1);
        return "link -> " + QByteArray(target);
    }
    if (S_ISDIR(st.st_mode))
        return "folder";
    return "file " + ReadRaw(path);
}

// Makes the target as another program would; returns what it is.
QByteArray MakeTarget(const QByteArray& path, const QString& kind) {
    if (kind == QLatin1String("file"))
        WriteRaw(path, "theirs");
    else if (kind == QLatin1String("folder"))
        ::mkdir(path.constData(), 0755);
    else if (kind == QLatin1String("link"))
        ::symlink("other.txt", path.constData());
    else if (kind == QLatin1String("dangling link"))
        ::symlink("nowhere", path.constData());
    return Describe(path);
}

} // namespace

class RenameRacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = QFile::encodeName(dir_->path());
        QVERIFY(WriteRaw(root_ + "/mine.txt", "mine"));
        QVERIFY(WriteRaw(root_ + "/other.txt", "other"));
    }

    void renameNeverReplacesWhatAppeared_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("target");
        for (const char* way : {"renameat2", "no RENAME_NOREPLACE", "no hard links"})
            for (const char* target : {"file", "folder", "link", "dangling link", "none"})
                QTest::addRow("rename-race %s, target %s", way, target) << way << target;
    }

    void renameNeverReplacesWhatAppeared() {
        QFETCH(QString, way);
        QFETCH(QString, target);
        const QByteArray theirs = root_ + "/theirs";
        const QByteArray before = MakeTarget(theirs, target);

        QList<QPair<long, int>> refused;
        if (way != QLatin1String("renameat2"))
            refused << qMakePair(long(SYS_renameat2), EINVAL); // as FAT, some FUSE, overlayfs
        if (way == QLatin1String("no hard links"))
            refused << qMakePair(long(SYS_linkat), EPERM);
        const QString expected =
            target == QLatin1String("none")
                ? QString()
                : QStringLiteral("Cannot rename \"mine.txt\" to \"theirs\": File exists");
        const int code = RunInChild([&] {
            if (!refused.isEmpty() && !FailSystemCalls(refused))
                return 2;
            try {
                RenameInFolder(root_, "mine.txt", "theirs");
            } catch (const Failure& failure) {
                return failure.message() == expected ? 0 : 3;
            }
            return expected.isEmpty() ? 0 : 1;
        });
        QCOMPARE(code, 0);
        if (target == QLatin1String("none")) {
            QCOMPARE(Describe(theirs), QByteArray("file mine"));
            QCOMPARE(Describe(root_ + "/mine.txt"), QByteArray("none"));
        } else {
            QCOMPARE(Describe(theirs), before);
            QCOMPARE(Describe(root_ + "/mine.txt"), QByteArray("file mine"));
        }
        QCOMPARE(Describe(root_ + "/other.txt"), QByteArray("file other"));
    }

    // The list read the folder before "theirs" existed; its rename still refuses.
    void listRenameRefusesANameMadeAfterTheListing() {
        FileListModel model;
        QSignalSpy filled(&model, &FileListModel::fillComplete);
        model.setFolder(ShellLocation::fileSystem(root_));
        QVERIFY(filled.wait(10000));
        const int row = model.rowOfName("mine.txt");
        QVERIFY(row >= 0);
        QVERIFY(WriteRaw(root_ + "/theirs", "theirs"));
        QString caught;
        try {
            model.setData(model.index(row, 0), QStringLiteral("theirs"));
        } catch (const Failure& failure) {
            caught = failure.message();
        }
        QCOMPARE(caught, QStringLiteral("Cannot rename \"mine.txt\" to \"theirs\": File exists"));
        QCOMPARE(Describe(root_ + "/theirs"), QByteArray("file theirs"));
        QCOMPARE(Describe(root_ + "/mine.txt"), QByteArray("file mine"));
    }

    // The tree read "a" before another program made "b" beside it; renaming "a" to "b" keeps
    // both, and the node keeps its name.
    void treeRenameRefusesANameMadeAfterTheReading_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("tree-rename-race folder") << "folder";
        QTest::newRow("tree-rename-race file") << "file";
    }

    void treeRenameRefusesANameMadeAfterTheReading() {
        QFETCH(QString, target);
        QVERIFY(::mkdir(root_ + "/a", 0755) == 0);
        QVERIFY(WriteRaw(root_ + "/a/inside", "a's"));
        TPTShellTree tree;
        QSignalSpy shown(&tree, &TPTShellTree::folderToShow);
        tree.OpenLocation(ShellLocation::fileSystem(root_ + "/a"));
        QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
        FolderTreeModel* model = tree.folderModel();
        const QModelIndex node = tree.currentIndex();
        QCOMPARE(node.data().toString(), QStringLiteral("a"));

        const QByteArray b = root_ + "/b";
        if (target == QLatin1String("folder")) {
            QVERIFY(::mkdir(b, 0755) == 0);
            QVERIFY(WriteRaw(b + "/inside", "b's"));
        } else {
            QVERIFY(WriteRaw(b, "theirs"));
        }
        QSignalSpy failed(model, &FolderTreeModel::renameFailed);
        QVERIFY(!model->setData(node, QStringLiteral("b")));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().endsWith(QLatin1String(": File exists")),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(ReadRaw(root_ + "/a/inside"), QByteArray("a's"));
        QCOMPARE(target == QLatin1String("folder") ? ReadRaw(b + "/inside") : ReadRaw(b),
                 QByteArray(target == QLatin1String("folder") ? "b's" : "theirs"));
        QCOMPARE(node.data().toString(), QStringLiteral("a"));
    }
};

DYRAFOLD_TEST_MAIN(RenameRacesTest)
#include "tst_rename_races.moc"
