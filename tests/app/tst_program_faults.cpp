// Whole copies of the program (program_child runs its real start-up, event loop and close) as
// an unlucky user meets them: several started at the same moment on one store, a store that
// cannot be written, a termination signal while a box or dialog stands open.

#include "FaultFixtures.h"
#include "ProgramCopy.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

const QString kKey = QStringLiteral("Software\\Korvane\\Dyrafold");
const QByteArray kTitle = "Dyrafold Orbelline 99 v1.3";

using Copy = ProgramCopy;

// Keeps the lines of message boxes in the order they were printed; a line such as "dialog
// FormPrgSpeed" is left out.
QList<QByteArray> Boxes(const QList<QByteArray>& lines) {
    QList<QByteArray> boxes;
    for (const QByteArray& line : lines)
        if (line.startsWith("box "))
            boxes << line;
    return boxes;
}

// Builds a store with the header, a blank line and the program's key. The values follow as
// ready-made lines, and may open a further section of their own, as the "read-only stored" case
// does for ListMasks.
QByteArray StoreText(const QByteArray& values) {
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold]\n" + values;
}

} // namespace

// The program runs as separate processes here, so a test judges a run by its exit code, by the
// lines it printed and by what it left on disk.
class ProgramFaultsTest : public QObject {
    Q_OBJECT

    QByteArray store_ = QFile::encodeName(UserStorePath());

private slots:
    // The results of unlink are ignored because either file may be absent. The lock file goes too,
    // so that a round starts with nothing beside the store. The first test also calls this itself,
    // before each round.
    void init() {
        ::unlink(store_.constData());
        ::unlink((store_ + ".lock").constData());
    }

    // Each round begins as a first run, where the copies race to create every key.
    void copiesStartedTogetherNeverClash() {
        constexpr int kRounds = 10;
        constexpr int kCopies = 6;
        const QStringList history = {"*.*",   "*.htm", "*.rtf", "*.txt",
                                     "*.doc", "*.jpg", "*.tif", "*.bmp"};
        for (int round = 0; round < kRounds; ++round) {
            init();
            std::vector<std::unique_ptr<Copy>> copies;
            // The copies are all made before the first finish(), so that their runs overlap.
            // Making and finishing them in one loop would run them one after another and test no
            // race.
            for (int i = 0; i < kCopies; ++i)
                copies.push_back(std::make_unique<Copy>("close"));
            for (const auto& copy : copies) {
                QCOMPARE(copy->finish(), 0);
                QCOMPARE(Boxes(copy->lines()), QList<QByteArray>());
                QVERIFY2(copy->lines().last().endsWith(kTitle), "start-up ran to its end");
            }
            TRegistry masks;
            // Opened without creating: a missing key must fail here, not be made by the test.
            QVERIFY(masks.OpenKey(kKey + QStringLiteral("\\ListMasks"), false));
            for (int i = 0; i < history.size(); ++i)
                QCOMPARE(masks.ReadString(QStringLiteral("H%1").arg(i)), history[i]);
            // The eight masks fill H0 to H7, so an H8 would mean that the copies had added to each
            // other's history.
            QVERIFY(!masks.ValueExists(QStringLiteral("H8")));
            QVERIFY(TRegistry().KeyExists(kKey + QStringLiteral("\\FormMain")));
        }
    }

    // "how" selects the set-up in the test function, and "cause" is the system's error text
    // expected at the end of the box.
    void storeThatCannotBeWrittenIsSaidOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only, first run") << "read-only"
                                              << "Read-only file system";
        QTest::newRow("read-only, stored") << "read-only stored"
                                           << "Read-only file system";
        QTest::newRow("full") << "full"
                              << "No space left on device";
        QTest::newRow("store is a folder") << "folder"
                                           << "Is a directory";
        QTest::newRow("store is a FIFO") << "fifo"
                                         << "Not a regular file";
        QTest::newRow("store links below a file") << "link"
                                                  << "Not a directory";
    }
    void storeThatCannotBeWrittenIsSaidOnce() {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray config = root + "/config";
        const QByteArray folder = config + "/korvane";
        const QByteArray store = folder + "/dyrafold.reg";
        // Declared after dir and therefore destroyed before it, so the mount object is gone when
        // QTemporaryDir removes the folder around it.
        std::unique_ptr<TmpfsMount> mount;
        // These three states need a file system of their own, and mounting one needs root, so they
        // are skipped without it. The folder, FIFO and link rows run as any user.
        if (how == "read-only" || how == "read-only stored" || how == "full") {
            if (!NeedsRoot().isEmpty())
                QSKIP(qPrintable(NeedsRoot()));
            // 64 KiB is enough for a small store and quickly filled for the "full" row.
            mount = std::make_unique<TmpfsMount>(config, 64 * 1024);
            QVERIFY2(mount->mounted(), qPrintable(mount->problem()));
        } else {
            QVERIFY(::mkdir(config.constData(), 0700) == 0);
        }
        // The old store has to be written before the remount below, after which nothing can be
        // added.
        if (how == "read-only stored") {
            // An older history, so that start-up has something to write.
            QVERIFY(::mkdir(folder.constData(), 0700) == 0);
            QVERIFY(WriteRaw(store, StoreText("\"DirStyle1\"=dword:00000003\n\n"
                                              "[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\"
                                              "ListMasks]\n\"H0\"=\"*.old\"\n")));
        }
        // The prefix covers both read-only rows. Of the others, "folder" makes a directory at the
        // store's own path, and "link" points the store at file/dyrafold.reg, where file is a
        // regular file, so following the link fails with "Not a directory".
        if (how.startsWith("read-only"))
            QVERIFY(mount->remountReadOnly());
        else if (how == "full")
            QVERIFY(FillFileSystem(config));
        else if (how == "folder")
            QVERIFY(QDir().mkpath(QFile::decodeName(store)));
        else if (how == "fifo")
            QVERIFY(::mkdir(folder.constData(), 0700) == 0 &&
                    ::mkfifo(store.constData(), 0600) == 0);
        else if (how == "link")
            QVERIFY(::mkdir(folder.constData(), 0700) == 0 && WriteRaw(root + "/file", "x") &&
                    ::symlink((root + "/file/dyrafold.reg").constData(), store.constData()) == 0);
        // Zeroed, so that a store that does not exist keeps mode 0, which is no regular file.
        // lstat looks at the link itself; stat would fail on the "link" row, whose target cannot
        // be reached.
        struct stat before {};
        const bool existed = ::lstat(store.constData(), &before) == 0;
        // Only a regular file is read: opening the FIFO for reading could block for want of a
        // writer. The mode taken before the run decides both times, so the modes are compared
        // before the second reading.
        const auto contents = [&] {
            return S_ISREG(before.st_mode) ? ReadRaw(store) : QByteArray();
        };
        const QByteArray bytes = contents();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child only, which then finds its store at config/korvane/dyrafold.reg while
        // this process keeps its own.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QFile::decodeName(config));
        Copy copy("close", environment);
        QCOMPARE(copy.finish(), 0);

        // One box, before the window, with the designed text and the cause after it; the
        // start-up went on (the title is set after the settings are read), the close said
        // nothing more.
        const QByteArray first =
            "box Failed to create key Software\\Korvane\\Dyrafold\\ListMasks: " + store + ": " +
            cause.toUtf8() + '.';
        QCOMPARE(Boxes(copy.lines()), QList<QByteArray>{first});
        QCOMPARE(copy.lines().indexOf(first), 0);
        // Two lines in all, the box and the title; anything said at the close would make a third.
        QVERIFY(copy.lines().size() == 2 && copy.lines().last().endsWith(kTitle));
        struct stat after {};
        // On a first run the store must still be missing afterwards; in the other rows it must
        // exist with the same type, permissions and, for a regular file, bytes.
        QCOMPARE(::lstat(store.constData(), &after) == 0, existed);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(contents(), bytes);
    }

    // "plan" tells the copy what to do, "open" is the line that shows its box or dialog is up, and
    // "signalNumber" is sent at that point.
    void terminationClosesOpenBoxes_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<int>("signalNumber");
        // This box comes from the text "three" stored where the start reads a number; only the
        // rows with the plan "wait" store it.
        const QByteArray errorBox = "box Invalid data type for 'DirStyle1'.";
        QTest::newRow("start-up error box, SIGTERM") << QByteArray("wait") << errorBox << SIGTERM;
        QTest::newRow("start-up error box, SIGINT") << QByteArray("wait") << errorBox << SIGINT;
        QTest::newRow("start-up error box, SIGHUP") << QByteArray("wait") << errorBox << SIGHUP;
        QTest::newRow("Speed Dir editor")
            << QByteArray("speed-dirs") << QByteArray("dialog FormPrgSpeed") << SIGTERM;
        QTest::newRow("trash question")
            << QByteArray("trash-question") << QByteArray("box Move \"a.txt\" to the Trash?")
            << SIGTERM;
        QTest::newRow("file conflict question")
            << QByteArray("conflict") << QByteArray("dialog ConflictDialog") << SIGTERM;
    }
    void terminationClosesOpenBoxes() {
        QFETCH(QByteArray, plan);
        QFETCH(QByteArray, open);
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // The two files share a name but not their contents, so a replacement would show as "new"
        // in the outer a.txt.
        QVERIFY(WriteRaw(folder + "/a.txt", "old") &&
                ::mkdir((folder + "/other").constData(), 0700) == 0 &&
                WriteRaw(folder + "/other/a.txt", "new"));
        const bool badStyle = plan == "wait";
        // The folder may be there from an earlier test, so EEXIST is accepted; any other error
        // fails the test.
        QVERIFY(::mkdir(QFile::encodeName(QFileInfo(UserStorePath()).absolutePath()), 0700) == 0 ||
                errno == EEXIST);
        // DirStyle2 comes after the bad DirStyle1: a start stopped there never reads it.
        QVERIFY(WriteRaw(store_, StoreText("\"LastPathUsed1\"=\"" + folder + "\"\n" +
                                           (badStyle ? "\"DirStyle1\"=\"three\"\n"
                                                     : "\"DirStyle1\"=dword:00000001\n") +
                                           "\"DirStyle2\"=dword:00000003\n")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Names the second a.txt for the child, whose name clashes with the file in the folder
        // stored as LastPathUsed1.
        environment.insert(QStringLiteral("PROGRAM_CHILD_SOURCE"),
                           QFile::decodeName(folder + "/other/a.txt"));
        Copy copy(plan, environment);
        // The signal must not go out before the box is open, or the run would test an ordinary
        // termination instead.
        QVERIFY2(copy.waitFor(open), open);
        QElapsedTimer ended;
        ended.start();
        QCOMPARE(::kill(pid_t(copy.pid()), signalNumber), 0);
        // Exit code 0 is the same result as for a copy that closes by itself: the signal has to
        // end in a normal close.
        QCOMPARE(copy.finish(), 0);
        // The time is only reported; no limit is set on it.
        qInfo("ended %lld ms after the signal", ended.elapsed());

        // Every box was answered as its Cancel: nothing trashed, nothing replaced.
        QCOMPARE(ReadRaw(folder + "/a.txt"), QByteArray("old"));
        // Besides a.txt still being there, this shows that no extra file was left in the folder.
        QCOMPARE(FolderNames(folder), (QList<QByteArray>{"a.txt", "other"}));
        // Closed as the close box closes: settings and placement saved, but never a value the
        // start did not reach.
        TRegistry store;
        QVERIFY(store.OpenKey(kKey, false));
        QCOMPARE(store.ReadString(QStringLiteral("LastPathUsed1")), QFile::decodeName(folder));
        // The refused text is replaced by 0, the style the pane has, while a good value of 1 is
        // saved as it was. DirStyle2 is 3 either way: read and saved back, or not reached and left
        // alone.
        QCOMPARE(store.ReadInteger(QStringLiteral("DirStyle1")), badStyle ? 0 : 1);
        QCOMPARE(store.ReadInteger(QStringLiteral("DirStyle2")), 3);
        // No slot was stored beforehand, so cancelling the Speed Dir editor must not have created
        // one.
        QVERIFY(!store.ValueExists(QStringLiteral("SpeedDir1Name")));
        QVERIFY(store.KeyExists(QStringLiteral("FormMain")));
    }
};

DYRAFOLD_TEST_MAIN(ProgramFaultsTest)
#include "tst_program_faults.moc"
