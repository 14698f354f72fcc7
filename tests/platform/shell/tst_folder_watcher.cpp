// Guards the folder watching that keeps lists and trees up to date: a change made by any
// program must end in one report of the folder, even when the kernel drops events.

#include "FaultFixtures.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FolderWatcher.h"
#include "platform/shell/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

QByteArray raw(const QString& path) {
    return QFile::encodeName(path);
}

void touch(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Every folder reported by the spy's signals, in order.
QList<QByteArray> reported(const QSignalSpy& spy) {
    QList<QByteArray> all;
    for (const QList<QVariant>& call : spy)
        for (const FolderChange& change : call.at(0).value<QList<FolderChange>>())
            all += change.folder;
    return all;
}

QStringList sorted(const QList<QByteArray>& names) {
    QStringList out;
    for (const QByteArray& name : names)
        out << QString::fromUtf8(name);
    out.sort();
    return out;
}

} // namespace

class FolderWatcherTest : public QObject {
    Q_OBJECT
private slots:
    // Each kind of change the lists follow is reported, for the folder it happened in only,
    // naming the entries it touched; a write or a new date only where contents are watched.
    void reportsTheEntriesChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("touched"); // by a watcher of contents
        QTest::newRow("create") << "create" << QStringList{"new.txt"} << QStringList{};
        QTest::newRow("delete") << "delete" << QStringList{"old.txt"} << QStringList{};
        QTest::newRow("rename") << "rename" << QStringList{"old.txt", "renamed.txt"}
                                << QStringList{};
        QTest::newRow("make folder") << "mkdir" << QStringList{"sub"} << QStringList{};
        QTest::newRow("move out") << "move out" << QStringList{"old.txt"} << QStringList{};
        QTest::newRow("write") << "write" << QStringList{} << QStringList{"old.txt"};
        QTest::newRow("new date") << "touch" << QStringList{} << QStringList{"old.txt"};
    }
    void reportsTheEntriesChanged() {
        QFETCH(QString, change);
        QFETCH(QStringList, names);
        QFETCH(QStringList, touched);
        for (const auto watch : {FolderWatcher::Watch::Entries, FolderWatcher::Watch::Contents}) {
            ScratchDir dir;
            const QByteArray watched = raw(dir.filePath("watched"));
            const QByteArray quiet = raw(dir.filePath("quiet"));
            QVERIFY(QDir(QFile::decodeName(dir.path())).mkdir("watched") &&
                    QDir(QFile::decodeName(dir.path())).mkdir("quiet"));
            touch(watched + "/old.txt");

            FolderWatcher watcher(watch);
            QSignalSpy contents(&watcher, &FolderWatcher::contentsWatched);
            watcher.setPause(20);
            watcher.setFolders({watched, quiet});
            QVERIFY(watcher.isWatching(watched));
            watcher.watchContents(watched);
            if (watch == FolderWatcher::Watch::Contents)
                QVERIFY(contents.wait());
            QSignalSpy spy(&watcher, &FolderWatcher::changed);

            if (change == "create")
                touch(watched + "/new.txt");
            else if (change == "delete")
                QCOMPARE(::unlink(watched + "/old.txt"), 0);
            else if (change == "rename")
                QCOMPARE(::rename(watched + "/old.txt", watched + "/renamed.txt"), 0);
            else if (change == "mkdir")
                QCOMPARE(::mkdir(watched + "/sub", 0755), 0);
            else if (change == "move out")
                QCOMPARE(::rename(watched + "/old.txt", QByteArray(dir.path() + "/out")), 0);
            else if (change == "write")
                QVERIFY(WriteRaw(watched + "/old.txt", "text"));
            else
                QCOMPARE(::utimes(watched + "/old.txt", nullptr), 0);

            const bool seen = watch == FolderWatcher::Watch::Contents || !names.isEmpty();
            QCOMPARE(spy.wait(seen ? 5000 : 300), seen);
            if (!seen)
                continue;
            QCOMPARE(reported(spy), QList<QByteArray>{watched});
            const FolderChange got = spy.first().first().value<QList<FolderChange>>().first();
            QVERIFY(!got.everything);
            QCOMPARE(sorted(got.names), names);
            QCOMPARE(sorted(got.touched), touched);
        }
    }

    // A burst of changes comes as one report, not one per entry.
    void coalescesABurst() {
        ScratchDir dir;
        const QByteArray path = dir.path();
        FolderWatcher watcher;
        watcher.setPause(200);
        watcher.addFolder(path);
        watcher.addFolder(path + "/"); // the same folder twice
        QCOMPARE(watcher.folders(), QList<QByteArray>{path});
        QSignalSpy spy(&watcher, &FolderWatcher::changed);
        for (int i = 0; i < 50; ++i)
            touch(path + "/f" + QByteArray::number(i));
        QVERIFY(spy.wait());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(reported(spy), QList<QByteArray>{path});
    }

    // Names pile up only so far: past the limit the folder is to be read again instead.
    void tooManyNamesMakeEverything() {
        ScratchDir dir;
        FolderWatcher watcher;
        watcher.setMostNames(10);
        watcher.addFolder(dir.path());
        QSignalSpy spy(&watcher, &FolderWatcher::changed);
        for (int i = 0; i < 11; ++i)
            touch(dir.path() + "/f" + QByteArray::number(i));
        QVERIFY(spy.wait());
        const FolderChange got = spy.first().first().value<QList<FolderChange>>().first();
        QVERIFY(got.everything && got.names.isEmpty());
    }

    // Names need not be UTF-8; the watcher works on raw bytes.
    void watchesFolderWithRawName() {
        ScratchDir dir;
        const QByteArray path = dir.path() + "/caf\xe9";
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
        FolderWatcher watcher;
        watcher.setPause(10);
        watcher.addFolder(path);
        QSignalSpy spy(&watcher, &FolderWatcher::changed);
        touch(path + "/x");
        QVERIFY(spy.wait());
        QCOMPARE(reported(spy), QList<QByteArray>{path});
    }

    // The kernel's queue holds 16,384 events; past that it reports an overflow and drops
    // the rest. The folder must be reported all the same.
    void overflowReportsEveryFolder() {
        ScratchDir dir;
        const QByteArray busy = raw(dir.filePath("busy"));
        const QByteArray other = raw(dir.filePath("other"));
        QVERIFY(QDir(QFile::decodeName(dir.path())).mkdir("busy") &&
                QDir(QFile::decodeName(dir.path())).mkdir("other"));
        FolderWatcher watcher;
        watcher.setPause(1000);
        watcher.setFolders({busy, other});
        QSignalSpy spy(&watcher, &FolderWatcher::changed);
        for (int i = 0; i < 20000; ++i)
            touch(busy + "/f" + QByteArray::number(i));
        QVERIFY(spy.wait(20000));
        const QList<QByteArray> paths = reported(spy);
        QVERIFY(paths.contains(busy));
        QVERIFY(paths.contains(other));
        for (const QList<QVariant>& call : spy)
            for (const FolderChange& change : call.at(0).value<QList<FolderChange>>())
                QVERIFY(change.everything && change.names.isEmpty());
    }

    // A watched folder that is deleted is reported (its list must notice), and a folder
    // taken out of the set is no longer reported.
    void deletedFolderReportedRemovedFolderNot() {
        ScratchDir dir;
        const QByteArray gone = raw(dir.filePath("gone"));
        const QByteArray dropped = raw(dir.filePath("dropped"));
        QVERIFY(QDir(QFile::decodeName(dir.path())).mkdir("gone") &&
                QDir(QFile::decodeName(dir.path())).mkdir("dropped"));
        FolderWatcher watcher;
        watcher.setPause(10);
        watcher.setFolders({gone, dropped});
        watcher.removeFolder(dropped);
        QCOMPARE(watcher.folders(), QList<QByteArray>{gone});
        QSignalSpy spy(&watcher, &FolderWatcher::changed);
        touch(dropped + "/ignored");
        QCOMPARE(::rmdir(gone.constData()), 0);
        QVERIFY(spy.wait());
        QCOMPARE(reported(spy), QList<QByteArray>{gone});
        QTRY_VERIFY(!watcher.isWatching(gone));

        // Made again and asked for again, it is watched again.
        QCOMPARE(::mkdir(gone.constData(), 0755), 0);
        watcher.addFolder(gone);
        QVERIFY(watcher.isWatching(gone));
    }
};

DYRAFOLD_TEST_MAIN(FolderWatcherTest)
#include "tst_folder_watcher.moc"
