// Guards moving: a rename where one file system holds both ends, a copy that removes each
// source only once its copy is complete across file systems, and a full disk that costs
// neither the sources nor an old file being replaced.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QFile>
#include <QProcess>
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

// Asks the scripted questions, but first lets a test change the files while the job waits.
class MeddlingQuestions : public ScriptedQuestions {
public:
    std::function<void()> beforeConflictAnswer;
    ConflictAnswer askConflict(const ConflictQuestion& question) override {
        if (beforeConflictAnswer)
            beforeConflictAnswer();
        return ScriptedQuestions::askConflict(question);
    }
};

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
        OtherFileSystemDir other(dir.path());
        if (other.path().isEmpty())
            QSKIP("no second file system to move to");
        QVERIFY(MakeTree(dir.path()));
        const QByteArray dst = other.path();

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

    // Fault: a move across file systems that removes a source changed after its copy was
    // made (written to, or another file or a link put at its name), or a folder something was
    // put into: what changed is lost. The sources: a.txt, then d/{x, y}, then b.txt, which
    // meets a conflict; the change is made when b.txt is reached, or while its question
    // waits.
    void changedSourcesAreKept_data() {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("whileAsked");
        QTest::newRow("written to") << QByteArray("append") << false;
        QTest::newRow("written to while a question waits") << QByteArray("append") << true;
        QTest::newRow("replaced by another file") << QByteArray("replace") << false;
        QTest::newRow("replaced by a link") << QByteArray("link") << false;
        QTest::newRow("file put into a moved folder") << QByteArray("add") << false;
    }
    void changedSourcesAreKept() {
        QFETCH(QByteArray, change);
        QFETCH(bool, whileAsked);
        ScratchDir dir;
        OtherFileSystemDir dst(dir.path());
        if (dst.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(src + "/d", 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "version 1") && WriteFile(src + "/b.txt", "b"));
        QVERIFY(WriteFile(src + "/d/x", "x") && WriteFile(src + "/d/y", "y"));
        QVERIFY(WriteFile(dst.path() + "/b.txt", "old b"));

        bool changed = false;
        auto meddle = [&] {
            if (changed)
                return;
            changed = true;
            const QByteArray a = src + "/a.txt";
            if (change == "append") {
                QVERIFY(WriteFile(a, "version 1version 2"));
            } else if (change == "add") {
                QVERIFY(WriteFile(src + "/d/new", "new"));
            } else {
                QVERIFY(::rename(a, src + "/a.old") == 0);
                QVERIFY(change == "link" ? ::symlink("a.old", a) == 0 : WriteFile(a, "new"));
            }
        };
        MeddlingQuestions questions;
        questions.conflictAnswers = {{ConflictAnswer::Replace, false}};
        if (whileAsked)
            questions.beforeConflictAnswer = meddle;
        FileOperationRequest request;
        request.kind = FileOperationKind::Move;
        request.sources = {src + "/a.txt", src + "/d", src + "/b.txt"};
        request.targetFolder = dst.path();
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& p) {
                if (!whileAsked && p.currentItem.endsWith("/b.txt"))
                    meddle();
            });

        QVERIFY(changed);
        QCOMPARE(ReadFile(dst.path() + "/a.txt"), QByteArray("version 1"));
        QCOMPARE(ReadFile(dst.path() + "/d/x"), QByteArray("x"));
        QCOMPARE(ReadFile(dst.path() + "/b.txt"), QByteArray("b"));
        QVERIFY(!Exists(src + "/b.txt"));
        const QByteArray kept = change == "add" ? src + "/d" : src + "/a.txt";
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed.first().path, kept);
        QVERIFY2(result.failed.first().message.endsWith("kept in both places"),
                 qPrintable(result.failed.first().message));
        QVERIFY(!result.done.contains(kept));
        if (change == "add") {
            QCOMPARE(TreeListing(src + "/d"), QList<QByteArray>{"new"});
            QVERIFY(!Exists(src + "/a.txt"));
        } else {
            QVERIFY(Exists(src + "/a.txt"));
            QVERIFY(!Exists(src + "/d"));
        }
        if (change == "append")
            QCOMPARE(ReadFile(src + "/a.txt"), QByteArray("version 1version 2"));
        if (change == "replace" || change == "link")
            QCOMPARE(ReadFile(src + "/a.old"), QByteArray("version 1"));
    }

    // Fault: after a cancel, a source whose copy is complete but which cannot be removed
    // stays in both places without a word in the result (no question is asked any more).
    //   a.txt (immutable: not even root can remove it), then b.bin, during which the job is
    //   cancelled
    void removalFailingAfterCancelIsReported() {
        ScratchDir dir;
        OtherFileSystemDir dst(dir.path());
        if (dst.path().isEmpty() || !NeedsRoot().isEmpty())
            QSKIP("needs root and a second file system");
        const QByteArray a = dir.path() + "/a.txt";
        QVERIFY(WriteFile(a, "a") && WriteFile(dir.path() + "/b.bin", Noise(1 << 20)));
        if (QProcess::execute("chattr", {"+i", QFile::decodeName(a)}) != 0)
            QSKIP("no immutable files here");
        struct Mutable {
            QByteArray path;
            ~Mutable() { QProcess::execute("chattr", {"-i", QFile::decodeName(path)}); }
        } mutableAgain{a};

        ScriptedQuestions questions;
        FileOperationRequest request{
            FileOperationKind::Move, {a, dir.path() + "/b.bin"}, dst.path(), {}};
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine& engine, const FileOperationProgress& p) {
                if (p.currentItem.endsWith("/b.bin"))
                    engine.cancel();
            });

        QVERIFY(result.cancelled);
        QCOMPARE(ReadFile(dst.path() + "/a.txt"), QByteArray("a"));
        QVERIFY(Exists(a));
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed.first().path, a);
        QVERIFY2(result.failed.first().message.contains("Could not remove the moved item"),
                 qPrintable(result.failed.first().message));
    }

    // Fault: a copy or a move across file systems that splits the names of one file (hard
    // links) into separate files. Two names in a folder, one more beside it.
    void hardLinksStayLinked_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("copy") << int(FileOperationKind::Copy);
        QTest::newRow("move across file systems") << int(FileOperationKind::Move);
    }
    void hardLinksStayLinked() {
        QFETCH(int, kind);
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(src + "/d", 0755) == 0);
        QVERIFY(WriteFile(src + "/d/x", "shared") && WriteFile(src + "/d/lone", "lone"));
        QVERIFY(::link(src + "/d/x", src + "/d/y") == 0 && ::link(src + "/d/x", src + "/z") == 0);
        // Many small linked files go the way the side threads would otherwise take.
        for (int i = 0; i < 100; ++i) {
            const QByteArray name = src + "/d/f" + QByteArray::number(i);
            QVERIFY(WriteFile(name, QByteArray::number(i)) && ::link(name, name + "-b") == 0);
        }

        ScriptedQuestions questions;
        const FileOperationResult result = RunOperation(
            FileOperationKind(kind), {src + "/d", src + "/z"}, other.path(), questions);

        QVERIFY(result.succeeded());
        const QByteArray to = other.path();
        const struct stat x = LStat(to + "/d/x");
        QCOMPARE(x.st_nlink, nlink_t(3));
        QCOMPARE(LStat(to + "/d/y").st_ino, x.st_ino);
        QCOMPARE(LStat(to + "/z").st_ino, x.st_ino);
        QCOMPARE(LStat(to + "/d/lone").st_nlink, nlink_t(1));
        for (int i = 0; i < 100; ++i) {
            const QByteArray name = to + "/d/f" + QByteArray::number(i);
            QCOMPARE(LStat(name).st_ino, LStat(name + "-b").st_ino);
            QCOMPARE(ReadFile(name + "-b"), QByteArray::number(i));
        }
        QCOMPARE(ReadFile(to + "/z"), QByteArray("shared"));
        if (kind == int(FileOperationKind::Move))
            QVERIFY(TreeListing(src).isEmpty());
        else
            QCOMPARE(LStat(src + "/d/x").st_nlink, nlink_t(3));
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
