// A copy or a move whose worker is stuck in a file system that does not answer (a mount whose
// reads never return). Faults guarded: Cancel showed "Cancelling…" for ever; destroying the
// operation with its window, as closing the program does, waited for the worker, so that the
// program could not end; and a move let go on removing its sources when the call returned,
// after the user had been told it ended.

#include "FileOpsTestSupport.h"
#include "HangingMount.h"
#include "TestEnvironment.h"
#include "UiWatchdog.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TConflictDialog.h"
#include "platform/fileops/TErrorDialog.h"
#include "platform/fileops/TFileOperationProgress.h"
#include "platform/shell/IconTheme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// A question dialog of a job, open now.
bool questionOpen() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if ((qobject_cast<TErrorDialog*>(widget) || qobject_cast<TConflictDialog*>(widget)) &&
            widget->isVisible())
            return true;
    return false;
}

} // namespace

class FileOpsStuckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Named temporaries, as on FAT or a share: the unfinished copy shows at the target
        // until it is removed (an unnamed one would vanish with its descriptor anyway).
        qputenv("DYRAFOLD_NAMED_TEMPORARIES", "1");
    }
    // The GUI thread must answer throughout: the probe ends the test when it does not.
    void init() {
        if (!EnterPrivateMountNamespace().isEmpty())
            QSKIP(qPrintable(EnterPrivateMountNamespace()));
        watchdog_ = std::make_unique<UiWatchdog>();
    }
    void cleanup() { watchdog_.reset(); }

    // A copy or move of a local file, then of a file on the mount whose read never returns.
    // Cancel ends it from the user's view (finished, a summary saying it was abandoned) while
    // the read still waits; once the mount answers (released) or goes (detached), the worker
    // removes its unfinished copy and nothing else: the local file's copy stays, and a move
    // leaves its source where it was, as the summary said.
    void cancelEndsAJobStuckInARead_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("detach"); // how the mount ends the read
        QTest::newRow("copy-then-released") << int(FileOperationKind::Copy) << false;
        QTest::newRow("copy-then-detached") << int(FileOperationKind::Copy) << true;
        QTest::newRow("move-then-released") << int(FileOperationKind::Move) << false;
        QTest::newRow("move-then-detached") << int(FileOperationKind::Move) << true;
    }
    void cancelEndsAJobStuckInARead() {
        QFETCH(int, kind);
        QFETCH(bool, detach);
        ScratchDir dir;
        // The target on a file system of its own: a move copies the local file and removes
        // its source only at the end, after the file from the mount.
        TmpfsMount disk(dir / "disk", 16 << 20);
        QVERIFY2(disk.mounted(), qPrintable(disk.problem()));
        QVERIFY(WriteFile(dir / "local.txt", "here"));
        QWidget window;
        window.show();
        // Made last, so that it goes first: on a build whose teardown waits for the worker,
        // the read it waits in fails then, and the test ends.
        HangingMount mount(dir / "mnt");
        QVERIFY2(mount.mounted(), qPrintable(mount.problem()));
        mount.block("read");

        FileOperation* operation = StartFileOperation(
            FileOperationKind(kind), {dir / "local.txt", mount / "file.txt"}, disk.path(), &window);
        QSignalSpy finished(operation, &FileOperation::finished);
        operation->setProgressDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(mount.blockedCalls().contains("read /file.txt"), 10000);
        QTRY_VERIFY(operation->progressWindow() && operation->progressWindow()->isVisible());
        QCOMPARE(TemporaryLeftovers(disk.path()).size(), 1); // the copy being written

        TFileOperationProgress* progress = operation->progressWindow();
        QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
        QVERIFY2(finished.wait(10000) || !finished.isEmpty(),
                 "Cancel did not end a job whose read never returns");
        const auto result = finished.first().at(0).value<FileOperationResult>();
        QVERIFY(result.cancelled);
        QVERIFY(result.abandoned);
        QCOMPARE(FileOperationJob::runningWorkers(), 1); // its read still waits
        QVERIFY(progress->showsSummary());
        QVERIFY(progress->isVisible());
        QVERIFY(progress->findChild<QLabel*>(QStringLiteral("Summary"))
                    ->text()
                    .contains(QStringLiteral("not answering")));
        QVERIFY(!questionOpen());

        if (detach)
            mount.detach();
        else
            mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(FileOperationJob::runningWorkers(), 0, 10000);
        QCOMPARE(TemporaryLeftovers(disk.path()), QList<QByteArray>{});
        QCOMPARE(FolderNames(disk.path()), QList<QByteArray>{"local.txt"});
        QVERIFY(Exists(dir / "local.txt")); // a move abandoned removes no source
        QVERIFY(!questionOpen());
        progress->close();
    }

    // Closing while the job is stuck: destroying its parent window takes the operation and its
    // progress window with it at once, without waiting for the worker; the worker ends on its
    // own when its read returns, and takes its unfinished copy away.
    void destroyingAStuckJobWaitsForNothing() {
        ScratchDir dir;
        QVERIFY(::mkdir(dir / "dst", 0755) == 0);
        auto window = std::make_unique<QWidget>();
        window->show();
        HangingMount mount(dir / "mnt");
        QVERIFY2(mount.mounted(), qPrintable(mount.problem()));
        mount.block("read");
        FileOperation* operation = StartFileOperation(FileOperationKind::Copy, {mount / "file.txt"},
                                                      dir / "dst", window.get());
        operation->setProgressDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(mount.blockedCalls().contains("read /file.txt"), 10000);
        QTRY_VERIFY(operation->progressWindow() && operation->progressWindow()->isVisible());
        // Returns at once (the probe ends the test if it waits for the worker).
        window.reset();
        // The unfinished copy stays until the read returns.
        QCOMPARE(TemporaryLeftovers(dir / "dst").size(), 1);
        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(FileOperationJob::runningWorkers(), 0, 10000);
        QCOMPARE(FolderNames(dir / "dst"), QList<QByteArray>{});
    }

private:
    std::unique_ptr<UiWatchdog> watchdog_;
};

DYRAFOLD_MOUNTING_TEST_MAIN(FileOpsStuckTest)
#include "tst_fileops_stuck.moc"
