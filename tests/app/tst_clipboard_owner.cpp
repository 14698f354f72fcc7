// Another program's clipboard on a real X server (Xvfb of the test's own). An owner that
// never answers (a clipboard_owner stopped by SIGSTOP) must not freeze the window, neither
// when it takes the clipboard nor when a move of its cut files ends, and Paste must say it
// did not answer; what answering owners offer pastes as they mean it, also by INCR. Qt's
// own reading waits 5 s for each answer: a freeze shows as a gap of seconds in a 5 ms timer.

#include "ModalBoxes.h"
#include "PaneDriving.h"
#include "RawFiles.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "XvfbDisplay.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/verbs/ShellClipboard.h"
#include "platform/store/StoreFile.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>

using Formats = QList<std::pair<QByteArray, QByteArray>>;
Q_DECLARE_METATYPE(Formats)

namespace {

// Far under the 10 s Qt's reading costs, far over the 200 ms a read may wait.
constexpr qint64 kNoFreezeMs = 2000;

bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The longest the user-interface thread went without serving a 5 ms timer, from now on.
class StallProbe {
public:
    StallProbe() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }
    // After a few more ticks, so that a stall just ended counts; -1 when they never come.
    qint64 longest() {
        const int now = ticks_;
        if (!QTest::qWaitFor([&] { return ticks_ >= now + 3; }, 30000))
            return -1;
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

#define VERIFY_NO_FREEZE(probe)                                                                    \
    do {                                                                                           \
        const qint64 stall = (probe).longest();                                                    \
        QVERIFY2(stall >= 0 && stall < kNoFreezeMs, QByteArray::number(stall) + " ms");            \
    } while (false)

// The clipboard_owner program holding the clipboard with formats.
class ClipboardOwner {
public:
    enum class Then { Answer, GoDeaf };

    ~ClipboardOwner() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    // True once it holds the clipboard and the application has been told; with GoDeaf, it
    // stops answering before the application can ask it anything.
    bool take(const Formats& formats, Then then = Then::Answer, bool incremental = false) {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        QStringList arguments;
        if (incremental)
            arguments << QStringLiteral("--incr");
        for (const auto& [format, data] : formats)
            arguments << QString::fromLatin1(format) << QString::fromLatin1(data);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(CLIPBOARD_OWNER), arguments);
        while (process_.waitForReadyRead(10000) && !process_.canReadLine()) {
        }
        if (process_.readLine() != "owned\n")
            return false;
        if (then == Then::GoDeaf)
            goDeaf();
        // Qt's own reading would hold this up by 10 s.
        return changed.wait(30000);
    }
    // Keeps the clipboard and answers nothing, until woken.
    void goDeaf() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
    void wake() { ::kill(static_cast<pid_t>(process_.processId()), SIGCONT); }

private:
    QProcess process_;
};

// The main window, its upper pane on a folder holding a.txt, its lower one on an empty one.
struct Scene {
    ScratchDir source, target;
    TFormMain form;
    TFolderPane* from = nullptr;
    TFolderPane* to = nullptr;

    Scene() {
        form.FormCreate({"dyrafold"});
        form.show();
        from = form.pane1();
        to = form.pane2();
    }
    bool ready() {
        return WriteFile(source / "a.txt", "A") && QTest::qWaitForWindowExposed(&form) &&
               ShowFolder(from, ShellLocation::fileSystem(source.path())) &&
               ShowFolder(to, ShellLocation::fileSystem(target.path()));
    }
    // How another file manager offers source's name, copied or cut.
    Formats offer(const QByteArray& name, bool cut) const {
        const QByteArray url = fileUrl(name);
        return {{"x-special/gnome-copied-files", (cut ? "cut\n" : "copy\n") + url},
                {"text/uri-list", url + "\r\n"}};
    }
    QByteArray fileUrl(const QByteArray& name) const {
        return "file://" + QByteArray(source / name).toPercentEncoding("/");
    }
    bool isCut(const QByteArray& name) const {
        return from->list->model()
            ->index(IndexOf(from->list, name), 0)
            .data(FileListModel::CutRole)
            .toBool();
    }
    void cut(const QByteArray& name) {
        SelectOnly(from->list, IndexOf(from->list, name));
        from->list->InvokeSelectionVerb(QStringLiteral("cut"));
    }
    void pasteKey() {
        to->list->currentView()->setFocus();
        QTest::keyClick(to->list->currentView(), Qt::Key_V, Qt::ControlModifier);
    }
    bool moved(const QByteArray& name) const {
        return exists(target / name) && !exists(source / name);
    }
};

} // namespace

class ClipboardOwnerTest : public QObject {
    Q_OBJECT
public:
    explicit ClipboardOwnerTest(const XvfbDisplay& display)
        : display_(display) {}

private slots:
    void initTestCase() {
        if (!display_.isRunning())
            QSKIP(qPrintable(display_.failure()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    void init() { QFile::remove(UserStorePath()); }

    // Taking the clipboard away from us used to cost two reads of 5 s each, to see whether
    // the new data was a cut. Our cut ends at once, and a cut of our own after it pastes
    // without asking the deaf owner anything.
    void deafOwnerTakingTheClipboardFreezesNothing() {
        Scene scene;
        QVERIFY(scene.ready());
        QVERIFY(WriteFile(scene.source / "b.txt", "B"));
        scene.cut("a.txt");
        QVERIFY(scene.isCut("a.txt"));

        StallProbe probe;
        ClipboardOwner owner;
        QVERIFY(owner.take(scene.offer("b.txt", true), ClipboardOwner::Then::GoDeaf));
        VERIFY_NO_FREEZE(probe);
        QVERIFY(!scene.isCut("a.txt"));
        QVERIFY(!scene.isCut("b.txt")); // theirs is not read

        scene.cut("a.txt");
        QVERIFY(scene.isCut("a.txt"));
        scene.pasteKey();
        QTRY_VERIFY_WITH_TIMEOUT(scene.moved("a.txt"), 10000);
        VERIFY_NO_FREEZE(probe);
    }

    // Ctrl+V waits a moment for a deaf owner, then says so; woken, its files paste.
    void pasteFromADeafOwnerSaysItDidNotAnswer() {
        Scene scene;
        QVERIFY(scene.ready());
        ClipboardOwner owner;
        QVERIFY(owner.take(scene.offer("a.txt", false), ClipboardOwner::Then::GoDeaf));

        StallProbe probe;
        {
            MessageBoxCatcher boxes;
            scene.pasteKey();
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 30000);
            QCOMPARE(boxes.seen().first().text,
                     QStringLiteral("The program holding the clipboard did not answer."));
        }
        VERIFY_NO_FREEZE(probe);
        QVERIFY(!exists(scene.target / "a.txt"));

        owner.wake();
        scene.pasteKey();
        QTRY_VERIFY_WITH_TIMEOUT(exists(scene.target / "a.txt"), 10000);
        QVERIFY(exists(scene.source / "a.txt"));
    }

    // Moving another program's cut files ends by taking them off the clipboard; that must not
    // read the clipboard again, for its owner may have stopped answering meanwhile.
    void movedCutAsksTheOwnerNothingMore() {
        Scene scene;
        QVERIFY(scene.ready());
        ClipboardOwner owner;
        QVERIFY(owner.take(scene.offer("a.txt", true)));

        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        scene.to->list->InvokeFolderVerb(QStringLiteral("paste"));
        owner.goDeaf();
        StallProbe probe;
        QTRY_VERIFY_WITH_TIMEOUT(scene.moved("a.txt"), 10000);
        // The move's end clears the clipboard.
        const bool cleared = QTest::qWaitFor([&] { return !changed.isEmpty(); }, 30000);
        VERIFY_NO_FREEZE(probe);
        QVERIFY(cleared);
    }

    // What other file managers put on the clipboard pastes as they mean it, read from their
    // process, whole or in INCR pieces.
    void pastesWhatAnsweringOwnersOffer_data() {
        QTest::addColumn<Formats>("formats"); // %1: the URL of "a b.txt"
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<bool>("moves");
        QTest::newRow("gnome copy")
            << Formats{{"x-special/gnome-copied-files", "copy\n%1\n"}, {"text/uri-list", "%1\r\n"}}
            << false << false;
        QTest::newRow("gnome cut")
            << Formats{{"x-special/gnome-copied-files", "cut\n%1"}, {"text/uri-list", "%1\r\n"}}
            << false << true;
        QTest::newRow("uri list") << Formats{{"text/uri-list", "%1\r\n"}} << false << false;
        QTest::newRow("uri list, kde cut")
            << Formats{{"text/uri-list", "%1\r\n"}, {"application/x-kde-cutselection", "1"}}
            << false << true;
        QByteArray padding;
        while (padding.size() < 100 * 1024) // one argument holds at most 128 KiB
            padding += "# a comment line as long as a long file name might be\r\n";
        QTest::newRow("100 KiB by INCR")
            << Formats{{"text/uri-list", padding + "%1\r\n"}} << true << false;
    }
    void pastesWhatAnsweringOwnersOffer() {
        QFETCH(Formats, formats);
        QFETCH(bool, incremental);
        QFETCH(bool, moves);
        Scene scene;
        QVERIFY(scene.ready());
        QVERIFY(WriteFile(scene.source / "a b.txt", "AB"));
        for (auto& [format, data] : formats)
            data.replace("%1", scene.fileUrl("a b.txt"));
        ClipboardOwner owner;
        QVERIFY(owner.take(formats, ClipboardOwner::Then::Answer, incremental));
        scene.to->list->InvokeFolderVerb(QStringLiteral("paste"));
        QTRY_VERIFY_WITH_TIMEOUT(exists(scene.target / "a b.txt"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(exists(scene.source / "a b.txt"), !moves, 10000);
        // Moved files are taken off the clipboard; copied ones stay on offer.
        QTRY_COMPARE(ShellClipboard::instance().files().has_value(), !moves);
    }

private:
    const XvfbDisplay& display_;
};

int main(int argc, char** argv) {
    XvfbDisplay display;
    TestEnvironment environment;
    TApplication application(argc, argv, "Dyrafold");
    InstallFallbackIconTheme();
    ClipboardOwnerTest test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard_owner.moc"
