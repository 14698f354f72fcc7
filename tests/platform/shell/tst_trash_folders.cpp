// Guards the reading of the freedesktop trash: original names percent-decoded to raw bytes
// (not UTF-8 included), deletion dates, which per-mount trash folders are trusted (never a
// symbolic link, never another user's folder, .Trash only with the sticky bit), and the
// items the Trash folder shows.
//
// Fixture: the home trash under the test's XDG_DATA_HOME, and mount top folders made up of
// temporary folders:
//   $XDG_DATA_HOME/Trash/files/caf\xE9.txt   info/caf\xE9.txt.trashinfo  Path=/home/u/caf%E9.txt
//                        files/album/         info/album.trashinfo       Path=/x/My%20Album
//                                             info/gone.trashinfo        (its file is missing)
//                        files/nameless       info/nameless.trashinfo    (no [Trash Info] group)

#include "RawFiles.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TrashFolders.h"
#include "platform/shell/VirtualFolders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder must not exist yet, because mkdir then fails with EEXIST. A failed check returns from
// this helper only: the calling test is marked as failed but runs on to its next statement.
void makeFolder(const QByteArray& path, mode_t mode = 0700) {
    QVERIFY2(::mkdir(path.constData(), mode) == 0, path.constData());
    // With a umask of 022, mkdir turns 01777 into 01755. The chmod restores the exact bits, which
    // the sticky and not sticky cases depend on.
    QVERIFY(::chmod(path.constData(), mode) == 0); // past the umask
}

// Writes path as given, so callers do their own percent-encoding. An empty date still leaves a
// "DeletionDate=" line, which is how the tests get an entry with an invalid date.
QByteArray info(const QByteArray& path, const QByteArray& date) {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
}

// FTW_DEPTH hands over the contents before their folder, so remove() finds each folder already
// empty. FTW_PHYS keeps the walk from following symbolic links out of the tree. The 16 limits how
// many folders nftw holds open at once.
void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int, struct FTW*) { return ::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

const QByteArray kUid = QByteArray::number(qulonglong(::getuid()));

// A mount's trash at top holding one entry: files/name and its info file.
QByteArray makeMountTrash(const QByteArray& top, const QByteArray& name, const QByteArray& text) {
    const QByteArray trash = top + "/.Trash-" + kUid;
    makeFolder(trash);
    makeFolder(trash + "/files");
    makeFolder(trash + "/info");
    // QVERIFY expands to a plain return, which does not compile in a function that returns a
    // QByteArray. The lambda gives it a void function to leave, and the path is returned even when
    // a write fails.
    [&] {
        QVERIFY(WriteFile(trash + "/files/" + name, "x"));
        QVERIFY(WriteFile(trash + "/info/" + name + ".trashinfo", text));
    }();
    return trash;
}

} // namespace

// The home trash is built once in initTestCase and shared by the tests, which only read it: the
// counts in listsTheHomeTrash depend on its exact contents. The per-mount tests build their trash
// in a new QTemporaryDir for each run or data row, so nothing carries over between them.
class TestTrashFolders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parsesInfoFiles_data();
    void parsesInfoFiles();
    void listsTheHomeTrash();
    void trashFolderShowsOriginalNamesAndDates();
    void trustsOnlyRealPerMountTrashFolders_data();
    void trustsOnlyRealPerMountTrashFolders();
    void perMountTrashPathsAreRelativeToTheirTop();
    void perMountTrashPathsStayOnTheirVolume_data();
    void perMountTrashPathsStayOnTheirVolume();

private:
    QByteArray homeTrash_;
};

void TestTrashFolders::initTestCase() {
    homeTrash_ = HomeTrashFolder().path;
    // Checked before anything is created: on a mismatch QCOMPARE leaves the function, so no folder
    // is made outside the test's own data folder.
    QCOMPARE(homeTrash_, qgetenv("XDG_DATA_HOME") + "/Trash");
    makeFolder(homeTrash_);
    makeFolder(homeTrash_ + "/files");
    makeFolder(homeTrash_ + "/info");
    // The content is five bytes long because trashFolderShowsOriginalNamesAndDates expects a size
    // of 5. A hex escape takes in every hex digit after it, and here the dot ends it.
    QVERIFY(WriteFile(homeTrash_ + "/files/caf\xe9.txt", "12345"));
    QVERIFY(WriteFile(homeTrash_ + "/info/caf\xe9.txt.trashinfo",
                      info("/home/u/caf%E9.txt", "2024-03-05T14:07:09")));
    makeFolder(homeTrash_ + "/files/album");
    QVERIFY(WriteFile(homeTrash_ + "/info/album.trashinfo",
                      info("/x/My%20Album", "2023-12-31T23:59:59")));
    QVERIFY(WriteFile(homeTrash_ + "/info/gone.trashinfo", info("/x/gone", "2023-01-01T00:00:00")));
    QVERIFY(WriteFile(homeTrash_ + "/files/nameless", "x"));
    QVERIFY(WriteFile(homeTrash_ + "/info/nameless.trashinfo", "Path=/x/nameless\n"));
}

void TestTrashFolders::cleanupTestCase() {
    removeTree(homeTrash_);
}

// An empty topDir stands for the home trash, where a relative Path is refused. With a topDir the
// same Path is joined to it: "docs/a.txt" under "/media/stick" gives "/media/stick/docs/a.txt".
void TestTrashFolders::parsesInfoFiles_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("topDir");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QDateTime>("date");
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Each escape becomes one byte, with upper or lower case digits: %E9 gives E9, %20 a space,
    // and %c3%a9 the two bytes C3 A9. The result mixes valid and invalid UTF-8, so a detour
    // through QString would damage it.
    QTest::newRow("percent-encoded bytes")
        << info("/home/u/caf%E9%20%c3%a9.txt", "2024-03-05T14:07:09") << QByteArray() << true
        << QByteArray("/home/u/caf\xe9 \xc3\xa9.txt") << date;
    // The Path in [Other] comes first, so a parser that ignores groups would return "/wrong". One
    // that splits at "\n" alone would return "/right" with a carriage return at its end.
    QTest::newRow("CRLF and other groups")
        << QByteArray("[Other]\r\nPath=/wrong\r\n[Trash Info]\r\nPath=/right\r\n"
                      "DeletionDate=2024-03-05T14:07:09\r\n")
        << QByteArray() << true << QByteArray("/right") << date;
    // "%zz" has no hex digits and "%4" ends too early, so both stay as they are. The empty date
    // does not make the parse fail: it only leaves deletionDate invalid.
    QTest::newRow("broken escape kept")
        << info("/a%zz%4", "") << QByteArray() << true << QByteArray("/a%zz%4") << QDateTime();
    QTest::newRow("relative, per-mount")
        << info("docs/a.txt", "2024-03-05T14:07:09") << QByteArray("/media/stick") << true
        << QByteArray("/media/stick/docs/a.txt") << date;
    QTest::newRow("relative in the home trash")
        << info("docs/a.txt", "") << QByteArray() << false << QByteArray() << QDateTime();
    QTest::newRow("no group") << QByteArray("Path=/x\n") << QByteArray() << false << QByteArray()
                              << QDateTime();
    QTest::newRow("no path") << QByteArray("[Trash Info]\nDeletionDate=2024-03-05T14:07:09\n")
                             << QByteArray() << false << QByteArray() << QDateTime();
}

void TestTrashFolders::parsesInfoFiles() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, topDir);
    QFETCH(bool, ok);
    QFETCH(QByteArray, path);
    QFETCH(QDateTime, date);
    TrashInfo parsed;
    QCOMPARE(ParseTrashInfo(text, topDir, parsed), ok);
    // After a refused parse the fields of parsed are not compared, so this test promises nothing
    // about what they hold then.
    if (ok) {
        QCOMPARE(parsed.originalPath, path);
        QCOMPARE(parsed.deletionDate, date);
    }
}

void TestTrashFolders::listsTheHomeTrash() {
    QList<TrashEntry> entries = ListTrashFolder(HomeTrashFolder());
    // A folder is read in no fixed order, so the entries are sorted before they are indexed.
    // "/home/u/..." sorts before "/x/...", which puts the text file at 0 and the album at 1.
    std::sort(entries.begin(), entries.end(), [](const TrashEntry& a, const TrashEntry& b) {
        return a.originalPath < b.originalPath;
    });
    // Four info files give two entries: "gone" has no file under files/, and "nameless" has no
    // [Trash Info] line.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].originalPath, QByteArray("/home/u/caf\xe9.txt"));
    QCOMPARE(entries[0].trashedPath, homeTrash_ + "/files/caf\xe9.txt");
    QCOMPARE(entries[0].infoPath, homeTrash_ + "/info/caf\xe9.txt.trashinfo");
    QCOMPARE(entries[0].deletionDate, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(entries[1].originalPath, QByteArray("/x/My Album"));
}

void TestTrashFolders::trashFolderShowsOriginalNamesAndDates() {
    const QList<VirtualItem> items = ListVirtualFolder(ShellLocation::trash());
    const VirtualItem* cafe = nullptr;
    const VirtualItem* album = nullptr;
    for (const VirtualItem& item : items) {
        // Items are matched by where they lie in the trash, since the name shown comes from the
        // original path: files/album is shown as "My Album". The pointers refer into items, which
        // is const and outlives them.
        if (item.target.path() == homeTrash_ + "/files/caf\xe9.txt")
            cafe = &item;
        if (item.target.path() == homeTrash_ + "/files/album")
            album = &item;
    }
    QVERIFY(cafe && album);
    // The byte E9 alone is not valid UTF-8, so fromUtf8 puts the replacement character in its
    // place. The name is for display only, while the target keeps the raw byte.
    QCOMPARE(cafe->name, QString::fromUtf8("caf\xe9.txt"));
    QCOMPARE(cafe->modified, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(cafe->size, 5);
    QVERIFY(!cafe->isFolder);
    QCOMPARE(album->name, QString("My Album"));
    QVERIFY(album->isFolder);
}

// The setup text drives the test: rows starting with "own" build .Trash-$uid, the others
// .Trash/$uid, and the rest of the text picks the variation.
void TestTrashFolders::trustsOnlyRealPerMountTrashFolders_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("trusted");
    QTest::newRow(".Trash-$uid") << "own" << true;
    QTest::newRow(".Trash-$uid a symbolic link") << "own link" << false;
    QTest::newRow(".Trash-$uid of another user") << "own foreign" << false;
    QTest::newRow(".Trash/$uid, sticky") << "shared sticky" << true;
    QTest::newRow(".Trash/$uid, not sticky") << "shared plain" << false;
    QTest::newRow(".Trash a symbolic link") << "shared link" << false;
}

void TestTrashFolders::trustsOnlyRealPerMountTrashFolders() {
    QFETCH(QString, setup);
    QFETCH(bool, trusted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray top = QFile::encodeName(dir.path());
    QByteArray expected;
    if (setup.startsWith("own")) {
        expected = top + "/.Trash-" + kUid;
        if (setup == "own link") {
            // The link leads to a real folder of the user's own with mode 0700, so being a link is
            // the only reason left to refuse it. Its relative target resolves inside top.
            makeFolder(top + "/elsewhere");
            QVERIFY(::symlink("elsewhere", expected.constData()) == 0);
        } else {
            makeFolder(expected);
            // The setup is compared first, so chown runs for the foreign row alone and the other
            // rows need no special rights.
            if (setup == "own foreign" && ::chown(expected.constData(), 65534, 65534) != 0)
                QSKIP("giving a folder to another user needs root");
        }
    } else {
        const QByteArray shared = top + "/.Trash";
        expected = shared + '/' + kUid;
        if (setup == "shared link") {
            // The target has the sticky bit and holds a folder for this user, so it would pass if
            // .Trash were a real folder. Only the link can cause the refusal.
            makeFolder(top + "/elsewhere", 01777);
            makeFolder(top + "/elsewhere/" + kUid);
            QVERIFY(::symlink("elsewhere", shared.constData()) == 0);
        } else {
            makeFolder(shared, setup == "shared sticky" ? 01777 : 0777);
            makeFolder(expected);
        }
    }
    const QList<TrashFolder> found = FindTrashFolders({top});
    // The size is checked before found[1] is used, because an untrusted folder is left out of the
    // list altogether and only the home trash remains.
    QCOMPARE(found.size(), trusted ? 2 : 1); // the home trash comes first, always
    QCOMPARE(found.first().path, homeTrash_);
    if (trusted) {
        QCOMPARE(found[1].path, expected);
        QCOMPARE(found[1].topDir, top);
    }
}

void TestTrashFolders::perMountTrashPathsAreRelativeToTheirTop() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray top = QFile::encodeName(dir.path());
    // "docs/report%2Eodt" is decoded to "docs/report.odt" and put below top. The empty date gives
    // the invalid deletionDate checked at the end.
    makeMountTrash(top, "report.odt", info("docs/report%2Eodt", ""));
    // The same top given twice (a bind mount) lists its trash once.
    const QList<TrashFolder> found = FindTrashFolders({top, top});
    QCOMPARE(found.size(), 2);
    const QList<TrashEntry> entries = ListTrashFolder(found[1]);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].originalPath, top + "/docs/report.odt");
    QVERIFY(!entries[0].deletionDate.isValid());
}

// A volume's trash is written by whoever had the volume: its entries are listed, but only
// those whose Path stays strictly below the top folder get an original path ("$TOP" stands
// for the top folder).
void TestTrashFolders::perMountTrashPathsStayOnTheirVolume_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("below"); // where it goes back, below the top; empty: nowhere
    QTest::newRow("trash-path ../../home/x") << QByteArray("../../home/x") << QByteArray();
    QTest::newRow("trash-path a/../../x") << QByteArray("a/../../x") << QByteArray();
    QTest::newRow("trash-path /abs/outside") << QByteArray("/abs/outside") << QByteArray();
    // The check for ".." has to come after the decoding: before it, "%2E%2E" looks like an
    // ordinary folder name.
    QTest::newRow("trash-path .. percent-encoded") << QByteArray("%2E%2E/x") << QByteArray();
    QTest::newRow("trash-path the top itself") << QByteArray("./") << QByteArray();
    QTest::newRow("trash-path absolute, back out") << QByteArray("$TOP/../x") << QByteArray();
    // If top is /tmp/a, this is /tmp/a-2/x. It starts with the same characters, so a prefix test
    // passes it unless the prefix has to end at a slash.
    QTest::newRow("trash-path absolute, a longer name") << QByteArray("$TOP-2/x") << QByteArray();
    QTest::newRow("trash-path absolute on the volume")
        << QByteArray("$TOP/docs/a.txt") << QByteArray("docs/a.txt");
    QTest::newRow("trash-path dots and slashes dropped")
        << QByteArray("./docs//a.txt") << QByteArray("docs/a.txt");
}

void TestTrashFolders::perMountTrashPathsStayOnTheirVolume() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, below);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray top = QFile::encodeName(dir.path());
    // replace() changes the fetched copy in place, putting this run's temporary folder where
    // "$TOP" stands. Rows without "$TOP" are written unchanged.
    const QByteArray trash =
        makeMountTrash(top, "x", info(path.replace("$TOP", top), "2024-03-05T14:07:09"));
    // The TrashFolder is built by hand from its path and top folder, so this test covers the
    // listing alone and does not depend on what FindTrashFolders accepts.
    const QList<TrashEntry> entries = ListTrashFolder({trash, top});
    QCOMPARE(entries.size(), 1); // listed either way
    QCOMPARE(entries[0].originalPath, below.isEmpty() ? QByteArray() : top + '/' + below);
    // The date is read even when the path is refused, so such an entry still shows when it was
    // deleted.
    QCOMPARE(entries[0].deletionDate, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
}

DYRAFOLD_TEST_MAIN(TestTrashFolders)
#include "tst_trash_folders.moc"
