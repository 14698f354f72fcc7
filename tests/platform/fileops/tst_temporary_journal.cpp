// The journal of folders given temporary names, and the clean-up at start: a copy killed
// midway on a file system without unnamed files (forced here by DYRAFOLD_NAMED_TEMPORARIES)
// leaves its temporary name behind, never a part under a real name; the next start removes
// it and nothing else, and forgets the folder. A folder a running copy holds is left for a
// later start, and so, for a while, is one that cannot be reached.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/fileops/TemporaryJournal.h"
#include "platform/shell/IconTheme.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray realPath(const QByteArray& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : path;
}

QList<QByteArray> journalledFolders() {
    QList<QByteArray> folders;
    for (const TemporaryJournalEntry& entry : ReadTemporaryJournal())
        folders.append(entry.folder);
    return folders;
}

void writeJournal(const QByteArray& contents) {
    const QByteArray path = TemporaryJournalPath();
    QVERIFY(::mkdir(ParentPath(path), 0700) == 0 || errno == EEXIST);
    QVERIFY(WriteFile(path, contents, 0600));
}

QByteArray line(qint64 written, const QByteArray& folder) {
    return QByteArray::number(written) + ' ' + folder.toPercentEncoding("/");
}

QProcess* startChild(QObject* parent, const QList<QByteArray>& arguments) {
    auto* process = new QProcess(parent);
    QStringList list;
    for (const QByteArray& argument : arguments)
        list.append(QFile::decodeName(argument));
    process->start(QCoreApplication::applicationDirPath() + "/fileops_fault_child", list);
    return process;
}

// <root>/src/d: 30 small files over d, d/s1, d/s2, and d/s2/large.bin (6 MiB).
void makeTree(const QByteArray& root) {
    QVERIFY(::mkdir(root + "/src", 0755) == 0 && ::mkdir(root + "/src/d", 0755) == 0 &&
            ::mkdir(root + "/src/d/s1", 0755) == 0 && ::mkdir(root + "/src/d/s2", 0755) == 0);
    const QByteArray folders[] = {"/src/d/", "/src/d/s1/", "/src/d/s2/"};
    for (int i = 0; i < 30; ++i)
        QVERIFY(WriteFile(root + folders[i % 3] + "f" + QByteArray::number(i),
                          Noise(200 + i * 53, quint32(i + 1))));
    QVERIFY(WriteFile(root + "/src/d/s2/large.bin", Noise(6 << 20, 7)));
}

} // namespace

class TemporaryJournalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // In this process and in the children: named temporaries, as on FAT or a share.
        qputenv("DYRAFOLD_NAMED_TEMPORARIES", "1");
        QVERIFY(TemporaryJournalPath().startsWith(qgetenv("XDG_STATE_HOME")));
    }
    void init() { ::unlink(TemporaryJournalPath().constData()); }

    // A copy killed midway leaves temporary names only, all journalled before they were made;
    // the sweep at start removes them, keeps a user's file of a similar name and a temporary
    // name in a folder no copy wrote into, and empties the journal.
    void killedCopyIsSweptAtStart_data() {
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<bool>("oldTarget"); // d/s2/large.bin there already, to be replaced
        QTest::newRow("killed-in-a-large-file")
            << QList<QByteArray>{"--kill-at-bytes", "3000000"} << false;
        QTest::newRow("killed-replacing-a-large-file")
            << QList<QByteArray>{"--conflict", "replace", "--kill-at-bytes", "3000000"} << true;
        QTest::newRow("killed-among-small-files")
            << QList<QByteArray>{"--kill-at-items", "14"} << false;
    }
    void killedCopyIsSweptAtStart() {
        QFETCH(QList<QByteArray>, options);
        QFETCH(bool, oldTarget);
        ScratchDir dir;
        const QByteArray root = realPath(dir.path());
        makeTree(root);
        const QByteArray dst = root + "/dst", other = root + "/other";
        QVERIFY(::mkdir(dst, 0755) == 0 && ::mkdir(other, 0755) == 0);
        if (oldTarget) {
            QVERIFY(::mkdir(dst + "/d", 0755) == 0 && ::mkdir(dst + "/d/s2", 0755) == 0);
            QVERIFY(WriteFile(dst + "/d/s2/large.bin", "old contents"));
        }
        QVERIFY(WriteFile(other + "/.dyrafold-Zz11Zz.part", "not journalled"));

        std::unique_ptr<QProcess> child(
            startChild(nullptr, options + QList<QByteArray>{"copy", dst, root + "/src/d"}));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);

        // No real name holds a part: each is the source's bytes, or the old file.
        for (const QByteArray& relative : TreeListing(dst + "/d")) {
            const QByteArray copy = dst + "/d/" + relative;
            if (S_ISDIR(LStat(copy).st_mode) || relative.contains(".dyrafold-"))
                continue;
            const QByteArray content = ReadFile(copy);
            QVERIFY2(content == ReadFile(root + "/src/d/" + relative) ||
                         (oldTarget && content == "old contents"),
                     relative.constData());
        }
        const QList<QByteArray> leftovers = TemporaryLeftovers(dst);
        if (options.contains("--kill-at-bytes")) {
            QCOMPARE(leftovers.size(), 1);
            QVERIFY(leftovers.first().startsWith("d/s2/"));
        }
        for (const QByteArray& leftover : leftovers)
            QVERIFY2(journalledFolders().contains(ParentPath(dst + '/' + leftover)),
                     leftover.constData());
        QVERIFY(WriteFile(dst + "/d/.dyrafold-Ab12Cd.part.txt", "user's"));

        const TemporarySweepResult result = SweepTemporaryJournal();
        QCOMPARE(result.removed, int(leftovers.size()));
        QCOMPARE(result.kept, 0);
        QVERIFY(TemporaryLeftovers(dst).isEmpty());
        QCOMPARE(ReadFile(dst + "/d/.dyrafold-Ab12Cd.part.txt"), QByteArray("user's"));
        QCOMPARE(ReadFile(other + "/.dyrafold-Zz11Zz.part"), QByteArray("not journalled"));
        if (oldTarget)
            QCOMPARE(ReadFile(dst + "/d/s2/large.bin"), QByteArray("old contents"));
        QVERIFY(ReadTemporaryJournal().isEmpty());
    }

    // A job that ends, by finishing or by a skip, takes its folders out of the journal.
    void finishedCopyLeavesNoEntry() {
        ScratchDir dir;
        const QByteArray root = realPath(dir.path());
        makeTree(root);
        QVERIFY(::symlink("f0", root + "/src/d/link") == 0);
        QVERIFY(::mkdir(root + "/dst", 0755) == 0);
        ScriptedQuestions questions;
        const FileOperationResult result =
            RunOperation(FileOperationKind::Copy, {root + "/src/d"}, root + "/dst", questions);
        QVERIFY(result.failed.isEmpty());
        QCOMPARE(ReadFile(root + "/dst/d/s2/large.bin"), ReadFile(root + "/src/d/s2/large.bin"));
        QVERIFY(TemporaryLeftovers(root + "/dst").isEmpty());
        QVERIFY(ReadTemporaryJournal().isEmpty());
    }

    // While a running copy holds a folder, neither its temporary names nor its entry go; once
    // it is gone, the next sweep clears both.
    void heldFolderWaitsForALaterStart() {
        ScratchDir dir;
        const QByteArray root = realPath(dir.path());
        const QByteArray dst = root + "/dst";
        QVERIFY(::mkdir(dst, 0755) == 0);
        QVERIFY(WriteFile(root + "/a.txt", "a") && WriteFile(dst + "/a.txt", "theirs"));
        QProcess* holder = startChild(this, {"--hang-on-conflict", "copy", dst, root + "/a.txt"});
        QVERIFY(holder->waitForReadyRead(30000));
        QCOMPARE(holder->readLine().trimmed(), QByteArray("waiting"));
        QVERIFY(WriteFile(dst + "/.dyrafold-Ab12Cd.part", "half"));
        // Two killed jobs had written there.
        QVERIFY(!AppendToTemporaryJournal(dst).isEmpty());
        QVERIFY(!AppendToTemporaryJournal(dst).isEmpty());

        TemporarySweepResult result = SweepTemporaryJournal();
        QCOMPARE(result.kept, 2);
        QVERIFY(Exists(dst + "/.dyrafold-Ab12Cd.part"));
        QCOMPARE(journalledFolders(), (QList<QByteArray>{dst, dst}));

        holder->kill();
        QVERIFY(holder->waitForFinished());
        result = SweepTemporaryJournal();
        QCOMPARE(result.removed, 1);
        QVERIFY(!Exists(dst + "/.dyrafold-Ab12Cd.part"));
        QVERIFY(ReadTemporaryJournal().isEmpty());
    }

    // What the journal holds: any bytes of a path come back as they were; a line cut short
    // by a kill goes and swallows no later entry; a line that cannot be read goes; a folder
    // that cannot be reached stays for 30 days from its entry, then goes.
    void journalLines() {
        ScratchDir dir;
        const QByteArray root = realPath(dir.path());
        const QByteArray odd = root + "/new\nline 100% \xff\xfe";
        QVERIFY(::mkdir(odd, 0755) == 0);
        QVERIFY(WriteFile(odd + "/.dyrafold-Qq99Rr.part", "half"));
        const qint64 now = qint64(std::time(nullptr));
        const QByteArray missingYoung = root + "/unplugged", missingOld = root + "/long gone";
        writeJournal(line(now - 29 * 86400, missingYoung) + '\n' +
                     line(now - 31 * 86400, missingOld) + '\n' + "garbage\n" + "17 /cut sh");
        QCOMPARE(ReadTemporaryJournal().last().folder, QByteArray()); // cut short
        QVERIFY(!AppendToTemporaryJournal(odd).isEmpty());
        QCOMPARE(journalledFolders(),
                 (QList<QByteArray>{missingYoung, missingOld, QByteArray(), odd}));

        const TemporarySweepResult result = SweepTemporaryJournal();
        QCOMPARE(result.folders, 3);
        QCOMPARE(result.unreadable, 1);
        QCOMPARE(result.removed, 1);
        QVERIFY(!Exists(odd + "/.dyrafold-Qq99Rr.part"));
        QCOMPARE(journalledFolders(), QList<QByteArray>{missingYoung});
    }

    // The start-up call returns at once and does the same on a thread of its own.
    void startSweepRunsInTheBackground() {
        ScratchDir dir;
        const QByteArray root = realPath(dir.path());
        QVERIFY(WriteFile(root + "/.dyrafold-Ab12Cd.part", "half"));
        QVERIFY(!AppendToTemporaryJournal(root).isEmpty());
        StartTemporarySweep();
        QTRY_VERIFY_WITH_TIMEOUT(ReadTemporaryJournal().isEmpty(), 30000);
        QVERIFY(!Exists(root + "/.dyrafold-Ab12Cd.part"));
    }
};

DYRAFOLD_TEST_MAIN(TemporaryJournalTest)

#include "tst_temporary_journal.moc"
