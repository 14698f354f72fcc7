// Guards the trash and permanent deletion: trashed items follow the freedesktop layout, with
// Path percent-encoded from the raw bytes; restoring puts them back without replacing what is
// there and only then drops the info file; deleting never follows a link out of the tree.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TrashFolders.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray homeTrash() {
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

// The home trash's entry for an original path; a null item when there is none.
TrashedItem trashedEntry(const QByteArray& originalPath) {
    for (const TrashEntry& entry : ListTrashFolder(HomeTrashFolder()))
        if (entry.originalPath == originalPath)
            return {entry.trashedPath, entry.infoPath, entry.originalPath, {}, entry.recordedPath};
    return {};
}

FileOperationResult trash(const QList<QByteArray>& paths, ScriptedQuestions& questions) {
    return RunOperation(FileOperationKind::Trash, paths, {}, questions);
}

FileOperationResult restore(const TrashedItem& item, ScriptedQuestions& questions) {
    FileOperationRequest request;
    request.kind = FileOperationKind::Restore;
    request.trashed = {item};
    return RunOperation(request, questions);
}

} // namespace

class FileOpsTrashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The test environment points XDG_DATA_HOME at a folder of its own.
        QVERIFY(homeTrash().startsWith(QDir::tempPath().toLocal8Bit()));
    }
    void cleanupTestCase() {
        // Trashed names that are not UTF-8 would defeat the environment's own clean-up.
        RemoveTree(homeTrash());
    }

    // Fault: a name that is not UTF-8 mangled on its way to the trash, an info file without
    // Path or DeletionDate, or Path written as raw bytes instead of percent-encoded.
    void trashFollowsTheFreedesktopLayout() {
        ScratchDir dir;
        const QByteArray odd = dir.path() + "/caf\xe9 \xff%.txt";
        const QByteArray folder = dir.path() + "/layout-folder";
        QVERIFY(WriteFile(odd, "odd"));
        QVERIFY(::mkdir(folder, 0755) == 0 && WriteFile(folder + "/inner", "inner"));

        ScriptedQuestions questions;
        const FileOperationResult result = trash({odd, folder}, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(result.done, (QList<QByteArray>{odd, folder}));
        QVERIFY(!Exists(odd) && !Exists(folder));
        for (const QByteArray& original : {odd, folder}) {
            const TrashedItem item = trashedEntry(original);
            QVERIFY2(!item.trashedPath.isEmpty(), original.constData());
            QCOMPARE(ParentPath(item.trashedPath), homeTrash() + "/files");
            QCOMPARE(item.infoPath,
                     homeTrash() + "/info/" + BaseName(item.trashedPath) + ".trashinfo");
            const QByteArray info = ReadFile(item.infoPath);
            QVERIFY(info.startsWith("[Trash Info]\n"));
            const QByteArray path = info.mid(info.indexOf("Path=") + 5).split('\n').first();
            QCOMPARE(PercentDecode(path), original);
            for (const char c : path)
                QVERIFY2(uchar(c) < 0x80 && c != ' ', path.constData());
            QVERIFY(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")
                        .match(QString::fromLatin1(info))
                        .hasMatch());
        }
        QCOMPARE(ReadFile(trashedEntry(odd).trashedPath), QByteArray("odd"));
        QCOMPARE(ReadFile(trashedEntry(folder).trashedPath + "/inner"), QByteArray("inner"));
    }

    // Fault: restore that leaves the info file (the item shows in the trash twice), removes
    // it although the item is not back, or fails where the item's folder is gone.
    void restoreBringsItBackAndDropsTheInfoFile_data() {
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("folder still there") << false;
        QTest::newRow("folder gone meanwhile") << true;
    }
    void restoreBringsItBackAndDropsTheInfoFile() {
        QFETCH(bool, folderGone);
        ScratchDir dir;
        const QByteArray folder = dir.path() + "/holder";
        const QByteArray original = folder + "/back \xfe.txt";
        QVERIFY(::mkdir(folder, 0755) == 0 && WriteFile(original, "back"));
        ScriptedQuestions questions;
        QVERIFY(trash({original}, questions).succeeded());
        const TrashedItem item = trashedEntry(original);
        QVERIFY(Exists(item.trashedPath) && Exists(item.infoPath));
        if (folderGone)
            QCOMPARE(::rmdir(folder), 0);

        const FileOperationResult result = restore(item, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(ReadFile(original), QByteArray("back"));
        QVERIFY(!Exists(item.trashedPath));
        QVERIFY(!Exists(item.infoPath));
        QVERIFY(trashedEntry(original).trashedPath.isEmpty());
    }

    // Fault: restore that replaces a file made since at the original path.
    void restoreNeverReplacesWithoutAsking_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<QByteArray>>("listing");
        QTest::addColumn<bool>("infoKept");
        QTest::newRow("keep both")
            << int(ConflictAnswer::KeepBoth) << QList<QByteArray>{"f (2).txt", "f.txt"} << false;
        QTest::newRow("skip") << int(ConflictAnswer::Skip) << QList<QByteArray>{"f.txt"} << true;
    }
    void restoreNeverReplacesWithoutAsking() {
        QFETCH(int, answer);
        QFETCH(QList<QByteArray>, listing);
        QFETCH(bool, infoKept);
        ScratchDir dir;
        const QByteArray original = dir.path() + "/f.txt";
        QVERIFY(WriteFile(original, "trashed"));
        ScriptedQuestions questions;
        QVERIFY(trash({original}, questions).succeeded());
        const TrashedItem item = trashedEntry(original);
        QVERIFY(WriteFile(original, "made since"));

        questions.conflictAnswers = {{ConflictAnswer::Action(answer), false}};
        restore(item, questions);

        QCOMPARE(questions.conflicts.size(), 1);
        QCOMPARE(questions.conflicts.first().kind, FileOperationKind::Restore);
        QCOMPARE(ReadFile(original), QByteArray("made since"));
        QCOMPARE(TreeListing(dir.path()), listing);
        QCOMPARE(Exists(item.infoPath), infoKept);
        QCOMPARE(Exists(item.trashedPath), infoKept);
        if (!infoKept)
            QCOMPARE(ReadFile(dir.path() + "/f (2).txt"), QByteArray("trashed"));
    }

    // Fault: deleting a tree follows a link and deletes what it points to.
    //   d/{file, \xff-odd, sub/deep, out -> <outside>}, outside/keep
    void deleteForGoodNeverFollowsLinks() {
        ScratchDir dir;
        const QByteArray d = dir.path() + "/d", outside = dir.path() + "/outside";
        QVERIFY(::mkdir(d, 0755) == 0 && ::mkdir(d + "/sub", 0500) == 0 &&
                ::mkdir(outside, 0755) == 0);
        QVERIFY(WriteFile(outside + "/keep", "keep"));
        QVERIFY(WriteFile(d + "/file", "f") && WriteFile(d + "/\xff-odd", "odd"));
        QVERIFY(::chmod(d + "/sub", 0755) == 0 && WriteFile(d + "/sub/deep", "deep") &&
                ::chmod(d + "/sub", 0500) == 0);
        QVERIFY(::symlink(outside.constData(), d + "/out") == 0);
        QVERIFY(::symlink(outside.constData(), dir.path() + "/top-link") == 0);

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Delete, {d, dir.path() + "/top-link"}, {}, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(TreeListing(dir.path()), (QList<QByteArray>{"outside", "outside/keep"}));
    }

    // Fault: an item that cannot be trashed is deleted without asking, or not at all when
    // the user agreed.
    void cannotTrashAsksToDeleteForGood_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("delete for good") << int(CannotTrashAnswer::DeleteForGood);
        QTest::newRow("skip") << int(CannotTrashAnswer::Skip);
    }
    void cannotTrashAsksToDeleteForGood() {
        QFETCH(int, answer);
        ScratchDir dir;
        // GIO does not trash on tmpfs mounts (system internal), nor anywhere else without a
        // trash folder.
        TmpfsMount disk(dir.path() + "/disk", 1 << 20);
        QByteArray folder = disk.mounted() ? disk.path() : OtherFileSystemFolder(dir.path());
        if (folder.isEmpty())
            QSKIP("no file system without a trash to try");
        const QByteArray path = folder + "/no-trash-" + QByteArray::number(::getpid());
        QVERIFY(WriteFile(path, "x"));

        ScriptedQuestions questions;
        questions.cannotTrashAnswers = {{CannotTrashAnswer::Action(answer), false}};
        const FileOperationResult result = trash({path}, questions);

        QCOMPARE(questions.cannotTrash.size(), 1);
        QCOMPARE(questions.cannotTrash.first().path, path);
        QVERIFY(!questions.cannotTrash.first().systemText.isEmpty());
        if (answer == int(CannotTrashAnswer::DeleteForGood)) {
            QVERIFY(result.succeeded());
            QVERIFY(!Exists(path));
        } else {
            QCOMPARE(result.skipped, QList<QByteArray>{path});
            QVERIFY(Exists(path));
            ::unlink(path);
        }
    }
};

DYRAFOLD_TEST_MAIN(FileOpsTrashTest)
#include "tst_fileops_trash.moc"
