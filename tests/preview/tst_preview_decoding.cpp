// What the preview decodes, and that no decode holds anything up. Faults guarded: arrowing
// through a folder of large pictures decoded every picture passed over; a picture whose read
// never returns (a mount that stopped answering) took a thread of the shared pool for good,
// so that enough of them left no thread to preview any other picture, and the end of the
// program waited for them for ever.

#include "FaultFixtures.h"
#include "HangingMount.h"
#include "PaneDriving.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/TPMultiMedia.h"
#include "preview/PreviewPanel.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kCloseWhileStuck[] = "--close-while-stuck";

QByteArray jpegBytes(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "jpeg", 90);
    return bytes;
}

// The files of a folder that anyone opened or closed after reading, from inotify.
class FolderOpens {
public:
    explicit FolderOpens(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FolderOpens() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderOpens(const FolderOpens&) = delete;
    FolderOpens& operator=(const FolderOpens&) = delete;

    bool watching() const { return fd_ >= 0; }
    const QSet<QString>& opened() {
        read();
        return opened_;
    }
    const QSet<QString>& closed() {
        read();
        return closed_;
    }

private:
    void read() {
        alignas(inotify_event) char buffer[16384];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    const QString name = QFile::decodeName(event->name);
                    (event->mask & IN_OPEN ? opened_ : closed_).insert(name);
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    QSet<QString> opened_;
    QSet<QString> closed_;
};

// Unmounts a hung mount by force, so that what waits on it fails, unless disarmed within a
// generous 20 s: a call on the user-interface thread that waits on the mount returns then,
// and rescued() tells.
class Rescue {
public:
    explicit Rescue(const QByteArray& mount)
        : thread_([this, mount] {
            std::unique_lock lock(mutex_);
            if (!disarmed_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
                rescued_ = true;
                ::umount2(mount.constData(), MNT_FORCE | MNT_DETACH);
            }
        }) {}
    ~Rescue() { disarm(); }
    Rescue(const Rescue&) = delete;
    Rescue& operator=(const Rescue&) = delete;

    void disarm() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        disarmed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool rescued() const { return rescued_; }

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

// Makes the named item the list's current and only selected item, as a click does, without
// the click's handler.
bool choose(TPTShellList* list, const QString& name) {
    const int index = IndexOf(list, QFile::encodeName(name));
    if (index < 0)
        return false;
    list->selectionModel()->setCurrentIndex(list->model()->index(index, 0),
                                            QItemSelectionModel::ClearAndSelect);
    return true;
}

// The main window with pane 1 on a folder and the preview switched on.
struct Preview {
    TFormMain form;
    PreviewPanel* panel = nullptr;

    bool open(const QString& folder) {
        QFile::remove(UserStorePath());
        form.FormCreate({"dyrafold"});
        form.show();
        panel = form.preview();
        if (!ShowFolder(form.pane1(), ShellLocation::fileSystem(QFile::encodeName(folder))))
            return false;
        form.findChild<QCheckBox*>(QStringLiteral("CheckViewer"))->setChecked(true);
        return true;
    }
    TPTShellList* list() const { return form.pane1()->list; }
    TPMultiMedia* view() const { return panel->preview(); }
    // A click on the named item.
    bool click(const QString& name) {
        if (!choose(list(), name))
            return false;
        form.PTShellList1Click();
        return true;
    }
};

// The child of closingLeavesAStuckDecodeBehind: chooses stuck.jpg in folder, says "chosen",
// waits for a line on its input, closes the window and ends as the program does.
int closeWhileStuck(const QString& folder) {
    {
        auto preview = std::make_unique<Preview>();
        if (!preview->open(folder) || !preview->click(QStringLiteral("stuck.jpg")))
            return 3;
        std::puts("chosen");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 4;
        preview->form.close();
    }
    return 0;
}

} // namespace

class PreviewDecodingTest : public QObject {
    Q_OBJECT
private slots:
    // A held arrow key through 40 large JPEGs: far fewer of them are opened than passed
    // over, and the preview ends on the last one, with its name.
    void arrowingDecodesWhereTheKeysStop() {
        constexpr int kPictures = 40;
        QTemporaryDir dir;
        const QByteArray jpeg = jpegBytes(QSize(1600, 1200));
        auto name = [](int i) {
            return QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        };
        for (int i = 0; i < kPictures; ++i)
            QVERIFY(WriteRaw(QFile::encodeName(dir.filePath(name(i))), jpeg));
        Preview f;
        QVERIFY(f.open(dir.path()));
        f.list()->setViewStyle(3); // the details: one item a line, a key press moves by one
        QVERIFY(f.click(name(0)));
        QTRY_COMPARE_WITH_TIMEOUT(f.panel->NameLine(), name(0), 10000);

        FolderOpens opens(dir.path());
        QVERIFY(opens.watching());
        // Key presses at an auto-repeat pace, each released as the list's key-up handler
        // sees it.
        QAbstractItemView* keys = f.list()->currentView();
        QTimer repeat;
        int pressed = 0;
        connect(&repeat, &QTimer::timeout, this, [&] {
            QTest::keyClick(keys, Qt::Key_Down);
            if (++pressed == kPictures - 1)
                repeat.stop();
        });
        repeat.start(30);
        QTRY_VERIFY_WITH_TIMEOUT(!repeat.isActive(), 30000);
        QCOMPARE(f.list()->selectionModel()->currentIndex().row(), kPictures - 1);

        const QString last = dir.filePath(name(kPictures - 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.view()->Picture().sourcePath(), last, 10000);
        QTRY_VERIFY(!f.view()->isLoading());
        QCOMPARE(f.panel->NameLine(), name(kPictures - 1));
        QCOMPARE(f.panel->PreviewFile(), last);
        const QSet<QString> opened = opens.opened();
        QVERIFY2(opened.size() <= kPictures / 4,
                 qPrintable(
                     QStringLiteral("%1 of %2 pictures opened").arg(opened.size()).arg(kPictures)));
        QVERIFY(opened.contains(name(kPictures - 1)));
    }

    // Pictures whose every open waits for ever, chosen one after the other, each waiting in
    // its open before the next is chosen (more of them than the machine has cores): the next
    // picture is previewed all the same, and the window goes without waiting for them.
    void aStuckDecodeHoldsBackNoOtherPicture() {
        QTemporaryDir dir;
        const QByteArray jpeg = jpegBytes(QSize(64, 48));
        const int stuckCount = std::max(2, QThread::idealThreadCount());
        std::vector<std::unique_ptr<StalledFile>> stuck;
        auto stuckName = [](int i) {
            return QStringLiteral("stuck%1.jpg").arg(i);
        };
        for (int i = 0; i < stuckCount; ++i) {
            stuck.push_back(
                std::make_unique<StalledFile>(QFile::encodeName(dir.filePath(stuckName(i))), jpeg));
            QVERIFY(stuck.back()->held());
        }
        QVERIFY(WriteRaw(QFile::encodeName(dir.filePath("good.jpg")), jpeg));
        FolderOpens opens(dir.path());
        {
            Preview f;
            QVERIFY(f.open(dir.path()));
            for (int i = 0; i < stuckCount; ++i) {
                QVERIFY(f.click(stuckName(i))); // returns: no call on this thread waits
                QTRY_VERIFY_WITH_TIMEOUT(stuck[i]->waitedOn(), 10000);
            }
            QVERIFY(f.click(QStringLiteral("good.jpg")));
            QTRY_COMPARE_WITH_TIMEOUT(f.view()->Picture().sourcePath(), dir.filePath("good.jpg"),
                                      10000);
            QCOMPARE(f.panel->NameLine(), QStringLiteral("good.jpg"));
            for (int i = 0; i < stuckCount; ++i)
                QVERIFY(stuck[i]->waitedOn());
        } // the window and the preview go while every stuck open still waits

        // Once the files answer, the abandoned decodes end by themselves.
        for (const auto& file : stuck)
            file->release();
        for (int i = 0; i < stuckCount; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(opens.closed().contains(stuckName(i)), 10000);
    }

    // A picture on a mount whose every call waits: choosing it returns at once (its test and
    // decoding wait on a worker), a picture elsewhere is previewed next, and the window goes
    // while the worker still waits.
    void aHungMountHoldsUpNeitherTheWindowNorTheNextPicture() {
        if (!EnterPrivateMountNamespace().isEmpty())
            QSKIP(qPrintable(EnterPrivateMountNamespace()));
        ScratchDir dir;
        QTemporaryDir local;
        QVERIFY(WriteRaw(QFile::encodeName(local.filePath("here.jpg")), jpegBytes(QSize(64, 48))));
        HangingMount mount(dir / "mnt");
        QVERIFY2(mount.mounted(), qPrintable(mount.problem()));
        {
            Preview f;
            QVERIFY(f.open(QFile::decodeName(mount.path())));
            QVERIFY(ShowFolder(f.form.pane2(),
                               ShellLocation::fileSystem(QFile::encodeName(local.path()))));
            QVERIFY(choose(f.list(), QStringLiteral("picture.jpg")));
            mount.block("all");
            {
                Rescue rescue(mount.path());
                f.panel->ShowPreviewOfSelection(*f.form.pane1()->tree, *f.list());
                rescue.disarm();
                QVERIFY2(!rescue.rescued(), "the user-interface thread waited on the mount");
            }
            QTRY_VERIFY(mount.blockedCalls().contains("getattr /picture.jpg"));

            TFolderPane& other = *f.form.pane2();
            QVERIFY(choose(other.list, QStringLiteral("here.jpg")));
            f.panel->ShowPreviewOfSelection(*other.tree, *other.list);
            QTRY_COMPARE_WITH_TIMEOUT(f.view()->Picture().sourcePath(), local.filePath("here.jpg"),
                                      10000);
            QCOMPARE(f.panel->NameLine(), QStringLiteral("here.jpg"));
        }
    } // the mount goes: the call that waited fails, and its worker ends

    // The program's end leaves a decode stuck in the kernel behind: a child process chooses
    // a picture whose open never returns, closes its window and ends well within the
    // lease's 45 s.
    void closingLeavesAStuckDecodeBehind() {
        QTemporaryDir dir;
        StalledFile stuck(QFile::encodeName(dir.filePath("stuck.jpg")), jpegBytes(QSize(64, 48)));
        QVERIFY(stuck.held());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {kCloseWhileStuck, dir.path()});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("chosen") ||
                                     child.state() != QProcess::Running,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(stuck.waitedOn(), 10000);
        child.write("close\n");
        child.closeWriteChannel();
        const bool ended = child.waitForFinished(15000);
        if (!ended)
            child.kill();
        stuck.release();
        child.waitForFinished();
        QVERIFY2(ended, "the program waited for its stuck decode");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    EnterPrivateMountNamespace();
    TestEnvironment environment;
    TApplication application(argc, argv, "Dyrafold");
    InstallFallbackIconTheme();
    if (argc == 3 && std::strcmp(argv[1], kCloseWhileStuck) == 0)
        return closeWhileStuck(QString::fromLocal8Bit(argv[2]));
    PreviewDecodingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview_decoding.moc"
