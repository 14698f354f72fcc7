// Guards what the virtual folders list: the volumes of Computer (read from the kernel's
// mount table: "/" first, no pseudo file systems, no bind-mount twins, nothing hidden under
// another mount), the user's desktop folder from user-dirs.dirs, Desktop's items and the
// names nodes are shown by.

#include "RawFiles.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/NamespacePlaces.h"
#include "platform/shell/VirtualFolders.h"
#include "platform/shell/Volumes.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets a QVariant hold Volume::Kind, which addColumn and QFETCH need in volumeNames. The macro
// specialises a Qt template, so it has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(Volume::Kind)

namespace {

// A mount table with the traps of real ones. "/" (an overlay, as in a container) is not
// the first line; 41 binds /boot's file system again; 42 binds a sub-folder of it, which
// shows something else; 52 is an overlay beside the root; 47 is stacked on /data and hides it and
// 50, which sits in it.
const QByteArray kMountInfo = R"(30 28 8:5 / /boot rw,relatime - ext4 /dev/sda5 rw
22 28 0:21 / /proc rw,relatime - proc proc rw
23 28 0:22 / /sys rw,relatime - sysfs sysfs rw
24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=1k
28 1 0:40 / / rw,relatime - overlay overlay rw,lowerdir=/x
32 23 0:29 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw
40 28 8:17 / /media/u/My\040Stick rw,relatime shared:5 - vfat /dev/sdb1 rw
41 28 8:5 / /srv/again rw,relatime - ext4 /dev/sda5 rw
42 28 8:5 /grub /mnt/grub rw,relatime - ext4 /dev/sda5 rw
52 28 0:57 / /mnt/layers rw,relatime - overlay overlay rw,lowerdir=/y
43 28 0:50 / /mnt/nas rw,relatime - nfs4 server:/export rw
44 28 0:51 / /run/user/1000 rw,relatime - tmpfs tmpfs rw
45 28 7:0 / /snap/core/17 ro,relatime - squashfs /dev/loop0 ro
46 28 8:2 / /data rw,relatime - ext4 /dev/sda2 rw
50 46 8:4 / /data/sub rw,relatime - ext4 /dev/sda4 rw
47 46 0:53 / /data rw,relatime - tmpfs tmpfs rw
48 28 0:54 / /tmp/.mount_App rw,relatime - fuse.App App rw
49 28 0:55 / /home/u/.cache/doc rw,relatime - fuse.portal portal rw
51 28 0:56 / /mnt/remote rw,relatime - fuse.sshfs u@host:/ rw
this line is not a mount
)";

} // namespace

// The tests share a home folder and one user-dirs.dirs. Those that need the file write it
// themselves, and cleanup() removes it, so each test starts without one. Folders and files made in
// the home stay behind for later tests.
class TestVirtualFolders : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void selectsTheVolumesAUserCaresAbout();
    void volumeNames_data();
    void volumeNames();
    void volumesOfThisMachine();
    void desktopFolderFromUserDirs_data();
    void desktopFolderFromUserDirs();
    void desktopListsItsPlacesThenTheDesktopFolder();
    void desktopFolderThatIsHomeAddsNothing();
    void displayNames_data();
    void displayNames();

private:
    QByteArray userDirsPath() const { return qgetenv("XDG_CONFIG_HOME") + "/user-dirs.dirs"; }
};

// QTest calls this after every test function and every data row, also after a failure. Most runs
// leave no file, so the result of remove() is ignored.
void TestVirtualFolders::cleanup() {
    QFile::remove(QString::fromUtf8(userDirsPath()));
}

void TestVirtualFolders::selectsTheVolumesAUserCaresAbout() {
    // In each line the third field is the device, the fourth the folder of that file system which
    // is mounted, and the fifth the mount point. The type and source follow the lone "-".
    const QList<Volume> volumes = SelectVolumes(ParseMountInfo(kMountInfo));
    QList<QByteArray> mountPoints;
    QList<Volume::Kind> kinds;
    for (const Volume& volume : volumes) {
        mountPoints << volume.mountPoint;
        kinds << volume.kind;
    }
    // "/boot" comes first in the table but second here, and "\040" is decoded to a space.
    // /srv/again shares device 8:5 and folder "/" with /boot, so it is dropped, while /mnt/grub
    // shows "/grub" and stays. /data is missing altogether: the tmpfs on top hides the disk and
    // /data/sub, and is itself not listed.
    QCOMPARE(mountPoints, (QList<QByteArray>{"/", "/boot", "/media/u/My Stick", "/mnt/grub",
                                             "/mnt/nas", "/mnt/remote"}));
    using Kind = Volume::Kind;
    // Runs parallel to mountPoints. The vfat stick under /media is the Removable one, and both
    // nfs4 and fuse.sshfs count as Network.
    QCOMPARE(kinds, (QList<Kind>{Kind::Disk, Kind::Disk, Kind::Removable, Kind::Disk, Kind::Network,
                                 Kind::Network}));
    QCOMPARE(volumes[2].source, QByteArray("/dev/sdb1"));

    // Without a line for "/" the root is still there, first.
    const QList<Volume> rootless =
        SelectVolumes(ParseMountInfo("46 28 8:2 / /data rw - ext4 /dev/sda2 rw\n"));
    // The two volumes are the added root and /data. This line also has no optional field such as
    // "shared:5" before the "-", so the parser must find the separator and not count on a fixed
    // position.
    QCOMPARE(rootless.size(), 2);
    QCOMPARE(rootless[0].mountPoint, QByteArray("/"));
}

void TestVirtualFolders::volumeNames_data() {
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Volume::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    // The root ignores its label: "System" is given, yet the name is just "/".
    QTest::newRow("root") << QByteArray("/") << "System" << Volume::Kind::Disk << "/"
                          << "drive-harddisk";
    QTest::newRow("labelled stick") << QByteArray("/media/u/sdb1") << "Holidays"
                                    << Volume::Kind::Removable << "Holidays (/media/u/sdb1)"
                                    << "drive-removable-media";
    // Without a label the last part of the mount point takes its place, so /mnt/nas becomes "nas
    // (/mnt/nas)".
    QTest::newRow("no label") << QByteArray("/mnt/nas") << QString() << Volume::Kind::Network
                              << "nas (/mnt/nas)"
                              << "folder-remote";
}

void TestVirtualFolders::volumeNames() {
    QFETCH(QByteArray, mountPoint);
    QFETCH(QString, label);
    QFETCH(Volume::Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, icon);
    // Only three fields are filled in, so the name and icon have to come from these and not from
    // the source or file system type.
    Volume volume;
    volume.mountPoint = mountPoint;
    volume.label = label;
    volume.kind = kind;
    QCOMPARE(VolumeDisplayName(volume), name);
    QCOMPARE(VolumeIconName(volume), icon);
}

// Reads the real mount table, which differs from one machine to the next, so it checks rules that
// hold on all of them and no exact list.
void TestVirtualFolders::volumesOfThisMachine() {
    const QList<Volume> volumes = ListVolumes();
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first().mountPoint, QByteArray("/"));
    QSet<QByteArray> seen;
    for (const Volume& volume : volumes) {
        QVERIFY2(!seen.contains(volume.mountPoint), volume.mountPoint.constData());
        seen.insert(volume.mountPoint);
        // The root is exempt because it may itself be a tmpfs, and it has to be listed whatever
        // its type.
        for (const char* pseudo : {"proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "tmpfs"})
            QVERIFY2(volume.fsType != pseudo || volume.mountPoint == "/",
                     volume.mountPoint.constData());
        QVERIFY(!volume.mountPoint.startsWith("/proc/") && !volume.mountPoint.startsWith("/sys/"));
    }
    const QList<VirtualItem> items = ListVirtualFolder(ShellLocation::computer());
    QCOMPARE(items.size(), volumes.size());
    QCOMPARE(items.first().name, QString("/"));
    QCOMPARE(items.first().target, ShellLocation::fileSystem("/"));
    QVERIFY(items.first().isFolder);
    QVERIFY(items.first().size > 0); // the root's capacity is cheap to tell
}

// An empty expected value means that the text gives no usable desktop folder. The caller then has
// to fall back on a default, as UserDesktopFolder does with Desktop in the home folder.
void TestVirtualFolders::desktopFolderFromUserDirs_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("$HOME") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n")
                           << QByteArray("/h/Desktop");
    // Without the C++ escapes the file's value is "${HOME}/My \"Desk\"", with a backslash before
    // each inner quote. The inner quotes must not end the value, and their backslashes are
    // removed.
    QTest::newRow("${HOME} and escaped quotes")
        << QByteArray("XDG_DESKTOP_DIR=\"${HOME}/My \\\"Desk\\\"\"\n")
        << QByteArray("/h/My \"Desk\"");
    QTest::newRow("absolute, trailing slash")
        << QByteArray("# written by hand\nXDG_DESKTOP_DIR=\"/srv/desk/\"\n")
        << QByteArray("/srv/desk");
    QTest::newRow("home itself") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QByteArray("/h");
    QTest::newRow("raw bytes") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Bureau\xe9\"\n")
                               << QByteArray("/h/Bureau\xe9");
    QTest::newRow("commented out") << QByteArray("# XDG_DESKTOP_DIR=\"/x\"\n") << QByteArray();
    // $HOMEX is a variable of its own. Replacing the first five characters alone would give
    // "/hX/d" in place of a refusal.
    QTest::newRow("not $HOME") << QByteArray("XDG_DESKTOP_DIR=\"$HOMEX/d\"\n") << QByteArray();
    QTest::newRow("relative") << QByteArray("XDG_DESKTOP_DIR=\"Desktop\"\n") << QByteArray();
    // XDG_DESKTOP_DIRX starts with the wanted key, so the key has to be compared whole, up to the
    // equals sign.
    QTest::newRow("other folders only")
        << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIRX=\"/y\"\n") << QByteArray();
}

void TestVirtualFolders::desktopFolderFromUserDirs() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // The home folder is passed in as "/h", so these rows do not depend on the environment.
    QCOMPARE(ParseUserDirsDesktop(text, "/h"), expected);
}

void TestVirtualFolders::desktopListsItsPlacesThenTheDesktopFolder() {
    const QByteArray home = HomeFolder();
    const QByteArray desktop = home + "/Schreibtisch";
    // Holds only while user-dirs.dirs is missing, so it must come before the WriteFile below and
    // relies on cleanup() having run after earlier tests.
    QCOMPARE(UserDesktopFolder(), home + "/Desktop"); // no user-dirs.dirs yet
    QVERIFY(WriteFile(userDirsPath(), "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    QCOMPARE(UserDesktopFolder(), desktop);
    // EEXIST is accepted because cleanup() does not remove the folder. errno is read only when
    // mkdir has just failed, so no older value can slip in.
    QVERIFY(::mkdir(desktop.constData(), 0755) == 0 || errno == EEXIST);
    QVERIFY(::mkdir((desktop + "/project").constData(), 0755) == 0 || errno == EEXIST);
    QVERIFY(WriteFile(desktop + "/notes.txt", "hello"));

    const QList<VirtualItem> items = ListVirtualFolder(ShellLocation::desktop());
    // Five items are the three fixed places, then "project" and "notes.txt" from the desktop
    // folder.
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[0].target, ShellLocation::computer());
    QCOMPARE(items[1].name, QString("Home"));
    QCOMPARE(items[1].target, ShellLocation::fileSystem(home));
    QCOMPARE(items[2].target, ShellLocation::trash());
    // The places have fixed positions, but the order of the folder's own entries is not promised
    // here, so they are looked up by name.
    QHash<QString, VirtualItem> entries;
    for (int i = 3; i < items.size(); ++i)
        entries.insert(items[i].name, items[i]);
    QVERIFY(entries.value("project").isFolder);
    QCOMPARE(entries.value("project").target, ShellLocation::fileSystem(desktop + "/project"));
    QCOMPARE(entries.value("notes.txt").size, 5);
    QVERIFY(!entries.value("notes.txt").isFolder);
    QVERIFY(entries.value("notes.txt").modified.isValid());

    // The tree shows the places only.
    const QList<VirtualItem> subfolders = VirtualSubfolders(ShellLocation::desktop());
    // "project" is a folder too, yet it is left out here, although the full listing above has it.
    QCOMPARE(subfolders.size(), 3);
    QCOMPARE(subfolders[1].target, ShellLocation::fileSystem(home));
}

void TestVirtualFolders::desktopFolderThatIsHomeAddsNothing() {
    // The home folder needs at least one entry for this test to mean something: if it were listed
    // as the desktop, the count would exceed the three places.
    QVERIFY(WriteFile(HomeFolder() + "/file-in-home", "x"));
    QVERIFY(WriteFile(userDirsPath(), "XDG_DESKTOP_DIR=\"$HOME\"\n"));
    QCOMPARE(ListVirtualFolder(ShellLocation::desktop()).size(), 3);
}

void TestVirtualFolders::displayNames_data() {
    QTest::addColumn<ShellLocation>("location");
    QTest::addColumn<QString>("name");
    QTest::newRow("desktop") << ShellLocation::desktop() << "Desktop";
    QTest::newRow("computer") << ShellLocation::computer() << "Computer";
    QTest::newRow("trash") << ShellLocation::trash() << "Trash";
    QTest::newRow("root") << ShellLocation::fileSystem("/") << "/";
    // The home folder is shown as "Home" and not by its last part, as /usr/share is.
    QTest::newRow("home") << ShellLocation::fileSystem(HomeFolder()) << "Home";
    QTest::newRow("folder") << ShellLocation::fileSystem("/usr/share") << "share";
    QTest::newRow("not UTF-8") << ShellLocation::fileSystem("/tmp/caf\xe9")
                               << QString::fromUtf8("caf\xe9");
}

void TestVirtualFolders::displayNames() {
    QFETCH(ShellLocation, location);
    QFETCH(QString, name);
    QCOMPARE(ShellDisplayName(location), name);
}

DYRAFOLD_TEST_MAIN(TestVirtualFolders)
#include "tst_virtual_folders.moc"
