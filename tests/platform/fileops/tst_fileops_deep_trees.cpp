// Guards the engine's own walks over trees deeper than a thread's stack and than PATH_MAX:
// the count before a job and delete for good. Each runs with the soft limit of open files a
// desktop session gives (1024) and may hold a few dozen descriptors, not one per level.
// Climbing back above a folder another program moved away must never take the folder it
// landed in for the one the walk left.

#include "DeepTrees.h"
#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/fileops/TreeScan.h"
#include "platform/shell/IconTheme.h"

#include <QTest>
#include <algorithm>
#include <sys/stat.h>

namespace {

// A walk holds the folders it climbs back to and a few more; one per level is a fault.
constexpr int DescriptorAllowance = 80;

} // namespace

class FileOpsDeepTreesTest : public QObject {
    Q_OBJECT
private slots:
    void scanCountsDeepTrees_data() { AddDeepChainRows(); }
    void scanCountsDeepTrees() {
        const DeepChainCase deep;
        QVERIFY(deep.made());
        const int levels = deep.levels();
        const int before = OpenDescriptorCount();
        int most = before;

        TreeScan scan;
        std::atomic<bool> cancel{false};
        QVERIFY(scan.add(deep.top(), cancel,
                         [&](const ScanTotals&) { most = std::max(most, OpenDescriptorCount()); }));

        QCOMPARE(scan.total().items, qint64(1 + levels + 1));
        QCOMPARE(scan.total().bytes, qint64(6));
        // Every folder keeps its own totals under its whole path.
        const QByteArray deepest = deep.deepest();
        QCOMPARE(scan.at(deepest).items, qint64(2));
        QCOMPARE(scan.at(deepest).bytes, qint64(6));
        QCOMPARE(scan.at(ParentPath(deepest)).items, qint64(3));
        QVERIFY2(most - before <= DescriptorAllowance, QByteArray::number(most - before));
    }

    void deleteRemovesDeepTrees_data() { AddDeepChainRows(); }
    void deleteRemovesDeepTrees() {
        const DeepChainCase deep;
        QVERIFY(deep.made());
        const int levels = deep.levels();
        const QByteArray beside = deep.dir() / "beside.txt";
        QVERIFY(WriteFile(beside, "beside"));
        const int before = OpenDescriptorCount();
        int most = before;
        FileOperationProgress last;

        ScriptedQuestions questions;
        FileOperationRequest request;
        request.kind = FileOperationKind::Delete;
        request.sources = {deep.top()};
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& progress) {
                last = progress;
                // Every 64th report is enough to see descriptors pile up.
                if (progress.itemsDone % 64 == 0)
                    most = std::max(most, OpenDescriptorCount());
            });

        QVERIFY(questions.errors.isEmpty());
        QVERIFY(result.succeeded());
        QVERIFY(!Exists(deep.top()));
        QCOMPARE(ReadFile(beside), QByteArray("beside"));
        QCOMPARE(last.itemsTotal, qint64(1 + levels + 1));
        QCOMPARE(last.itemsDone, last.itemsTotal);
        QVERIFY2(most - before <= DescriptorAllowance, QByteArray::number(most - before));
    }

    // Far below p, another program moves p/a next to decoys named as p's other entries, and
    // in one row renames p to q as well:
    //   top/p/{a/<100 levels>, s00..s19}   elsewhere/{s00..s19}
    // Climbing up from a, its ".." is now elsewhere. The delete must go on in p itself, or
    // where p is gone, say so and leave it; elsewhere is never touched.
    void deleteClimbsOnlyToTheFolderItLeft_data() {
        QTest::addColumn<bool>("holderRenamed");
        QTest::newRow("moved-out-of-its-folder") << false;
        QTest::newRow("moved-out-and-its-folder-renamed") << true;
    }
    void deleteClimbsOnlyToTheFolderItLeft() {
        QFETCH(bool, holderRenamed);
        ScratchDir dir;
        const QByteArray top = dir / "top", p = top + "/p", elsewhere = dir / "elsewhere";
        QVERIFY(::mkdir(top, 0755) == 0 && ::mkdir(p, 0755) == 0 && ::mkdir(elsewhere, 0755) == 0);
        QList<QByteArray> siblings;
        for (int i = 0; i < 20; ++i)
            siblings.append("s" + QByteArray::number(i).rightJustified(2, '0'));
        for (const QByteArray& sibling : siblings.first(10))
            QVERIFY(WriteFile(p + '/' + sibling, "in the tree"));
        QVERIFY(::mkdir(p + "/a", 0755) == 0 && MakeDeepTree(p + "/a", 100, "d", "x"));
        for (const QByteArray& sibling : siblings.sliced(10))
            QVERIFY(WriteFile(p + '/' + sibling, "in the tree"));
        for (const QByteArray& sibling : siblings)
            QVERIFY(WriteFile(elsewhere + '/' + sibling, "decoy"));

        QByteArray deep = p + "/a";
        for (int level = 0; level < 100; ++level)
            deep += "/d";
        bool moved = false;
        QList<QByteArray> pending;
        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        FileOperationRequest request;
        request.kind = FileOperationKind::Delete;
        request.sources = {top};
        const FileOperationResult result = RunOperation(
            request, questions, [&](FileOperationEngine&, const FileOperationProgress& progress) {
                if (moved || !progress.currentItem.startsWith(deep))
                    return;
                moved = true;
                for (const QByteArray& sibling : siblings)
                    if (Exists(p + '/' + sibling))
                        pending.append(sibling);
                QCOMPARE(::rename(p + "/a", elsewhere + "/a"), 0);
                if (holderRenamed)
                    QCOMPARE(::rename(p, top + "/q"), 0);
            });

        QVERIFY(moved);
        for (const QByteArray& sibling : siblings)
            QCOMPARE(ReadFile(elsewhere + '/' + sibling), QByteArray("decoy"));
        QVERIFY(Exists(elsewhere + "/a"));
        if (holderRenamed) {
            // p cannot be reached as it was: it is reported and what it still held stays.
            QCOMPARE(questions.errors.size(), 1);
            QCOMPARE(questions.errors.first().path, p);
            QCOMPARE(result.failed.size(), 1);
            QCOMPARE(FolderNames(top + "/q"), pending);
        } else {
            // What stayed in the tree went, p's entries met after the move included.
            QVERIFY(questions.errors.isEmpty());
            QVERIFY(result.succeeded());
            QVERIFY(!Exists(top));
        }
        if (pending.isEmpty())
            QSKIP("this file system listed every entry of p before a: nothing was left to mistake");
    }
};

DYRAFOLD_TEST_MAIN(FileOpsDeepTreesTest)
#include "tst_fileops_deep_trees.moc"
