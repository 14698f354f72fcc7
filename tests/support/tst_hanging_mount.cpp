// The fixture of the hung-mount tests: its calls wait while blocked, go on when released, and
// fail at once when it is detached, so that no test is left waiting in the kernel.

#include "HangingMount.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {

// stat() of path on a thread of its own; done and the errno (0: found) once it returns.
struct StatOnThread {
    std::atomic<bool> done{false};
    std::atomic<int> error{-1};
    std::thread thread;
    explicit StatOnThread(const QByteArray& path)
        : thread([this, path] {
            struct stat st;
            error = ::stat(path.constData(), &st) == 0 ? 0 : errno;
            done = true;
        }) {}
    ~StatOnThread() { thread.join(); }
};

} // namespace

class HangingMountTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!EnterPrivateMountNamespace().isEmpty())
            QSKIP(qPrintable(EnterPrivateMountNamespace()));
    }

    void blockedCallsWaitUntilReleased() {
        ScratchDir dir;
        HangingMount mount(dir / "mnt");
        QVERIFY2(mount.mounted(), qPrintable(mount.problem()));
        struct stat st;
        QCOMPARE(::stat((mount / "file.txt").constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));

        mount.block("getattr");
        StatOnThread waiting(mount / "file.txt");
        QTRY_COMPARE(mount.blockedCalls(), QList<QByteArray>{"getattr /file.txt"});
        QVERIFY(!waiting.done);
        mount.release();
        QTRY_VERIFY(waiting.done);
        QCOMPARE(waiting.error.load(), 0);
    }

    void detachEndsWhatWaits() {
        ScratchDir dir;
        HangingMount mount(dir / "mnt");
        QVERIFY2(mount.mounted(), qPrintable(mount.problem()));
        mount.block("all");
        StatOnThread waiting(mount / "folder");
        QTRY_VERIFY(!mount.blockedCalls().isEmpty());
        mount.detach();
        QTRY_VERIFY(waiting.done);
        // What waited is aborted; what comes later finds no one there.
        QVERIFY2(waiting.error == ECONNABORTED || waiting.error == ENOTCONN,
                 std::strerror(waiting.error));
        QVERIFY(!mount.mounted());
        struct stat st;
        QCOMPARE(::stat((mount / "folder").constData(), &st), -1); // the empty folder beneath
    }
};

DYRAFOLD_MOUNTING_TEST_MAIN(HangingMountTest)
#include "tst_hanging_mount.moc"
