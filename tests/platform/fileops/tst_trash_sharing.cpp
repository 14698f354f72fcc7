// The trash shared with other programs and other copies of ours: two processes trashing the
// same name at once both get an entry; Path keeps the exact bytes of odd names; the trash is
// private (info files 0600, folders 0700); a mount's .Trash-$uid that is a link or another
// user's folder is never used; GIO's own trashing and ours read each other's entries.

#include "FileOpsTestSupport.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TrashFolders.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray homeTrash() {
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

QList<TrashEntry> entriesFor(const QByteArray& originalPath) {
    QList<TrashEntry> found;
    for (const TrashEntry& entry : ListTrash())
        if (entry.originalPath == originalPath)
            found << entry;
    return found;
}

FileOperationResult trash(const QList<QByteArray>& paths, ScriptedQuestions& questions) {
    return RunOperation(FileOperationKind::Trash, paths, {}, questions);
}

int modeOf(const QByteArray& path) {
    return int(LStat(path).st_mode & 07777);
}

// What listing trash:// through gio needs and this machine lacks: the session bus runner and
// gvfs (its trash daemon and the GIO module that reaches it); empty when all are there.
QString missingForGioTrashListing() {
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        missing << QStringLiteral("dbus-run-session (dbus-daemon)");
    const auto anyExists = [](std::initializer_list<const char*> paths) {
        return std::any_of(paths.begin(), paths.end(),
                           [](const char* path) { return ::access(path, X_OK) == 0; });
    };
    if (!anyExists({"/usr/libexec/gvfsd-trash", "/usr/lib/gvfs/gvfsd-trash"}))
        missing << QStringLiteral("gvfsd-trash (gvfs-daemons)");
    const QDir modules(QStringLiteral(GIO_MODULE_DIR));
    if (!modules.exists(QStringLiteral("libgvfsdbus.so")))
        missing << QStringLiteral("libgvfsdbus.so (gvfs)");
    return missing.join(QStringLiteral(", "));
}

// A small ext2 file system on a loop device: GIO trashes on it (not on tmpfs).
class LoopDisk {
public:
    explicit LoopDisk(const QByteArray& folder)
        : image_(folder + ".img")
        , path_(folder) {
        if (::geteuid() != 0) {
            problem_ = QStringLiteral("not root: needs root to mount");
            return;
        }
        QProcess make;
        make.start(QStringLiteral("mkfs.ext2"),
                   {QStringLiteral("-q"), QStringLiteral("-F"), QFile::decodeName(image_),
                    QStringLiteral("4096")});
        QProcess mount;
        if (make.waitForFinished() && make.exitCode() == 0 && ::mkdir(path_, 0755) == 0) {
            mount.start(QStringLiteral("mount"),
                        {QStringLiteral("-o"), QStringLiteral("loop"), QFile::decodeName(image_),
                         QFile::decodeName(path_)});
            mounted_ = mount.waitForFinished() && mount.exitCode() == 0;
        }
        if (!mounted_)
            problem_ = QStringLiteral("cannot mount a loop file system: %1 %2")
                           .arg(QString::fromLocal8Bit(make.readAllStandardError()),
                                QString::fromLocal8Bit(mount.readAllStandardError()));
    }
    ~LoopDisk() {
        if (mounted_)
            ::umount2(path_, MNT_DETACH);
        ::unlink(image_);
    }
    bool mounted() const { return mounted_; }
    QString problem() const { return problem_; }
    const QByteArray& path() const { return path_; }

private:
    QByteArray image_;
    QByteArray path_;
    bool mounted_ = false;
    QString problem_;
};

} // namespace

class TrashSharingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(homeTrash().startsWith(QDir::tempPath().toLocal8Bit()));
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
    }
    void cleanupTestCase() { RemoveTree(homeTrash()); }

    void twoProcessesTrashTheSameName() {
        ScratchDir dir;
        const QByteArray go = dir.path() + "/go";
        QList<QByteArray> paths;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 1; i <= 2; ++i) {
            const QByteArray folder = dir.path() + "/from" + QByteArray::number(i);
            QVERIFY(::mkdir(folder, 0755) == 0);
            paths << folder + "/same name.txt";
            QVERIFY(WriteFile(paths.last(), "copy " + QByteArray::number(i)));
            children.push_back(std::make_unique<QProcess>());
            children.back()->setProcessChannelMode(QProcess::ForwardedChannels);
            children.back()->start(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--trash-child"), QFile::decodeName(go),
                                    QFile::decodeName(paths.last())});
            QVERIFY(children.back()->waitForStarted());
        }
        QTest::qWait(200); // both are waiting for the go
        QVERIFY(WriteFile(go, ""));
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
        }
        QSet<QByteArray> trashedNames;
        for (int i = 0; i < 2; ++i) {
            const QList<TrashEntry> entries = entriesFor(paths[i]);
            QCOMPARE(entries.size(), 1);
            QCOMPARE(ReadFile(entries.first().trashedPath), "copy " + QByteArray::number(i + 1));
            trashedNames << entries.first().trashedPath;
            QVERIFY(!Exists(paths[i]));
        }
        QCOMPARE(trashedNames.size(), 2);
    }

    void pathKeepsTheExactBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("trash-name spaces") << QByteArray("two  spaces .txt");
        QTest::newRow("trash-name percent") << QByteArray("100%25 %zz %.txt");
        QTest::newRow("trash-name newline") << QByteArray("line\nbreak");
        QTest::newRow("trash-name invalid UTF-8") << QByteArray("caf\xE9 \xFF\xFE.txt");
    }
    void pathKeepsTheExactBytes() {
        QFETCH(QByteArray, name);
        ScratchDir dir;
        const QByteArray original = dir.path() + '/' + name;
        QVERIFY(WriteFile(original, name));
        ScriptedQuestions questions;
        QVERIFY(trash({original}, questions).succeeded());
        const QList<TrashEntry> entries = entriesFor(original);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(ReadFile(entries.first().trashedPath), name);

        FileOperationRequest request;
        request.kind = FileOperationKind::Restore;
        request.trashed = {{entries.first().trashedPath, entries.first().infoPath, original}};
        QVERIFY(RunOperation(request, questions).succeeded());
        QCOMPARE(ReadFile(original), name);
    }

    void trashIsPrivate() {
        ScratchDir dir;
        const QByteArray path = dir.path() + "/private.txt";
        QVERIFY(WriteFile(path, "p"));
        ScriptedQuestions questions;
        QVERIFY(trash({path}, questions).succeeded());
        const QList<TrashEntry> entries = entriesFor(path);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(modeOf(entries.first().infoPath), 0600);
        for (const QByteArray& folder :
             {homeTrash(), homeTrash() + "/files", homeTrash() + "/info"})
            QCOMPARE(modeOf(folder), 0700);
    }

    // A mount's .Trash-$uid that is a link (to a decoy trash) or another user's folder: never
    // written into; the item stays where it was when it cannot be trashed otherwise.
    void untrustedMountTrashIsNotUsed_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("trash-topdir-symlink") << true;
        QTest::newRow("trash-topdir-other-owner") << false;
    }
    void untrustedMountTrashIsNotUsed() {
        QFETCH(bool, link);
        ScratchDir dir;
        LoopDisk disk(dir.path() + "/disk");
        if (!disk.mounted())
            QSKIP(qPrintable(disk.problem()));
        const QByteArray top = disk.path();
        const QByteArray own = top + "/.Trash-" + QByteArray::number(::getuid());
        const QByteArray decoy = link ? top + "/decoy" : own;
        for (const QByteArray& folder : {decoy, decoy + "/files", decoy + "/info"})
            QVERIFY(::mkdir(folder, 0700) == 0);
        if (link)
            QVERIFY(::symlink("decoy", own) == 0);
        else
            QVERIFY(::chown(own, 4242, 4242) == 0 && ::chown(own + "/files", 4242, 4242) == 0 &&
                    ::chown(own + "/info", 4242, 4242) == 0);
        const QByteArray path = top + "/item.txt";
        QVERIFY(WriteFile(path, "item"));

        ScriptedQuestions questions;
        questions.cannotTrashFallback = {CannotTrashAnswer::Skip, false};
        trash({path}, questions);
        QCOMPARE(TreeListing(decoy + "/files"), QList<QByteArray>());
        QCOMPARE(TreeListing(decoy + "/info"), QList<QByteArray>());
        if (Exists(path)) {
            QCOMPARE(questions.cannotTrash.size(), 1);
        } else {
            // Trashed all the same: then into a trash we trust, listed with its origin.
            const QList<TrashEntry> entries = entriesFor(path);
            QCOMPARE(entries.size(), 1);
            QVERIFY(!entries.first().trashedPath.startsWith(decoy + '/'));
        }
        for (const TrashFolder& folder : FindTrashFolders({top}))
            QVERIFY2(folder.path != own && folder.path != decoy, folder.path.constData());
    }

    // GIO's own command trashes (the reference for the layout); we list and restore it. What
    // we trash, GIO lists (that needs gvfs and a D-Bus session for trash://).
    void gioAndWeReadEachOthersTrash() {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is missing (libglib2.0-bin)");
        ScratchDir dir;
        const QByteArray theirs = dir.path() + "/by gio \xE9%.txt";
        QVERIFY(WriteFile(theirs, "gio's"));
        QProcess gioTrash;
        // QProcess writes arguments as local 8-bit text, which cannot carry a byte that is
        // not UTF-8: the name goes as a percent-encoded URI.
        gioTrash.start(gio,
                       {QStringLiteral("trash"),
                        QString::fromLatin1(theirs.toPercentEncoding("/").prepend("file://"))});
        QVERIFY(gioTrash.waitForFinished(30000));
        QVERIFY2(gioTrash.exitCode() == 0, gioTrash.readAllStandardError().constData());
        QVERIFY(!Exists(theirs));
        const QList<TrashEntry> entries = entriesFor(theirs);
        QCOMPARE(entries.size(), 1);
        ScriptedQuestions questions;
        FileOperationRequest request;
        request.kind = FileOperationKind::Restore;
        request.trashed = {{entries.first().trashedPath, entries.first().infoPath, theirs}};
        QVERIFY(RunOperation(request, questions).succeeded());
        QCOMPARE(ReadFile(theirs), QByteArray("gio's"));

        const QByteArray ours = dir.path() + "/by us.txt";
        QVERIFY(WriteFile(ours, "ours"));
        QVERIFY(trash({ours}, questions).succeeded());
        const QString gvfsMissing = missingForGioTrashListing();
        if (!gvfsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("gio cannot list trash:// here (needs gvfs and a "
                                            "D-Bus session): %1 missing")
                                 .arg(gvfsMissing)));
        // A private session bus for gio alone: it starts gvfsd-trash, which inherits this
        // test's XDG_DATA_HOME and so reads the same trash; the bus and gvfsd end with gio.
        QProcess gioList;
        gioList.start(QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")),
                      {QStringLiteral("--"), gio, QStringLiteral("list"), QStringLiteral("-u"),
                       QStringLiteral("trash://")});
        const bool finished = gioList.waitForFinished(60000);
        if (!finished)
            gioList.kill();
        const QByteArray listed = gioList.readAllStandardOutput();
        QVERIFY2(finished && gioList.exitCode() == 0, gioList.readAllStandardError().constData());
        QVERIFY2(listed.contains("trash:///by%20us.txt\n"), listed.constData());
    }
};

// The child of twoProcessesTrashTheSameName: waits for the go file, then trashes its path.
int trashChild(int argc, char** argv) {
    QApplication application(argc, argv);
    const QByteArray go = argv[2];
    const QByteArray path = argv[3];
    for (int i = 0; i < 3000 && !Exists(go); ++i)
        ::usleep(1000);
    ScriptedQuestions questions;
    return trash({path}, questions).succeeded() ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--trash-child") == 0)
        return trashChild(argc, argv);
    TestEnvironment environment;
    TApplication application(argc, argv, "Dyrafold");
    InstallFallbackIconTheme();
    TrashSharingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_trash_sharing.moc"
