// Guards what a job reports while it runs: counts that add up to the totals at the end of
// every kind of job, and sources that cannot be copied or moved (the root, a folder into
// itself by any path) refused before anything is counted, the good items of the same list
// going ahead.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSmallFolders = 3;
constexpr int kSmallFilesEach = 1000;
constexpr int kLargeFiles = 3;
constexpr qsizetype kLargeSize = 3 << 20; // above what the side threads take

// Where the tree lies and goes.
enum Place {
    SameFileSystem,      // beside the target
    TargetElsewhere,     // the target on a file system of its own
    FolderThere,         // the target already holds a folder of the tree's name
    SourcesWithoutTrash, // on a file system that has no trash
};

struct TreeTotals {
    qint64 items = 0;
    qint64 bytes = 0;
};

// <root>/tree/: small-N/ with many small files, a nested folder with a link, and a few
// large files beside them. Returns what a count of it must find, the tree itself included.
TreeTotals MakeManyFilesTree(const QByteArray& root) {
    TreeTotals totals;
    const QByteArray tree = root + "/tree";
    if (::mkdir(tree, 0755) != 0)
        return {};
    ++totals.items;
    for (int f = 0; f < kSmallFolders; ++f) {
        const QByteArray folder = tree + "/small-" + QByteArray::number(f);
        if (::mkdir(folder, 0755) != 0)
            return {};
        ++totals.items;
        for (int i = 0; i < kSmallFilesEach; ++i) {
            const QByteArray content(1 + (i * 37) % 3000, char('a' + i % 26));
            if (!WriteFile(folder + "/f" + QByteArray::number(i), content))
                return {};
            ++totals.items;
            totals.bytes += content.size();
        }
    }
    const QByteArray nested = tree + "/small-0/nested";
    if (::mkdir(nested, 0755) != 0 || !WriteFile(nested + "/inner", "inner") ||
        ::symlink("inner", nested + "/link") != 0)
        return {};
    totals.items += 3;
    totals.bytes += 5;
    for (int i = 0; i < kLargeFiles; ++i) {
        if (!WriteFile(tree + "/large-" + QByteArray::number(i), Noise(kLargeSize, i + 1)))
            return {};
        ++totals.items;
        totals.bytes += kLargeSize;
    }
    return totals;
}

// Every report a job gives, and what was wrong with them on the way.
struct ReportLog {
    QList<FileOperationProgress> reports;
    QStringList faults;

    void add(const FileOperationProgress& p) {
        if (!reports.isEmpty() && !p.counting && !reports.last().counting) {
            const FileOperationProgress& before = reports.last();
            if (p.itemsDone < before.itemsDone)
                faults << QStringLiteral("items went back from %1 to %2")
                              .arg(before.itemsDone)
                              .arg(p.itemsDone);
        }
        if (!p.counting && (p.itemsDone > p.itemsTotal || p.bytesDone > p.bytesTotal))
            faults << QStringLiteral("%1 of %2 items, %3 of %4 bytes")
                          .arg(p.itemsDone)
                          .arg(p.itemsTotal)
                          .arg(p.bytesDone)
                          .arg(p.bytesTotal);
        reports.append(p);
    }
    // The largest total any report showed while counting or after.
    qint64 largestItemsTotal() const {
        qint64 largest = 0;
        for (const FileOperationProgress& p : reports)
            largest = qMax(largest, p.itemsTotal);
        return largest;
    }
};

FileOperationResult run(const FileOperationRequest& request, ScriptedQuestions& questions,
                        ReportLog& log) {
    return RunOperation(request, questions,
                        [&](FileOperationEngine&, const FileOperationProgress& p) { log.add(p); });
}

FileOperationRequest request(FileOperationKind kind, const QList<QByteArray>& sources,
                             const QByteArray& target = {}) {
    FileOperationRequest r;
    r.kind = kind;
    r.sources = sources;
    r.targetFolder = target;
    return r;
}

} // namespace

class FileOpsProgressTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { RemoveTree(qgetenv("XDG_DATA_HOME") + "/Trash"); }

    // Fault: the files the side threads copy, a folder moved by one rename or the items of a
    // delete are left out of the count, so that the window says "9 of 5,011 items" near the
    // end, or a job that did everything ends short of (or beyond) its totals.
    void countsAddUpAtTheEnd_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("place");
        QTest::newRow("copy") << int(FileOperationKind::Copy) << int(SameFileSystem);
        QTest::newRow("copy to another file system")
            << int(FileOperationKind::Copy) << int(TargetElsewhere);
        QTest::newRow("copy merged into a folder there")
            << int(FileOperationKind::Copy) << int(FolderThere);
        QTest::newRow("move by rename") << int(FileOperationKind::Move) << int(SameFileSystem);
        QTest::newRow("move across file systems")
            << int(FileOperationKind::Move) << int(TargetElsewhere);
        QTest::newRow("move merged into a folder there")
            << int(FileOperationKind::Move) << int(FolderThere);
        QTest::newRow("delete") << int(FileOperationKind::Delete) << int(SameFileSystem);
        QTest::newRow("trash") << int(FileOperationKind::Trash) << int(SameFileSystem);
        QTest::newRow("trash where there is none: deleted for good")
            << int(FileOperationKind::Trash) << int(SourcesWithoutTrash);
    }
    void countsAddUpAtTheEnd() {
        QFETCH(int, kind);
        QFETCH(int, place);
        ScratchDir dir;
        std::unique_ptr<TmpfsMount> disk;
        QByteArray root = dir.path();
        QByteArray target = dir.path() + "/dst";
        QVERIFY(::mkdir(target, 0755) == 0);
        if (place == TargetElsewhere || place == SourcesWithoutTrash) {
            disk = std::make_unique<TmpfsMount>(
                place == TargetElsewhere ? target : dir.path() + "/disk", qint64(256) << 20);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->problem()));
            if (place == SourcesWithoutTrash)
                root = disk->path();
        }
        const TreeTotals totals = MakeManyFilesTree(root);
        QVERIFY(totals.items > 0);
        if (place == FolderThere)
            QVERIFY(::mkdir(target + "/tree", 0755) == 0);
        // A loose file beside the tree: a top-level item that is no folder.
        QVERIFY(WriteFile(root + "/loose.txt", "loose"));
        const QList<QByteArray> sources{root + "/tree", root + "/loose.txt"};

        ScriptedQuestions questions;
        questions.conflictFallback = {ConflictAnswer::Replace, true};
        questions.cannotTrashFallback = {CannotTrashAnswer::DeleteForGood, true};
        ReportLog log;
        const FileOperationResult result =
            run(request(FileOperationKind(kind), sources, target), questions, log);

        QVERIFY(result.succeeded());
        QCOMPARE(result.done, sources);
        QCOMPARE(questions.conflicts.size(), place == FolderThere ? 1 : 0);
        QCOMPARE(questions.cannotTrash.size(), place == SourcesWithoutTrash ? 1 : 0);
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join(u'\n')));
        QVERIFY(!log.reports.isEmpty());
        const FileOperationProgress last = log.reports.last();
        QVERIFY(!last.counting);
        QCOMPARE(last.itemsTotal, totals.items + 1);
        // Deleting and trashing go by items: a large file goes as fast as a small one.
        const bool byBytes =
            kind == int(FileOperationKind::Copy) || kind == int(FileOperationKind::Move);
        QCOMPARE(last.bytesTotal, byBytes ? totals.bytes + 5 : 0);
        QCOMPARE(last.itemsDone, last.itemsTotal);
        QCOMPARE(last.bytesDone, last.bytesTotal);
        QCOMPARE(last.percent(), 100);
        // Everything done: nothing to tell afterwards.
        QCOMPARE(result.itemsTotal, last.itemsTotal);
        QCOMPARE(result.itemsDone, result.itemsTotal);
        QCOMPARE(result.itemsPassedOver, 0);
        QVERIFY(!result.needsSummary());
    }

    // Fault: after a cancel or a skip the job cannot tell what it did: how many items were
    // done (it counts the skipped and the given-up ones as done), which were passed over,
    // which folder it left in part; or the cancel itself comes back as an error.
    void resultTellsWhatWasAndWasNotDone_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("copy cancelled")
            << int(FileOperationKind::Copy) << int(SameFileSystem) << true;
        QTest::newRow("move across file systems cancelled")
            << int(FileOperationKind::Move) << int(TargetElsewhere) << true;
        QTest::newRow("delete cancelled")
            << int(FileOperationKind::Delete) << int(SameFileSystem) << true;
        QTest::newRow("copy with conflicts skipped")
            << int(FileOperationKind::Copy) << int(FolderThere) << false;
    }
    void resultTellsWhatWasAndWasNotDone() {
        QFETCH(int, kind);
        QFETCH(int, place);
        QFETCH(bool, cancel);
        ScratchDir dir;
        QByteArray target = dir.path() + "/dst";
        QVERIFY(::mkdir(target, 0755) == 0);
        std::unique_ptr<TmpfsMount> disk;
        if (place == TargetElsewhere) {
            disk = std::make_unique<TmpfsMount>(target, qint64(256) << 20);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->problem()));
        }
        const TreeTotals totals = MakeManyFilesTree(dir.path());
        QVERIFY(totals.items > 0);
        const QByteArray tree = dir.path() + "/tree";
        const QList<QByteArray> before = TreeListing(tree);
        constexpr int kThere = 10;
        if (place == FolderThere) {
            QVERIFY(::mkdir(target + "/tree", 0755) == 0 &&
                    ::mkdir(target + "/tree/small-1", 0755) == 0);
            for (int i = 0; i < kThere; ++i)
                QVERIFY(WriteFile(target + "/tree/small-1/f" + QByteArray::number(i), "there"));
        }
        QVERIFY(WriteFile(dir.path() + "/loose.txt", "loose"));

        ScriptedQuestions questions;
        // Merge both folders, then skip every file there.
        questions.conflictAnswers = {{ConflictAnswer::Replace, false},
                                     {ConflictAnswer::Replace, false}};
        questions.conflictFallback = {ConflictAnswer::Skip, false};
        const FileOperationResult result = RunOperation(
            request(FileOperationKind(kind), {tree, dir.path() + "/loose.txt"}, target), questions,
            [&](FileOperationEngine& engine, const FileOperationProgress& p) {
                if (cancel && !p.counting && p.itemsDone >= 1000)
                    engine.cancel();
            });

        QCOMPARE(result.cancelled, cancel);
        QCOMPARE(result.itemsTotal, totals.items + 1);
        QVERIFY(result.needsSummary());
        // A cancel is no error, and asks nothing.
        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.failed.isEmpty());
        if (cancel) {
            QCOMPARE(result.itemsPassedOver, 0);
            QVERIFY(result.itemsDone >= 1000 && result.itemsDone < totals.items);
            QCOMPARE(result.itemsNotDone(), result.itemsTotal - result.itemsDone);
            QVERIFY(result.done.isEmpty());
        }
        if (kind == int(FileOperationKind::Delete)) {
            // What it says went is what went; the folder it stopped in is kept, in part.
            const qint64 left = 1 + TreeListing(tree).size();
            QCOMPARE(result.itemsDone, totals.items - left);
            QCOMPARE(result.partial, QList<QByteArray>{tree});
            QVERIFY(Exists(dir.path() + "/loose.txt"));
            return;
        }
        const QList<QByteArray> copied = TreeListing(target + "/tree");
        QVERIFY(TemporaryLeftovers(target).isEmpty());
        if (cancel) {
            QCOMPARE(result.itemsDone, 1 + copied.size());
            QCOMPARE(result.partial, QList<QByteArray>{target + "/tree"});
            QVERIFY(!Exists(target + "/loose.txt"));
        } else {
            QCOMPARE(result.passedOver.size(), kThere);
            QCOMPARE(result.itemsPassedOver, kThere);
            QCOMPARE(result.itemsDone, result.itemsTotal - kThere);
            QCOMPARE(result.itemsNotDone(), 0);
            QVERIFY(result.passedOver.first().message.startsWith(QStringLiteral("Skipped: ")));
            QCOMPARE(ReadFile(target + "/tree/small-1/f0"), QByteArray("there"));
        }
        if (kind == int(FileOperationKind::Move)) {
            // Each file is in one place: moved, or still where it was.
            const QList<QByteArray> kept = TreeListing(tree);
            for (const QByteArray& path : before) {
                const bool folder = S_ISDIR(LStat(tree + '/' + path).st_mode) ||
                                    S_ISDIR(LStat(target + "/tree/" + path).st_mode);
                if (!folder)
                    QVERIFY2(copied.contains(path) != kept.contains(path), path.constData());
            }
        }
    }

    // Fault: a list holding "/" (or a folder the target lies in) first counts the whole file
    // system, or the whole folder, before refusing it; or its refusal stops the good items.
    void unsuitableSourcesAreRefusedBeforeCounting_data() {
        QTest::addColumn<QByteArray>("refused"); // relative to the scratch folder; "/" as is
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("the root, copied") << QByteArray("/") << int(FileOperationKind::Copy)
                                          << QStringLiteral("This item cannot be copied or moved");
        QTest::newRow("the root, moved") << QByteArray("/") << int(FileOperationKind::Move)
                                         << QStringLiteral("This item cannot be copied or moved");
        QTest::newRow("a folder the target is in")
            << QByteArray("outer") << int(FileOperationKind::Copy)
            << QStringLiteral("A folder cannot be copied into itself");
        QTest::newRow("the same folder through a link")
            << QByteArray("via-link/outer") << int(FileOperationKind::Move)
            << QStringLiteral("A folder cannot be moved into itself");
        QTest::newRow("the target itself")
            << QByteArray("outer/mid/dst") << int(FileOperationKind::Copy)
            << QStringLiteral("A folder cannot be copied into itself");
    }
    void unsuitableSourcesAreRefusedBeforeCounting() {
        QFETCH(QByteArray, refused);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScratchDir dir;
        // outer/ holds many files and, below them, the target folder.
        const QByteArray dst = dir.path() + "/outer/mid/dst";
        QVERIFY(::mkdir(dir.path() + "/outer", 0755) == 0 &&
                ::mkdir(dir.path() + "/outer/mid", 0755) == 0 && ::mkdir(dst, 0755) == 0);
        for (int i = 0; i < 200; ++i)
            QVERIFY(WriteFile(dir.path() + "/outer/f" + QByteArray::number(i), "x"));
        QVERIFY(::symlink(dir.path(), dir.path() + "/via-link") == 0);
        QVERIFY(WriteFile(dir.path() + "/good.txt", "good"));
        const QByteArray bad = refused.startsWith('/') ? refused : dir.path() + '/' + refused;
        const QByteArray good = dir.path() + "/good.txt";

        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        ReportLog log;
        const FileOperationResult result =
            run(request(FileOperationKind(kind), {bad, good}, dst), questions, log);

        // The good item went ahead.
        QCOMPARE(result.done, QList<QByteArray>{good});
        QCOMPARE(ReadFile(dst + "/good.txt"), QByteArray("good"));
        // The bad one was refused with its reason, and never counted: no report ever held more
        // than the good item.
        QCOMPARE(questions.errors.size(), 1);
        QCOMPARE(questions.errors.first().action, message);
        QVERIFY(!questions.errors.first().canRetry);
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed.first().path, bad);
        QCOMPARE(log.largestItemsTotal(), 2); // the good item, and the refused one as one
        QCOMPARE(result.itemsDone, 1);
        QCOMPARE(result.itemsPassedOver, 1);
        QCOMPARE(result.itemsNotDone(), 0);
        QVERIFY(!log.reports.first().counting || log.reports.first().itemsTotal == 0);
        // The refused folder is as it was.
        QCOMPARE(TreeListing(dir.path() + "/outer").size(), 200 + 3);
    }
};

DYRAFOLD_TEST_MAIN(FileOpsProgressTest)
#include "tst_fileops_progress.moc"
