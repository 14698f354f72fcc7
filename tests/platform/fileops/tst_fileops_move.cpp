// Guards moving: a rename where one file system holds both ends, a copy that removes each
// source only once its copy is complete across file systems, and a full disk that costs
// neither the sources nor an old file being replaced.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small tree with what a move must carry: an odd name, a link, dates.
//   <root>/d/
//     caf\xe9 \xff.txt
//     sub/inner.txt    dated 2002
//     link -> sub/inner.txt
bool MakeTree(const QByteArray& root) {
    return ::mkdir(root + "/d", 0755) == 0 && ::mkdir(root + "/d/sub", 0705) == 0 &&
           WriteFile(root + "/d/caf\xe9 \xff.txt", "odd name") &&
           WriteFile(root + "/d/sub/inner.txt", "inner") &&
           SetTimes(root + "/d/sub/inner.txt", 1020000000, 0) &&
           ::symlink("sub/inner.txt", root + "/d/link") == 0;
}

const QList<QByteArray> kTreeListing{"d", "d/caf\xe9 \xff.txt", "d/link", "d/sub",
                                     "d/sub/inner.txt"};

} // namespace

class FileOpsMoveTest : public QObject {
    Q_OBJECT
private slots:
    // Fault: a move within one file system that copies (slow, and loses hard links) or
    // leaves the source behind.
    void moveWithinOneFileSystemRenames() {
        ScratchDir dir;
        const QByteArray dst = dir.path() + "/dst";
        QVERIFY(::mkdir(dst, 0755) == 0 && MakeTree(dir.path()));
        QVERIFY(WriteFile(dir.path() + "/loose.txt", "loose"));
        const ino_t folderInode = LStat(dir.path() + "/d").st_ino;

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Move, {dir.path() + "/d", dir.path() + "/loose.txt"},
                         dst, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(result.created, (QList<QByteArray>{dst + "/d", dst + "/loose.txt"}));
        QCOMPARE(
            TreeListing(dir.path()), QList<QByteArray>{"dst"} + [] {
                QList<QByteArray> moved;
                for (const QByteArray& path : kTreeListing)
                    moved.append("dst/" + path);
                moved.append("dst/loose.txt");
                std::sort(moved.begin(), moved.end());
                return moved;
            }());
        QCOMPARE(LStat(dst + "/d").st_ino, folderInode);
    }

    // Fault: merging folders on a move replaces the target folder, or removes the source
    // folder while it still holds a skipped file.
    void moveMergesFoldersAndKeepsWhatWasSkipped() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        for (const QByteArray& folder : {src, dst, src + "/d", dst + "/d"})
            QVERIFY(::mkdir(folder, 0755) == 0);
        QVERIFY(WriteFile(src + "/d/new", "new") && WriteFile(src + "/d/both", "src both"));
        QVERIFY(WriteFile(dst + "/d/both", "dst both") && WriteFile(dst + "/d/old", "old"));

        ScriptedQuestions questions;
        questions.conflictAnswers = {{ConflictAnswer::Replace, false},
                                     {ConflictAnswer::Skip, false}};
        const FileOperationResult result =
            RunOperation(FileOperationKind::Move, {src + "/d"}, dst, questions);

        QCOMPARE(result.skipped, QList<QByteArray>{src + "/d"});
        QCOMPARE(TreeListing(dst), (QList<QByteArray>{"d", "d/both", "d/new", "d/old"}));
        QCOMPARE(ReadFile(dst + "/d/both"), QByteArray("dst both"));
        QCOMPARE(TreeListing(src), (QList<QByteArray>{"d", "d/both"}));
        QCOMPARE(ReadFile(src + "/d/both"), QByteArray("src both"));
    }

    // Fault: a move across file systems that loses attributes or odd names, or leaves the
    // sources behind.
    void moveAcrossFileSystems() {
        ScratchDir dir;
        const QByteArray other = OtherFileSystemFolder(dir.path());
        if (other.isEmpty())
            QSKIP("no second file system to move to");
        QVERIFY(MakeTree(dir.path()));
        const QByteArray dst = other + "/dyrafold-move-test-" + QByteArray::number(::getpid());
        QVERIFY(::mkdir(dst, 0755) == 0);
        struct Cleanup {
            QByteArray path;
            ~Cleanup() { RemoveTree(path); }
        } cleanup{dst};

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Move, {dir.path() + "/d"}, dst, questions);

        QVERIFY(result.succeeded());
        QVERIFY(questions.errors.isEmpty());
        QCOMPARE(TreeListing(dst), kTreeListing);
        QVERIFY(TreeListing(dir.path()).isEmpty());
        QCOMPARE(ReadFile(dst + "/d/caf\xe9 \xff.txt"), QByteArray("odd name"));
        QVERIFY(S_ISLNK(LStat(dst + "/d/link").st_mode));
        QCOMPARE(LStat(dst + "/d/sub").st_mode & 07777, mode_t(0705));
        QCOMPARE(LStat(dst + "/d/sub/inner.txt").st_mtim.tv_sec, time_t(1020000000));
    }

    // Fault: a full disk in the middle of a move that has removed a source whose copy did
    // not fit, leaves a partial file at the target, or leaves its temporary file.
    //   src/small.txt (fits), src/big.bin (does not), src/d/{a.txt, huge.bin}
    //   the target: a 1 MiB tmpfs
    void fullDiskDuringMoveKeepsEverySource_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("skip") << int(ErrorAnswer::Skip);
        QTest::newRow("cancel") << int(ErrorAnswer::Cancel);
    }
    void fullDiskDuringMoveKeepsEverySource() {
        QFETCH(int, answer);
        ScratchDir dir;
        TmpfsMount disk(dir.path() + "/disk", 1 << 20);
        if (!disk.mounted())
            QSKIP("mounting a small tmpfs needs root");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(src + "/d", 0755) == 0);
        const QByteArray big = Noise(3 << 20, 7), huge = Noise(4 << 20, 9);
        QVERIFY(WriteFile(src + "/small.txt", "small"));
        QVERIFY(WriteFile(src + "/big.bin", big));
        QVERIFY(WriteFile(src + "/d/a.txt", "a"));
        QVERIFY(WriteFile(src + "/d/huge.bin", huge));

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer(answer);
        const FileOperationResult result = RunOperation(
            FileOperationKind::Move, {src + "/small.txt", src + "/big.bin", src + "/d"},
            disk.path(), questions);

        QVERIFY(!questions.errors.isEmpty());
        QCOMPARE(questions.errors.first().systemText, QString::fromLocal8Bit(strerror(ENOSPC)));
        QVERIFY(TemporaryLeftovers(disk.path()).isEmpty());
        // Every file is whole in one place at least; the ones that did not fit are where
        // they were.
        QCOMPARE(ReadFile(src + "/big.bin"), big);
        QVERIFY(!Exists(disk.path() + "/big.bin"));
        if (answer == int(ErrorAnswer::Skip)) {
            QCOMPARE(ReadFile(src + "/d/huge.bin"), huge);
            QVERIFY(!Exists(disk.path() + "/d/huge.bin"));
            QCOMPARE(ReadFile(disk.path() + "/d/a.txt"), QByteArray("a"));
            QVERIFY(!Exists(src + "/d/a.txt"));
        } else {
            QVERIFY(result.cancelled);
            QCOMPARE(ReadFile(src + "/d/huge.bin"), huge);
        }
        QCOMPARE(ReadFile(disk.path() + "/small.txt"), QByteArray("small"));
        QVERIFY(!Exists(src + "/small.txt"));
    }

    // Fault: Replace that removes or truncates the old file before its replacement is
    // whole, so a full disk costs the user both.
    void replaceOnFullDiskKeepsTheOldFile_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("copy") << int(FileOperationKind::Copy);
        QTest::newRow("move") << int(FileOperationKind::Move);
    }
    void replaceOnFullDiskKeepsTheOldFile() {
        QFETCH(int, kind);
        ScratchDir dir;
        TmpfsMount disk(dir.path() + "/disk", 1 << 20);
        if (!disk.mounted())
            QSKIP("mounting a small tmpfs needs root");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0);
        const QByteArray big = Noise(2 << 20, 3), old = Noise(200 << 10, 4);
        QVERIFY(WriteFile(src + "/file.bin", big));
        QVERIFY(WriteFile(disk.path() + "/file.bin", old));

        ScriptedQuestions questions;
        questions.conflictAnswers = {{ConflictAnswer::Replace, false}};
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + "/file.bin"}, disk.path(), questions);

        QCOMPARE(questions.conflicts.size(), 1);
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(ReadFile(disk.path() + "/file.bin"), old);
        QCOMPARE(ReadFile(src + "/file.bin"), big);
        QCOMPARE(TreeListing(disk.path()), QList<QByteArray>{"file.bin"});
    }
};

DYRAFOLD_TEST_MAIN(FileOpsMoveTest)
#include "tst_fileops_move.moc"
