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
#include "platform/shell/VirtualFolders.h"
#include "platform/shell/verbs/TrashedItems.h"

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
        request.trashed = {
            {entries.first().trashedPath, entries.first().infoPath, original, {}, original}};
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

    // A volume's trash whose record leads off the volume: through "..", an absolute path
    // elsewhere, or a folder on the way that is a link out. The Trash lists the first two as
    // not to be restored, and restoring any of them refuses with the reason, making and
    // moving nothing; an honest record goes back, its missing folders made on the volume.
    void restoreStaysOnTheVolume_data() {
        QTest::addColumn<QByteArray>("path");   // "$OUT": a folder beside the volume
        QTest::addColumn<bool>("docsLinkOut");  // the volume's docs/ is a link to $OUT
        QTest::addColumn<QByteArray>("listed"); // the original location shown; empty: none
        QTest::addColumn<QByteArray>("below");  // where it goes back; empty: refused
        QTest::newRow("trash-restore ../../home/x")
            << QByteArray("../../home/x") << false << QByteArray() << QByteArray();
        QTest::newRow("trash-restore a/../../x")
            << QByteArray("a/../../x") << false << QByteArray() << QByteArray();
        QTest::newRow("trash-restore /abs/outside")
            << QByteArray("$OUT/autostart/x.desktop") << false << QByteArray() << QByteArray();
        QTest::newRow("trash-restore symlinked parent")
            << QByteArray("docs/sub/x") << true << QByteArray("docs/sub/x") << QByteArray();
        QTest::newRow("trash-restore relative, folders made")
            << QByteArray("new/deeper/x") << false << QByteArray("new/deeper/x")
            << QByteArray("new/deeper/x");
    }
    void restoreStaysOnTheVolume() {
        QFETCH(QByteArray, path);
        QFETCH(bool, docsLinkOut);
        QFETCH(QByteArray, listed);
        QFETCH(QByteArray, below);
        ScratchDir dir;
        // The volume two folders down, so that "../.." still lands in the scratch folder.
        QVERIFY(::mkdir(dir.path() + "/m", 0755) == 0);
        LoopDisk disk(dir.path() + "/m/disk");
        if (!disk.mounted())
            QSKIP(qPrintable(disk.problem()));
        const QByteArray top = disk.path();
        const QByteArray out = dir.path() + "/out";
        QVERIFY(::mkdir(out, 0755) == 0);
        if (docsLinkOut)
            QVERIFY(::symlink(out, top + "/docs") == 0);
        const QByteArray trash = top + "/.Trash-" + QByteArray::number(::getuid());
        for (const QByteArray& folder : {trash, trash + "/files", trash + "/info"})
            QVERIFY(::mkdir(folder, 0700) == 0);
        const QByteArray trashed = trash + "/files/x";
        const QByteArray infoPath = trash + "/info/x.trashinfo";
        QVERIFY(WriteFile(trashed, "from the stick"));
        path.replace("$OUT", out);
        QVERIFY(WriteFile(infoPath,
                          "[Trash Info]\nPath=" + path + "\nDeletionDate=2024-03-05T14:07:09\n"));
        const QList<QByteArray> outside = TreeListing(dir.path());

        // The list shows where it goes back in full, or why it does not.
        const VirtualItem* shown = nullptr;
        const QList<VirtualItem> items = ListVirtualFolder(ShellLocation::trash());
        for (const VirtualItem& item : items)
            if (item.target.path() == trashed)
                shown = &item;
        QVERIFY(shown);
        QCOMPARE(shown->name, QStringLiteral("x"));
        if (listed.isEmpty())
            QVERIFY2(shown->toolTip.startsWith(QStringLiteral("Cannot be restored")) &&
                         shown->toolTip.contains(QString::fromUtf8(path)),
                     qPrintable(shown->toolTip));
        else
            QCOMPARE(shown->toolTip, QString::fromUtf8("Original location: " + top + '/' + listed));

        TrashedItem item;
        QVERIFY(ReadTrashedItem(trashed, item));
        ScriptedQuestions questions;
        questions.errorFallback = ErrorAnswer::Skip;
        FileOperationRequest request;
        request.kind = FileOperationKind::Restore;
        request.trashed = {item};
        const FileOperationResult result = RunOperation(request, questions);
        if (below.isEmpty()) {
            QCOMPARE(result.failed.size(), 1);
            QCOMPARE(questions.errors.size(), 1);
            QVERIFY(!questions.errors.first().canRetry);
            QCOMPARE(questions.errors.first().action, QStringLiteral("Will not restore"));
            QVERIFY2(questions.errors.first().systemText.contains(
                         QString::fromUtf8(docsLinkOut ? QByteArray("docs") : path)),
                     qPrintable(questions.errors.first().systemText));
            QCOMPARE(ReadFile(trashed), QByteArray("from the stick"));
            QVERIFY(Exists(infoPath));
            QCOMPARE(TreeListing(dir.path()), outside); // nothing made or moved anywhere
        } else {
            QVERIFY(result.succeeded());
            QCOMPARE(ReadFile(top + '/' + below), QByteArray("from the stick"));
            QVERIFY(!Exists(trashed) && !Exists(infoPath));
        }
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
        request.trashed = {
            {entries.first().trashedPath, entries.first().infoPath, theirs, {}, theirs}};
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
