// Fault injection for the file-operation engine: full disks, file-size limits, copies killed
// midway, cancels at many points of a move across file systems, targets that appear between
// the check and the rename, copies onto themselves, symbolic link loops, unreadable entries
// and names that are not UTF-8. Each case ends with one line "CASE <name>: <what held>".
// Cases that need root (mounts, dropping to nobody) skip with a message without it.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TrashFolders.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool isRoot() {
    return ::geteuid() == 0;
}

// What a tree holds: files by content, links by target, folders as "<folder>".
using Snapshot = QMap<QByteArray, QByteArray>;

Snapshot snapshot(const QByteArray& folder) {
    Snapshot shot;
    for (const QByteArray& relative : TreeListing(folder)) {
        const QByteArray full = folder + '/' + relative;
        const struct stat st = LStat(full);
        if (S_ISDIR(st.st_mode)) {
            shot.insert(relative, "<folder>");
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.constData(), target, sizeof target);
            shot.insert(relative, "-> " + QByteArray(target, n < 0 ? 0 : n));
        } else {
            shot.insert(relative, ReadFile(full));
        }
    }
    return shot;
}

// Every file now below folder is one of the original files, complete: no name holds a part.
// Returns the first offender, or an empty string.
QByteArray firstPartialFile(const QByteArray& folder, const Snapshot& original) {
    const Snapshot now = snapshot(folder);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.value() == "<folder>")
            continue;
        if (!original.contains(it.key()) || original.value(it.key()) != it.value())
            return it.key();
    }
    return {};
}

// What a copy or move onto or into itself comes to.
enum class Expect { Refused, Nothing, CopyBeside };

void reportCase(const char* name, const QString& held) {
    qInfo("CASE %s: %s", name, qPrintable(held));
}

struct ChildRun {
    bool killed = false; // by a signal
    int exitCode = -1;
    QList<QByteArray> errors; // system texts of the error questions
    QByteArray output;
};

QString childProgram() {
    return QCoreApplication::applicationDirPath() + "/fileops_fault_child";
}

QStringList toArguments(const QList<QByteArray>& arguments) {
    QStringList list;
    for (const QByteArray& argument : arguments)
        list.append(QFile::decodeName(argument));
    return list;
}

ChildRun runChild(const QList<QByteArray>& arguments) {
    QProcess process;
    process.start(childProgram(), toArguments(arguments));
    ChildRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    for (const QByteArray& line : run.output.split('\n'))
        if (line.startsWith("error\t"))
            run.errors.append(line.split('\t').value(2));
    return run;
}

// A tree of small files in three folders and one file large enough to be copied in chunks.
//   <root>/d/{f0..f59 spread over d, d/s1, d/s2}, d/s2/large.bin (6 MiB)
bool makeSmallFilesTree(const QByteArray& root, int files = 60) {
    if (::mkdir(root + "/d", 0755) != 0 || ::mkdir(root + "/d/s1", 0750) != 0 ||
        ::mkdir(root + "/d/s2", 0755) != 0)
        return false;
    const QByteArray folders[] = {"/d/", "/d/s1/", "/d/s2/"};
    for (int i = 0; i < files; ++i)
        if (!WriteFile(root + folders[i % 3] + "f" + QByteArray::number(i),
                       Noise(100 + i * 37, quint32(i + 1))))
            return false;
    return WriteFile(root + "/d/s2/large.bin", Noise(6 << 20, 99));
}

} // namespace

class FileOpsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { RemoveTree(qgetenv("XDG_DATA_HOME") + "/Trash"); }

    // A full disk costs neither a source nor an old file being replaced, leaves no part of
    // a file and no temporary name, and is reported.
    //   src/small.txt (fits), src/big.bin (3 MiB); the target: a 1 MiB tmpfs holding
    //   big.bin (200 KiB, old) in the replace case
    void diskFull_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("replace");
        QTest::newRow("disk-full-copy") << int(FileOperationKind::Copy) << false;
        QTest::newRow("disk-full-move-across-file-systems")
            << int(FileOperationKind::Move) << false;
        QTest::newRow("disk-full-replace") << int(FileOperationKind::Copy) << true;
        QTest::newRow("disk-full-replace-by-move") << int(FileOperationKind::Move) << true;
    }
    void diskFull() {
        QFETCH(int, kind);
        QFETCH(bool, replace);
        ScratchDir dir;
        TmpfsMount disk(dir.path() + "/disk", 1 << 20);
        if (!disk.mounted())
            QSKIP("mounting a small tmpfs needs root");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0);
        QVERIFY(WriteFile(src + "/small.txt", "small"));
        QVERIFY(WriteFile(src + "/big.bin", Noise(3 << 20, 5)));
        if (replace)
            QVERIFY(WriteFile(disk.path() + "/big.bin", Noise(200 << 10, 6)));
        const Snapshot sources = snapshot(src), targets = snapshot(disk.path());

        ScriptedQuestions questions;
        questions.conflictAnswers = {{ConflictAnswer::Replace, false}};
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + "/small.txt", src + "/big.bin"},
                         disk.path(), questions);

        QVERIFY(!questions.errors.isEmpty());
        QCOMPARE(questions.errors.first().systemText, SystemText(ENOSPC));
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed.first().path, src + "/big.bin");
        QVERIFY(TemporaryLeftovers(disk.path()).isEmpty());
        QCOMPARE(ReadFile(src + "/big.bin"), sources.value("big.bin"));
        QCOMPARE(ReadFile(disk.path() + "/big.bin"),
                 replace ? targets.value("big.bin") : QByteArray("<missing>"));
        QCOMPARE(ReadFile(disk.path() + "/small.txt"), QByteArray("small"));
        QCOMPARE(Exists(src + "/small.txt"), kind == int(FileOperationKind::Copy));
        reportCase(QTest::currentDataTag(),
                   "ENOSPC reported; the source and the old target byte-identical; no part, no "
                   "temporary name");
    }

    // The same without root: a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) makes writes
    // fail with EFBIG in a child process running the engine.
    void fileSizeLimit_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("file-size-limit-copy") << QByteArray("copy") << false << false;
        QTest::newRow("file-size-limit-replace") << QByteArray("copy") << true << false;
        QTest::newRow("file-size-limit-move-across-file-systems")
            << QByteArray("move") << false << true;
    }
    void fileSizeLimit() {
        QFETCH(QByteArray, kind);
        QFETCH(bool, replace);
        QFETCH(bool, acrossFileSystems);
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (acrossFileSystems && other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray src = dir.path() + "/src";
        const QByteArray dst = acrossFileSystems ? other.path() : dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0);
        if (!acrossFileSystems)
            QVERIFY(::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(src + "/small.txt", "small"));
        QVERIFY(WriteFile(src + "/big.bin", Noise(3 << 20, 8)));
        if (replace)
            QVERIFY(WriteFile(dst + "/big.bin", "old contents"));
        const Snapshot sources = snapshot(src);

        const ChildRun run =
            runChild({"--file-size-limit", QByteArray::number(1 << 20), "--conflict", "replace",
                      kind, dst, src + "/small.txt", src + "/big.bin"});

        QVERIFY2(!run.killed && run.exitCode == 0, run.output.constData());
        QCOMPARE(run.errors, QList<QByteArray>{SystemText(EFBIG).toLocal8Bit()});
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        QCOMPARE(ReadFile(src + "/big.bin"), sources.value("big.bin"));
        QCOMPARE(ReadFile(dst + "/big.bin"),
                 replace ? QByteArray("old contents") : QByteArray("<missing>"));
        QCOMPARE(ReadFile(dst + "/small.txt"), QByteArray("small"));
        QCOMPARE(Exists(src + "/small.txt"), kind == "copy");
        reportCase(QTest::currentDataTag(),
                   "EFBIG reported; the source and the old target byte-identical; no part, no "
                   "temporary name");
    }

    // A copy or move killed by SIGKILL leaves no name holding part of a file, keeps every
    // source (a move that had not flushed yet removed nothing), and the next copy into the
    // folder finishes the work and leaves no temporary name.
    void killedMidway_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("oldTarget"); // d/s2/large.bin already there, to be replaced
        QTest::newRow("killed-copy-in-a-large-file")
            << QByteArray("copy") << QList<QByteArray>{"--kill-at-bytes", "3000000"} << false
            << false;
        QTest::newRow("killed-copy-among-small-files")
            << QByteArray("copy") << QList<QByteArray>{"--kill-at-items", "30"} << false << false;
        QTest::newRow("killed-replace-in-a-large-file")
            << QByteArray("copy")
            << QList<QByteArray>{"--conflict", "replace", "--kill-at-bytes", "3000000"} << false
            << true;
        QTest::newRow("killed-copy-in-a-conflict-question")
            << QByteArray("copy") << QList<QByteArray>{"--kill-on-conflict"} << false << true;
        QTest::newRow("killed-move-across-file-systems-among-small-files")
            << QByteArray("move") << QList<QByteArray>{"--kill-at-items", "30"} << true << false;
        QTest::newRow("killed-move-across-file-systems-in-a-large-file")
            << QByteArray("move") << QList<QByteArray>{"--kill-at-bytes", "3000000"} << true
            << false;
    }
    void killedMidway() {
        QFETCH(QByteArray, kind);
        QFETCH(QList<QByteArray>, options);
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, oldTarget);
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (acrossFileSystems && other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray dst = acrossFileSystems ? other.path() : dir.path() + "/dst";
        if (!acrossFileSystems)
            QVERIFY(::mkdir(dst, 0755) == 0);
        QVERIFY(makeSmallFilesTree(dir.path()));
        if (oldTarget) {
            QVERIFY(::mkdir(dst + "/d", 0755) == 0 && ::mkdir(dst + "/d/s2", 0755) == 0);
            QVERIFY(WriteFile(dst + "/d/s2/large.bin", Noise(6 << 20, 99)));
        }
        const Snapshot original = snapshot(dir.path() + "/d");

        const ChildRun run = runChild(options + QList<QByteArray>{kind, dst, dir.path() + "/d"});

        QVERIFY2(run.killed, run.output.constData());
        QCOMPARE(firstPartialFile(dst + "/d", original), QByteArray());
        // A move removes sources only after a flush of a whole batch, which had not come yet.
        QCOMPARE(snapshot(dir.path() + "/d"), original);

        // The next run merges into what is there (complete copies, replaced by the same) and
        // leaves nothing temporary.
        ScriptedQuestions questions;
        questions.conflictFallback = {ConflictAnswer::Replace, true};
        RunOperation(
            FileOperationKind(kind == "move" ? FileOperationKind::Move : FileOperationKind::Copy),
            {dir.path() + "/d"}, dst, questions);
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        QCOMPARE(snapshot(dst + "/d"), original);
        reportCase(QTest::currentDataTag(),
                   "no name held part of a file; every source kept; the next run completed the "
                   "copy and left no temporary name");
    }

    // Temporary names of killed copies are removed by the next copy into their folder (the
    // unnamed files of most file systems leave none, but FUSE, network and FAT-like ones need
    // named ones), but never while a running copy holds the folder, and never anything else: not a
    // user's file with a similar name, not a folder, not someone else's file.
    void staleTemporaryNames() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(::mkdir(src + "/sub", 0755) == 0 && ::mkdir(dst + "/sub", 0755) == 0);
        QVERIFY(WriteFile(src + "/a.txt", "a") && WriteFile(dst + "/a.txt", "theirs"));
        QVERIFY(WriteFile(src + "/sub/b.txt", "b"));
        // A copy that waits in a question holds dst from now on.
        QProcess holder;
        holder.start(childProgram(),
                     toArguments({"--hang-on-conflict", "copy", dst, src + "/a.txt"}));
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("waiting"));
        const QList<QByteArray> leftovers{".dyrafold-Ab12Cd.part", ".dyrafold-Xy34Zw.part",
                                          "sub/.dyrafold-Qq99Rr.part"};
        QVERIFY(WriteFile(dst + '/' + leftovers[0], "half a fi"));
        QVERIFY(::symlink("somewhere", dst + '/' + leftovers[1]) == 0);
        QVERIFY(WriteFile(dst + '/' + leftovers[2], "half"));
        const QList<QByteArray> lookalikes{".dyrafold-Ab12Cd.part.txt", ".dyrafold-toolong7.part",
                                           "dyrafold-Ab12Cd.part", ".dyrafold-Ab-2Cd.part",
                                           ".dyrafold-Folder.part"};
        for (const QByteArray& name : lookalikes.mid(0, 4))
            QVERIFY(WriteFile(dst + '/' + name, "user's"));
        QVERIFY(::mkdir(dst + '/' + lookalikes[4], 0755) == 0);
        QByteArray othersLeftover;
        if (isRoot()) {
            othersLeftover = ".dyrafold-Nb0dy1.part";
            QVERIFY(WriteFile(dst + '/' + othersLeftover, "nobody's"));
            QVERIFY(::chown(dst + '/' + othersLeftover, kNobody, kNobody) == 0);
        }

        // A second copy clears dst/sub, which it merges into, but not dst.
        ScriptedQuestions questions;
        questions.conflictFallback = {ConflictAnswer::Replace, true};
        RunOperation(FileOperationKind::Copy, {src + "/sub"}, dst, questions);
        QVERIFY(Exists(dst + '/' + leftovers[0]) && Exists(dst + '/' + leftovers[1]));
        QVERIFY(!Exists(dst + '/' + leftovers[2]));
        holder.kill();
        holder.waitForFinished();

        // Once it is gone, the next copy clears the folder and the folder it merges into.
        RunOperation(FileOperationKind::Copy, {src + "/sub"}, dst, questions);
        for (const QByteArray& name : leftovers)
            QVERIFY2(!Exists(dst + '/' + name), name.constData());
        for (const QByteArray& name : lookalikes)
            QVERIFY2(Exists(dst + '/' + name), name.constData());
        if (isRoot())
            QVERIFY(Exists(dst + '/' + othersLeftover));
        QCOMPARE(ReadFile(dst + "/a.txt"), QByteArray("theirs"));
        QCOMPARE(ReadFile(dst + "/sub/b.txt"), QByteArray("b"));
        reportCase("stale-temporary-names",
                   "kept while a running copy held the folder; then removed from the target "
                   "and merged folders; similar names, folders and others' files kept");
    }

    // A cancel at any point of a folder move across file systems leaves every file complete
    // in exactly one place.
    void cancelDuringMoveAcrossFileSystems_data() {
        QTest::addColumn<qint64>("cancelAtItems");
        QTest::addColumn<qint64>("cancelAtBytes");
        // Points spread over the job: its first items, the middle of the small files, inside
        // the large file, near the end.
        for (const qint64 items : {1, 2, 9, 23, 40, 57, 62})
            QTest::newRow(
                qPrintable(QString("cancel-move-across-file-systems-at-item-%1").arg(items)))
                << items << qint64(-1);
        for (const qint64 bytes : {1 << 20, 4 << 20})
            QTest::newRow(
                qPrintable(QString("cancel-move-across-file-systems-at-byte-%1").arg(bytes)))
                << qint64(-1) << bytes;
    }
    void cancelDuringMoveAcrossFileSystems() {
        QFETCH(qint64, cancelAtItems);
        QFETCH(qint64, cancelAtBytes);
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (other.path().isEmpty())
            QSKIP("no second file system to move to");
        QVERIFY(makeSmallFilesTree(dir.path()));
        const Snapshot original = snapshot(dir.path() + "/d");

        ScriptedQuestions questions;
        FileOperationRequest request{
            FileOperationKind::Move, {dir.path() + "/d"}, other.path(), {}};
        bool cancelled = false;
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine& engine, const FileOperationProgress& p) {
                if (!p.counting && !cancelled &&
                    ((cancelAtItems >= 0 && p.itemsDone >= cancelAtItems) ||
                     (cancelAtBytes >= 0 && p.bytesDone >= cancelAtBytes))) {
                    cancelled = true;
                    engine.cancel();
                }
            });

        QVERIFY(result.cancelled);
        QVERIFY(questions.errors.isEmpty());
        QVERIFY(TemporaryLeftovers(other.path()).isEmpty());
        const Snapshot left = snapshot(dir.path() + "/d"), moved = snapshot(other.path() + "/d");
        for (auto it = original.cbegin(); it != original.cend(); ++it) {
            if (it.value() == "<folder>")
                continue;
            const bool here = left.value(it.key()) == it.value();
            const bool there = moved.value(it.key()) == it.value();
            QVERIFY2(here != there, it.key().constData());
            QVERIFY2(here || !left.contains(it.key()), it.key().constData());
            QVERIFY2(there || !moved.contains(it.key()), it.key().constData());
        }
        reportCase(QTest::currentDataTag(), "every file complete in exactly one place");
    }

    // Copies and moves onto themselves, and folders into their own subfolders, by any route,
    // are refused before anything is written. The item's own folder by another route is its
    // own folder: a copy there is made beside it, a move there does nothing.
    //   <root>/d/{f, sub/}, <root>/alias -> d/sub, <root>/here -> . (the folder d is in)
    void ontoOrIntoItself_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("expect");
        const int refused = int(Expect::Refused), nothing = int(Expect::Nothing);
        QTest::newRow("move-file-onto-itself-same-path")
            << int(FileOperationKind::Move) << QByteArray("d/f") << QByteArray("d") << nothing;
        QTest::newRow("copy-folder-into-its-own-folder-through-a-linked-folder")
            << int(FileOperationKind::Copy) << QByteArray("d") << QByteArray("here")
            << int(Expect::CopyBeside);
        QTest::newRow("move-folder-into-its-own-folder-through-a-linked-folder")
            << int(FileOperationKind::Move) << QByteArray("d") << QByteArray("here") << nothing;
        QTest::newRow("move-folder-into-its-subfolder")
            << int(FileOperationKind::Move) << QByteArray("d") << QByteArray("d/sub") << refused;
        QTest::newRow("move-folder-into-its-subfolder-through-a-symlink-alias")
            << int(FileOperationKind::Move) << QByteArray("d") << QByteArray("alias") << refused;
        QTest::newRow("copy-folder-into-its-subfolder-through-a-symlink-alias")
            << int(FileOperationKind::Copy) << QByteArray("d") << QByteArray("alias") << refused;
    }
    void ontoOrIntoItself() {
        QFETCH(int, kind);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        QFETCH(int, expect);
        const bool refused = Expect(expect) == Expect::Refused;
        ScratchDir dir;
        const QByteArray root = dir.path();
        QVERIFY(::mkdir(root + "/d", 0755) == 0 && ::mkdir(root + "/d/sub", 0755) == 0);
        QVERIFY(WriteFile(root + "/d/f", "precious"));
        QVERIFY(::symlink("d/sub", root + "/alias") == 0 && ::symlink(".", root + "/here") == 0);
        Snapshot after = snapshot(root);
        const struct stat folderBefore = LStat(root + "/d/sub");
        if (Expect(expect) == Expect::CopyBeside) {
            after.insert("d (copy)", "<folder>");
            after.insert("d (copy)/f", "precious");
            after.insert("d (copy)/sub", "<folder>");
        }

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        const FileOperationResult result = RunOperation(
            FileOperationKind(kind), {root + '/' + source}, root + '/' + target, questions);

        QCOMPARE(result.failed.size(), refused ? 1 : 0);
        QCOMPARE(questions.errors.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(!questions.errors.first().canRetry);
        QVERIFY(questions.conflicts.isEmpty());
        QCOMPARE(snapshot(root), after);
        // Not even a folder made and removed again.
        QCOMPARE(LStat(root + "/d/sub").st_mtim.tv_nsec, folderBefore.st_mtim.tv_nsec);
        const char* held[] = {"refused before anything was written",
                              "nothing to do, and nothing done",
                              "a copy made beside it, the original untouched"};
        reportCase(QTest::currentDataTag(), held[expect]);
    }

    // A name that another program takes after the engine looked and before its copy gets the
    // name is never replaced: the user is asked, as for any conflict.
    void targetAppearsBeforeTheRename_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("answer");
        QTest::newRow("target-appears-during-a-large-file-skip")
            << true << int(ConflictAnswer::Skip);
        QTest::newRow("target-appears-during-a-large-file-keep-both")
            << true << int(ConflictAnswer::KeepBoth);
        QTest::newRow("target-appears-among-small-files-skip")
            << false << int(ConflictAnswer::Skip);
    }
    void targetAppearsBeforeTheRename() {
        QFETCH(bool, large);
        QFETCH(int, answer);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        QVERIFY(::mkdir(src + "/d", 0755) == 0);
        for (int i = 0; i < 8; ++i)
            QVERIFY(WriteFile(src + "/d/small" + QByteArray::number(i), "ours"));
        QVERIFY(WriteFile(src + "/d/large.bin", Noise(8 << 20, 3)));

        // large: the file is taken while its data is copied. Small files: the first one met
        // is taken once the engine has looked at it and gone on to the next.
        QByteArray taken;
        ScriptedQuestions questions;
        questions.conflictAnswers = {{ConflictAnswer::Action(answer), false}};
        FileOperationRequest request{FileOperationKind::Copy, {src + "/d"}, dst, {}};
        QByteArray firstSmall;
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& p) {
                if (p.counting || !taken.isEmpty())
                    return;
                const QByteArray name = BaseName(p.currentItem);
                if (large && name == "large.bin" && p.bytesDone > 0) {
                    taken = dst + "/d/large.bin";
                } else if (!large && name.startsWith("small")) {
                    if (firstSmall.isEmpty())
                        firstSmall = name;
                    else if (name != firstSmall)
                        taken = dst + "/d/" + firstSmall;
                }
                if (!taken.isEmpty())
                    WriteFile(taken, "theirs");
            });

        QVERIFY(!taken.isEmpty());
        QCOMPARE(questions.conflicts.size(), 1);
        QCOMPARE(questions.conflicts.first().existing.path, taken);
        QCOMPARE(ReadFile(taken), QByteArray("theirs"));
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        if (answer == int(ConflictAnswer::KeepBoth))
            QCOMPARE(ReadFile(dst + "/d/large (2).bin"), ReadFile(src + "/d/large.bin"));
        QCOMPARE(result.skipped.size(), answer == int(ConflictAnswer::Skip) ? 1 : 0);
        reportCase(QTest::currentDataTag(), "the other program's file kept; the user was asked");
    }

    // Symbolic link loops do not trap a copy, a move or a delete: links are carried as
    // links, and a delete never follows one.
    //   <root>/d/{f.txt, up -> .., self -> ../d, a -> b, b -> a, sub/loop -> ../sub}
    void symlinkLoops_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("symlink-loops-copy") << int(FileOperationKind::Copy) << false;
        QTest::newRow("symlink-loops-move") << int(FileOperationKind::Move) << false;
        QTest::newRow("symlink-loops-move-across-file-systems")
            << int(FileOperationKind::Move) << true;
        QTest::newRow("symlink-loops-delete") << int(FileOperationKind::Delete) << false;
    }
    void symlinkLoops() {
        QFETCH(int, kind);
        QFETCH(bool, acrossFileSystems);
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (acrossFileSystems && other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray root = dir.path();
        const QByteArray dst = acrossFileSystems ? other.path() : root + "/dst";
        if (!acrossFileSystems)
            QVERIFY(::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(root + "/beside.txt", "beside"));
        QVERIFY(::mkdir(root + "/d", 0755) == 0 && ::mkdir(root + "/d/sub", 0755) == 0);
        QVERIFY(WriteFile(root + "/d/f.txt", "f"));
        for (const auto& [name, target] : {std::pair{"up", ".."},
                                           {"self", "../d"},
                                           {"a", "b"},
                                           {"b", "a"},
                                           {"sub/loop", "../sub"}})
            QVERIFY(::symlink(target, root + "/d/" + name) == 0);
        const Snapshot original = snapshot(root + "/d");

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {root + "/d"}, dst, questions);

        QVERIFY(result.succeeded());
        QVERIFY(questions.errors.isEmpty());
        QCOMPARE(ReadFile(root + "/beside.txt"), QByteArray("beside"));
        if (kind == int(FileOperationKind::Delete)) {
            QVERIFY(!Exists(root + "/d"));
            QCOMPARE(snapshot(dst), Snapshot());
        } else {
            QCOMPARE(snapshot(dst + "/d"), original);
            QCOMPARE(Exists(root + "/d"), kind == int(FileOperationKind::Copy));
        }
        reportCase(QTest::currentDataTag(), "finished; links carried as links; nothing beside "
                                            "the tree touched");
    }

    // Unreadable entries (mode 000) end in a clear error for them alone. Root reads
    // everything, so as root the engine runs in a child that drops to nobody.
    //   <root>/d/{ok.txt, closed/ (000) with inside.txt, locked.txt (000)}
    void unreadableEntries_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("unreadable-entries-copy") << QByteArray("copy");
        QTest::newRow("unreadable-entries-delete") << QByteArray("delete");
    }
    void unreadableEntries() {
        QFETCH(QByteArray, kind);
        ScratchDir dir;
        const QByteArray root = dir.path(), dst = root + "/dst";
        QVERIFY(::mkdir(dst, 0755) == 0 && ::mkdir(root + "/d", 0755) == 0);
        QVERIFY(WriteFile(root + "/d/ok.txt", "ok"));
        QVERIFY(::mkdir(root + "/d/closed", 0755) == 0);
        QVERIFY(WriteFile(root + "/d/closed/inside.txt", "inside"));
        QVERIFY(WriteFile(root + "/d/locked.txt", "locked"));
        QList<QByteArray> options;
        if (isRoot()) {
            // nobody owns the tree, so that only the modes keep it out.
            QVERIFY(::chmod(root, 0755) == 0);
            for (const QByteArray& path : {dst, root + "/d", root + "/d/ok.txt", root + "/d/closed",
                                           root + "/d/closed/inside.txt", root + "/d/locked.txt"})
                QVERIFY(::lchown(path, kNobody, kNobody) == 0);
            options = {"--as-nobody"};
        }
        QVERIFY(::chmod(root + "/d/closed", 0) == 0 && ::chmod(root + "/d/locked.txt", 0) == 0);

        const ChildRun run = runChild(options + QList<QByteArray>{kind, dst, root + "/d"});
        ::chmod(root + "/d/closed", 0755);

        QVERIFY2(!run.killed && run.exitCode == 0, run.output.constData());
        const QByteArray denied = SystemText(EACCES).toLocal8Bit();
        QVERIFY2(!run.errors.isEmpty(), run.output.constData());
        for (const QByteArray& error : run.errors)
            QCOMPARE(error, denied);
        if (kind == "copy") {
            QCOMPARE(run.errors.size(), 2);
            QCOMPARE(ReadFile(dst + "/d/ok.txt"), QByteArray("ok"));
            QVERIFY(!Exists(dst + "/d/locked.txt"));
            QVERIFY(TemporaryLeftovers(dst).isEmpty());
        } else {
            // What could be read went; the closed folder and what it holds stayed.
            QVERIFY(!Exists(root + "/d/ok.txt") && !Exists(root + "/d/locked.txt"));
            QCOMPARE(ReadFile(root + "/d/closed/inside.txt"), QByteArray("inside"));
        }
        reportCase(QTest::currentDataTag(), "one clear error per unreadable entry; the rest done");
    }

    // A file deleted after its folder was listed is skipped without fuss; one deleted
    // after its copy was planned ends in a clear error.
    void fileDeletedAfterListing() {
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0 &&
                ::mkdir(src + "/d", 0755) == 0);
        for (int i = 0; i < 6; ++i)
            QVERIFY(WriteFile(src + "/d/f" + QByteArray::number(i), "data"));

        // At the first file met, every other file but one goes; the one met second goes too,
        // once the engine has planned its copy.
        QByteArray first, second;
        QList<QByteArray> removed;
        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        FileOperationRequest request{FileOperationKind::Copy, {src + "/d"}, dst, {}};
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& p) {
                if (p.counting || ParentPath(p.currentItem) != src + "/d")
                    return;
                const QByteArray name = BaseName(p.currentItem);
                if (first.isEmpty()) {
                    first = name;
                    for (int i = 0; i < 6; ++i) {
                        const QByteArray other = "f" + QByteArray::number(i);
                        if (other != first && removed.size() < 4) {
                            ::unlink(src + "/d/" + other);
                            removed.append(other);
                        }
                    }
                } else if (second.isEmpty() && name != first) {
                    second = name;
                } else if (!second.isEmpty() && name != second && Exists(src + "/d/" + second)) {
                    ::unlink(src + "/d/" + second);
                }
            });

        QCOMPARE(removed.size(), 4);
        QCOMPARE(ReadFile(dst + "/d/" + first), QByteArray("data"));
        for (const QByteArray& name : removed)
            QVERIFY(!Exists(dst + "/d/" + name));
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        // The second file was either copied before it went or reported as missing.
        if (!Exists(dst + "/d/" + second)) {
            QCOMPARE(questions.errors.size(), 1);
            QCOMPARE(questions.errors.first().systemText, SystemText(ENOENT));
            QCOMPARE(result.failed.size(), 1);
        }
        reportCase("file-deleted-between-listing-and-copying",
                   "skipped when gone before it was looked at; a clear error when gone later");
    }

    // A tree deeper than any call stack and any path: a copy, and a move across file
    // systems, carry all of it and the move leaves nothing behind.
    //   src/d/d/.../d (10,000 levels, paths of 20,000 bytes)/bottom
    void deepTree_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("copy") << int(FileOperationKind::Copy);
        QTest::newRow("move across file systems") << int(FileOperationKind::Move);
    }
    void deepTree() {
        QFETCH(int, kind);
        constexpr int kDepth = 10000;
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0);
        QVERIFY(MakeDeepTree(src, kDepth, "d", "at the bottom"));

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + "/d"}, other.path(), questions);

        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.succeeded());
        QByteArray bottom;
        QCOMPARE(DeepTreeDepth(other.path(), "d", &bottom), kDepth);
        QCOMPARE(bottom, QByteArray("at the bottom"));
        QCOMPARE(DeepTreeDepth(src, "d"), kind == int(FileOperationKind::Move) ? 0 : kDepth);
        reportCase("deepTree", QStringLiteral("%1 of %2 levels: all of it at the target%3")
                                   .arg(QTest::currentDataTag())
                                   .arg(kDepth)
                                   .arg(kind == int(FileOperationKind::Move)
                                            ? QStringLiteral(", nothing left at the source")
                                            : QString()));
    }

    // A folder in the middle of a deep tree moved elsewhere while a move across file systems
    // is below it: the walk cannot go back up the way it came, says so, and loses nothing.
    //   src/d/d/... (200 levels, a file "bottom" at the end); at level 150 src/d (59 levels
    //   down) goes to src/elsewhere
    void deepTreeMovedMeanwhile() {
        ScratchDir dir;
        OtherFileSystemDir other(dir.path());
        if (other.path().isEmpty())
            QSKIP("no second file system to move to");
        const QByteArray src = dir.path() + "/src";
        QVERIFY(::mkdir(src, 0755) == 0);
        QVERIFY(MakeDeepTree(src, 200, "d", "bottom"));
        QByteArray middle = src;
        for (int level = 0; level < 60; ++level)
            middle += "/d";
        bool moved = false;

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        FileOperationRequest request{FileOperationKind::Move, {src + "/d"}, other.path(), {}};
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& p) {
                if (!moved && p.currentItem.count("/d") >= 150)
                    moved = ::rename(middle, src + "/elsewhere") == 0;
            });

        QVERIFY(moved);
        QVERIFY(!result.succeeded());
        QCOMPARE(questions.errors.size(), 1);
        QCOMPARE(questions.errors.first().systemText,
                 QStringLiteral("It changed while it was being copied"));
        // The bottom file: moved, so at the target only; the folders the walk could not go
        // back to: still at the source.
        QByteArray bottom;
        QCOMPARE(DeepTreeDepth(other.path(), "d", &bottom), 200);
        QCOMPARE(bottom, QByteArray("bottom"));
        QCOMPARE(DeepTreeDepth(src + "/elsewhere", "d", &bottom), 0);
        QVERIFY(bottom.isEmpty());
        QCOMPARE(DeepTreeDepth(src, "d"), 59);
        reportCase("deepTreeMovedMeanwhile", QStringLiteral("the move says the tree changed, "
                                                            "every file is in one place"));
    }

    // A name that is not UTF-8 beside a sibling whose name is its lossy display form: every
    // operation acts on exactly the file it was given.
    //   <root>/src/caf\xe9 (raw Latin-1), <root>/src/caf\xef\xbf\xbd (U+FFFD in UTF-8)
    void namesNotValidUtf8_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("non-utf8-name-copy") << int(FileOperationKind::Copy);
        QTest::newRow("non-utf8-name-move") << int(FileOperationKind::Move);
        QTest::newRow("non-utf8-name-delete") << int(FileOperationKind::Delete);
        QTest::newRow("non-utf8-name-trash") << int(FileOperationKind::Trash);
    }
    void namesNotValidUtf8() {
        QFETCH(int, kind);
        ScratchDir dir;
        const QByteArray src = dir.path() + "/src", dst = dir.path() + "/dst";
        QVERIFY(::mkdir(src, 0755) == 0 && ::mkdir(dst, 0755) == 0);
        const QByteArray raw = "caf\xe9", lossy = QString::fromUtf8(raw).toUtf8();
        QCOMPARE(lossy, QByteArray("caf\xef\xbf\xbd"));
        QVERIFY(WriteFile(src + '/' + raw, "the raw one"));
        QVERIFY(WriteFile(src + '/' + lossy, "the sibling"));

        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind(kind), {src + '/' + raw}, dst, questions);

        QVERIFY(result.succeeded());
        QCOMPARE(result.done, QList<QByteArray>{src + '/' + raw});
        QCOMPARE(ReadFile(src + '/' + lossy), QByteArray("the sibling"));
        QCOMPARE(Exists(src + '/' + raw), kind == int(FileOperationKind::Copy));
        const bool intoTarget =
            kind == int(FileOperationKind::Copy) || kind == int(FileOperationKind::Move);
        Snapshot expected;
        if (intoTarget)
            expected.insert(raw, "the raw one");
        QCOMPARE(snapshot(dst), expected);
        if (kind == int(FileOperationKind::Trash)) {
            QList<QByteArray> trashed;
            for (const TrashEntry& entry : ListTrashFolder(HomeTrashFolder()))
                if (entry.originalPath == src + '/' + raw)
                    trashed.append(ReadFile(entry.trashedPath));
            QCOMPARE(trashed, QList<QByteArray>{"the raw one"});
        }
        reportCase(QTest::currentDataTag(), "acted on the raw name only; the sibling untouched");
    }
};

DYRAFOLD_TEST_MAIN(FileOpsFaultsTest)
#include "tst_fileops_faults.moc"
