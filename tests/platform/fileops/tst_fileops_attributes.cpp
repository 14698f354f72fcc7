// Guards what a copy or move keeps besides the names and the data: extended attributes, access
// and default ACLs, holes, odd modes and dates, judged against what cp -a makes of the same
// tree as getfattr, getfacl, du and stat show them; that a file with holes fits where its
// data fits; and that a target which keeps no extended attributes costs the job one note,
// not an error per file.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Runs a tool in folder; its standard output, or a null array (with a warning) when it failed.
QByteArray tool(const QString& program, const QStringList& arguments, const QByteArray& folder) {
    QProcess process;
    process.setWorkingDirectory(QFile::decodeName(folder));
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

bool setAcl(const QByteArray& path, const QStringList& arguments) {
    return !tool(QStringLiteral("setfacl"), arguments + QStringList{QFile::decodeName(path)}, "/")
                .isNull();
}

bool setAttribute(const QByteArray& path, const char* name, const QByteArray& value) {
    return ::lsetxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// How the tools see folder and every entry below it, by relative path: the extended
// attributes of every namespace in hex (getfattr -d -m -; each entry's in sorted order, as
// file systems list them in the order they store them), the ACLs (getfacl), the allocated
// bytes of the files (du; a folder's depend on where the file system put its attributes)
// and type, mode, owner, size, number of names and modification time (stat). Null when a tool
// failed.
QByteArray snapshot(const QByteArray& folder) {
    QStringList all{QStringLiteral(".")}, notLinks{QStringLiteral(".")}, files;
    for (const QByteArray& entry : TreeListing(folder)) {
        const mode_t type = LStat(folder + '/' + entry).st_mode & S_IFMT;
        all << QFile::decodeName(entry);
        if (type != S_IFLNK) // getfacl would follow it
            notLinks << QFile::decodeName(entry);
        if (type == S_IFREG)
            files << QFile::decodeName(entry);
    }
    const QByteArray attributes =
        tool(QStringLiteral("getfattr"),
             QStringList{"-h", "-d", "-m", "-", "-e", "hex", "--"} + all, folder);
    const QByteArray acls = tool(QStringLiteral("getfacl"), QStringList{"--"} + notLinks, folder);
    const QByteArray usage = tool(QStringLiteral("du"), QStringList{"-B1", "--"} + files, folder);
    const QByteArray stats = tool(QStringLiteral("stat"),
                                  QStringList{"-c", "%n %F %a %u:%g %s %h %y", "--"} + all, folder);
    if (attributes.isNull() || acls.isNull() || usage.isNull() || stats.isNull())
        return {};
    QList<QByteArrayList> blocks; // one per entry, its "# file:" line first
    for (const QByteArray& line : attributes.split('\n')) {
        if (line.startsWith("# file:"))
            blocks.append({line});
        else if (!line.isEmpty() && !blocks.isEmpty())
            blocks.last().append(line);
    }
    QByteArray sortedAttributes;
    for (QByteArrayList& block : blocks) {
        std::sort(block.begin() + 1, block.end());
        sortedAttributes += block.join('\n') + "\n\n";
    }
    return "getfattr:\n" + sortedAttributes + "getfacl:\n" + acls + "\ndu:\n" + usage +
           "\nstat:\n" + stats;
}

// Two holes and two pieces of data: size bytes, chunk bytes of data at 0 and at dataAt.
bool writeSparse(const QByteArray& path, qint64 size, qint64 dataAt, qsizetype chunk) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray first = Noise(chunk, 1), second = Noise(chunk, 2);
    const bool ok = ::ftruncate(fd, size) == 0 &&
                    ::pwrite(fd, first.constData(), size_t(chunk), 0) == chunk &&
                    ::pwrite(fd, second.constData(), size_t(chunk), dataAt) == chunk;
    ::close(fd);
    return ok;
}

QByteArray readAt(const QByteArray& path, qint64 offset, qsizetype size) {
    QByteArray bytes(size, 'x');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::pread(fd, bytes.data(), size_t(size), offset) == size;
    if (fd >= 0)
        ::close(fd);
    return ok ? bytes : QByteArray();
}

// The tree every copy here is made of, twice over: one for the engine, one for cp -a.
//   top/                 0750, user.top, access ACL g:5678:r-x, default ACL u:1234:rwx
//     plain.txt          0640, user.comment, user.blob (with NULs), security.dyrafold, trusted.t
//     acl.txt            0664, access ACL u:1234:rw-
//     readonly.txt       0444, user.x
//     setuid             04711, owned by 1234:5678
//     sticky/            01777, no ACL
//     sparse.bin         4 MiB: 64 KiB of data at 0 and at 2 MiB, a hole to the end
//     small-sparse.bin   1 MiB: 4 KiB at 0 and at 512 KiB (a small file: the side threads)
//     link -> plain.txt  trusted.l
//     pipe               FIFO 0620, access ACL u:1234:r--
//     inherits/          made after top's default ACL: inherits it as its own two
//       child.txt        inherits top's default ACL as its access ACL
//       linked           a second name of hard-linked.txt
//     hard-linked.txt    two names
// Every entry dated in 2001-2003 last, with nanoseconds.
bool buildTree(const QByteArray& top) {
    bool ok = ::mkdir(top, 0750) == 0 && ::chmod(top, 0750) == 0;
    ok = ok && WriteFile(top + "/plain.txt", "plain", 0640) &&
         setAttribute(top + "/plain.txt", "user.comment", "hello") &&
         setAttribute(top + "/plain.txt", "user.blob", QByteArray("a\0b\xff", 4)) &&
         setAttribute(top + "/plain.txt", "security.dyrafold", "label") &&
         setAttribute(top + "/plain.txt", "trusted.t", "root only");
    ok = ok && WriteFile(top + "/acl.txt", "acl", 0664) &&
         setAcl(top + "/acl.txt", {"-m", "u:1234:rw-"});
    ok = ok && WriteFile(top + "/readonly.txt", "read only", 0444) &&
         ::chmod(top + "/readonly.txt", 0444) == 0 &&
         setAttribute(top + "/readonly.txt", "user.x", "kept");
    ok = ok && WriteFile(top + "/setuid", "#!/bin/sh\n", 0755) &&
         ::chown(top + "/setuid", 1234, 5678) == 0 && ::chmod(top + "/setuid", 04711) == 0;
    ok = ok && ::mkdir(top + "/sticky", 0777) == 0 && ::chmod(top + "/sticky", 01777) == 0;
    ok = ok && writeSparse(top + "/sparse.bin", 4 << 20, 2 << 20, 64 << 10) &&
         writeSparse(top + "/small-sparse.bin", 1 << 20, 512 << 10, 4 << 10);
    ok = ok && ::symlink("plain.txt", top + "/link") == 0 &&
         setAttribute(top + "/link", "trusted.l", "on the link");
    ok = ok && ::mkfifo(top + "/pipe", 0620) == 0 && ::chmod(top + "/pipe", 0620) == 0 &&
         setAcl(top + "/pipe", {"-m", "u:1234:r--"});
    ok = ok && setAttribute(top, "user.top", "folder") && setAcl(top, {"-m", "g:5678:r-x"}) &&
         setAcl(top, {"-d", "-m", "u:1234:rwx"});
    ok = ok && ::mkdir(top + "/inherits", 0755) == 0 &&
         WriteFile(top + "/inherits/child.txt", "child");
    ok = ok && WriteFile(top + "/hard-linked.txt", "two names") &&
         ::link(top + "/hard-linked.txt", top + "/inherits/linked") == 0;
    if (!ok)
        return false;
    QList<QByteArray> entries = TreeListing(top);
    std::reverse(entries.begin(), entries.end()); // a folder's entries before the folder
    qint64 seconds = 1000000000;
    for (const QByteArray& entry : std::as_const(entries))
        ok = ok && SetTimes(top + '/' + entry, seconds += 86400, 123456789);
    return ok && SetTimes(top, seconds + 86400, 5);
}

FileOperationResult run(FileOperationKind kind, const QByteArray& source, const QByteArray& target,
                        ScriptedQuestions& questions, FileOperationProgress* last = nullptr) {
    const FileOperationRequest request{kind, {source}, target, {}};
    return RunOperation(request, questions,
                        [&](FileOperationEngine&, const FileOperationProgress& progress) {
                            if (last)
                                *last = progress;
                        });
}

} // namespace

class FileOpsAttributesTest : public QObject {
    Q_OBJECT
private slots:
    // Fault: copies drop extended attributes and ACLs (and a move across file systems loses
    // the originals'), holes are written out, and an ACL inherited from the target folder's
    // default ACL stays on a copy whose source has none.
    void copyAndMoveKeepWhatCpKeeps_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<bool>("targetHasDefaultAcl");
        const int copy = int(FileOperationKind::Copy), move = int(FileOperationKind::Move);
        QTest::newRow("copy-same-file-system") << copy << false << false;
        QTest::newRow("copy-into-folder-with-default-acl") << copy << false << true;
        QTest::newRow("copy-to-tmpfs") << copy << true << false;
        QTest::newRow("move-same-file-system") << move << false << false;
        QTest::newRow("move-to-tmpfs-folder-with-default-acl") << move << true << true;
    }
    void copyAndMoveKeepWhatCpKeeps() {
        QFETCH(int, kind);
        QFETCH(bool, otherFileSystem);
        QFETCH(bool, targetHasDefaultAcl);
        if (!NeedsRoot().isEmpty())
            QSKIP(qPrintable(NeedsRoot())); // owners, trusted.*, a mount
        ScratchDir dir;
        const QByteArray ours = dir / "ours", reference = dir / "reference";
        QVERIFY(::mkdir(ours, 0755) == 0 && ::mkdir(reference, 0755) == 0);
        QVERIFY(buildTree(ours + "/top") && buildTree(reference + "/top"));
        TmpfsMount disk(dir / "disk", 64 << 20);
        QByteArray target = dir / "target";
        if (otherFileSystem) {
            QVERIFY2(disk.mounted(), qPrintable(disk.problem()));
            target = disk.path();
        } else {
            QVERIFY(::mkdir(target, 0755) == 0);
        }
        const QByteArray oursTarget = target + "/ours", referenceTarget = target + "/reference";
        QVERIFY(::mkdir(oursTarget, 0755) == 0 && ::mkdir(referenceTarget, 0755) == 0);
        if (targetHasDefaultAcl)
            QVERIFY(setAcl(oursTarget, {"-d", "-m", "u:4321:rwx,g:8765:r--"}) &&
                    setAcl(referenceTarget, {"-d", "-m", "u:4321:rwx,g:8765:r--"}));

        ScriptedQuestions questions;
        const FileOperationResult result =
            run(FileOperationKind(kind), ours + "/top", oursTarget, questions);
        QVERIFY(
            !tool(QStringLiteral("cp"),
                  {"-a", QFile::decodeName(reference + "/top"), QFile::decodeName(referenceTarget)},
                  "/")
                 .isNull());

        QVERIFY(result.succeeded());
        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.notes.isEmpty());
        const QByteArray expected = snapshot(referenceTarget + "/top");
        // What must be there for the comparison to mean anything.
        for (const char* seen : {"user.comment=", "user.blob=0x610062ff", "security.dyrafold=",
                                 "trusted.l=", "default:user:1234:rwx", "user:1234:rw-",
                                 "# file: pipe\n# owner: root\n# group: root\nuser::rw-\n"
                                 "user:1234:r--"})
            QVERIFY2(expected.contains(seen), seen);
        QCOMPARE(snapshot(oursTarget + "/top"), expected);
        QCOMPARE(LStat(oursTarget + "/top/inherits/linked").st_ino,
                 LStat(oursTarget + "/top/hard-linked.txt").st_ino);
        if (kind == int(FileOperationKind::Move))
            QVERIFY(!Exists(ours + "/top"));
    }

    // Fault: holes written out as zeros: a 2 GiB file holding 1 MiB cannot be copied or moved
    // onto a 64 MiB file system (ENOSPC). The holes also count in the progress, whose totals
    // must add up.
    void holesStayHoles_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("copy") << int(FileOperationKind::Copy);
        QTest::newRow("move-across-file-systems") << int(FileOperationKind::Move);
    }
    void holesStayHoles() {
        QFETCH(int, kind);
        if (!NeedsRoot().isEmpty())
            QSKIP(qPrintable(NeedsRoot()));
        ScratchDir dir;
        const QByteArray source = dir / "sparse.bin";
        const qint64 size = qint64(2) << 30, dataAt = qint64(3) << 29; // 1.5 GiB
        const qsizetype chunk = 512 << 10;
        QVERIFY(writeSparse(source, size, dataAt, chunk));
        TmpfsMount disk(dir / "disk", 64 << 20);
        QVERIFY2(disk.mounted(), qPrintable(disk.problem()));

        ScriptedQuestions questions;
        FileOperationProgress last;
        const FileOperationResult result =
            run(FileOperationKind(kind), source, disk.path(), questions, &last);

        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.succeeded());
        const QByteArray copy = disk.path() + "/sparse.bin";
        const struct stat st = LStat(copy);
        QCOMPARE(qint64(st.st_size), size);
        QVERIFY2(qint64(st.st_blocks) * 512 <= 2 * chunk + (64 << 10),
                 QByteArray::number(qint64(st.st_blocks) * 512));
        QCOMPARE(readAt(copy, 0, chunk), Noise(chunk, 1));
        QCOMPARE(readAt(copy, dataAt, chunk), Noise(chunk, 2));
        QCOMPARE(readAt(copy, chunk, 4096), QByteArray(4096, '\0'));
        QCOMPARE(readAt(copy, size - 4096, 4096), QByteArray(4096, '\0'));
        QCOMPARE(last.bytesTotal, size);
        QCOMPARE(last.bytesDone, size);
        QCOMPARE(Exists(source), kind == int(FileOperationKind::Copy));
    }

    // Fault: a target that keeps no extended attributes nor ACLs (ramfs refuses every one
    // with EOPNOTSUPP, as FAT does) fails each file, or loses them without a word. The copy
    // succeeds; the job says so in one note, and says nothing when there was nothing to keep.
    void unkeptAttributesGiveOneNote_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withAttributes");
        const int copy = int(FileOperationKind::Copy), move = int(FileOperationKind::Move);
        QTest::newRow("copy-with-attributes") << copy << true;
        QTest::newRow("move-with-attributes") << move << true;
        QTest::newRow("copy-without-attributes") << copy << false;
    }
    void unkeptAttributesGiveOneNote() {
        QFETCH(int, kind);
        QFETCH(bool, withAttributes);
        if (!NeedsRoot().isEmpty())
            QSKIP(qPrintable(NeedsRoot()));
        ScratchDir dir;
        // top/{a.txt, b.txt, big.bin (2 MiB: not a side thread's), folder/c.txt, link -> a.txt}
        const QByteArray top = dir / "top";
        QVERIFY(::mkdir(top, 0755) == 0 && ::mkdir(top + "/folder", 0755) == 0);
        for (const char* name : {"/a.txt", "/b.txt", "/folder/c.txt"}) {
            QVERIFY(WriteFile(top + name, name));
            QVERIFY(!withAttributes || setAttribute(top + name, "user.x", name));
        }
        QVERIFY(WriteFile(top + "/big.bin", Noise(2 << 20)));
        QVERIFY(::symlink("a.txt", top + "/link") == 0);
        if (withAttributes)
            QVERIFY(setAttribute(top + "/big.bin", "user.x", "big") &&
                    setAttribute(top + "/link", "trusted.l", "link") &&
                    setAcl(top + "/folder", {"-d", "-m", "u:1234:rwx"}) &&
                    setAcl(top + "/b.txt", {"-m", "u:1234:r--"}));
        const QList<QByteArray> listing = TreeListing(top);
        TmpfsMount disk(dir / "disk", 0, "ramfs");
        QVERIFY2(disk.mounted(), qPrintable(disk.problem()));

        ScriptedQuestions questions;
        const FileOperationResult result =
            run(FileOperationKind(kind), top, disk.path(), questions);

        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.succeeded());
        QCOMPARE(result.notes.size(), withAttributes ? 1 : 0);
        QCOMPARE(TreeListing(disk.path() + "/top"), listing);
        QCOMPARE(ReadFile(disk.path() + "/top/folder/c.txt"), QByteArray("/folder/c.txt"));
        QCOMPARE(Exists(top), kind == int(FileOperationKind::Copy));
    }

    // Fault: a user's copy of a read-only file loses its user.* attributes: setting one needs
    // write permission, which the copy, read-only by then, lacks. (Root is exempt: a user
    // copies here.)
    void readOnlyFileKeepsItsAttributesForAUser() {
        if (!NeedsRoot().isEmpty())
            QSKIP(qPrintable(NeedsRoot()));
        ScratchDir dir;
        QVERIFY(::chmod(dir.path(), 0755) == 0);
        const QByteArray home = dir / "nobody", source = home + "/readonly.txt";
        QVERIFY(::mkdir(home, 0755) == 0 && ::mkdir(home + "/target", 0755) == 0);
        QVERIFY(WriteFile(source, "read only", 0444) && ::chmod(source, 0444) == 0);
        QVERIFY(setAttribute(source, "user.x", "kept"));
        for (const QByteArray& path : {home, home + "/target", source})
            QVERIFY(::chown(path, 65534, 65534) == 0);

        const int code = RunAsNobody([&] {
            ScriptedQuestions questions;
            const FileOperationResult result =
                run(FileOperationKind::Copy, source, home + "/target", questions);
            if (!result.succeeded())
                return 1;
            return result.notes.isEmpty() ? 0 : 2;
        });

        QCOMPARE(code, 0);
        const QByteArray copy = home + "/target/readonly.txt";
        char value[16] = {};
        QCOMPARE(::lgetxattr(copy, "user.x", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
        QCOMPARE(LStat(copy).st_mode & 07777, mode_t(0444));
    }
};

DYRAFOLD_TEST_MAIN(FileOpsAttributesTest)
#include "tst_fileops_attributes.moc"
