// Guards what a drop learns before it acts: file URLs that keep raw name bytes both ways
// and take no web addresses or other hosts' files; the folders really above a target, found
// through symbolic links and bind mounts; and which dragged items a move could take away.

#include "platform/fileops/FileOpsTestSupport.h"
#include "platform/shell/dragdrop/DropFacts.h"
#include "platform/shell/dragdrop/FileUrls.h"

#include <QMimeData>
#include <QTest>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using OptionalPaths = std::optional<QList<QByteArray>>;
// Lets the type be a table column. An unset optional means the data is no file drop at all.
Q_DECLARE_METATYPE(OptionalPaths)

namespace {

// Takes the expected identity straight from the stat data, independently of the code under test.
// The casts are needed because brace initialisation rejects narrowing and the system types vary by
// platform.
FileIdentity identity(const QByteArray& path) {
    const struct stat st = LStat(path);
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

QByteArray hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A mount made for one test, undone when it goes (root only).
class Mount {
public:
    // The user check comes first, so mount is not even tried without root. Failure is only
    // recorded, and the caller must ask isMounted() before relying on the mount.
    Mount(const char* source, const QByteArray& target, const char* type, unsigned long flags)
        : target_(target) {
        mounted_ =
            ::geteuid() == 0 && ::mount(source, target.constData(), type, flags, nullptr) == 0;
    }
    // MNT_DETACH takes the mount out of the tree even while something still uses it. Declare a
    // Mount after the scratch directory it sits in, so that it is undone first.
    ~Mount() {
        if (mounted_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    // Without MS_BIND the remount changes the file system itself, not just this mount point, so
    // other mounts of it turn read-only too. The source and type are ignored for a remount, hence
    // the nulls.
    bool remountReadOnly() {
        return ::mount(nullptr, target_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool isMounted() const { return mounted_; }

private:
    QByteArray target_;
    bool mounted_ = false;
};

} // namespace

class TestDropFacts : public QObject {
    Q_OBJECT

private slots:
    void urlsKeepRawBytes_data();
    void urlsKeepRawBytes();
    void localPathsOfUriLists_data();
    void localPathsOfUriLists();
    void dragDataCarriesUrlsAndPlainPaths();
    void targetChainSeesThroughAliases();
    void linksAndMissingTargets();
    void whatAMoveCouldTake();
};

void TestDropFacts::urlsKeepRawBytes_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("space") << QByteArray("/home/u/a b.txt")
                           << QByteArray("file:///home/u/a%20b.txt");
    // These bytes are not valid UTF-8 and would be lost in a trip through QString; each must come
    // out as its own escape.
    QTest::newRow("not UTF-8") << QByteArray("/tmp/\xff\xfe.bin")
                               << QByteArray("file:///tmp/%FF%FE.bin");
    QTest::newRow("UTF-8") << QByteArray("/tmp/\xc3\xa9t\xc3\xa9")
                           << QByteArray("file:///tmp/%C3%A9t%C3%A9");
    // Left unescaped, # would begin a fragment, ? a query and % an escape, and the path read back
    // would be a different one.
    QTest::newRow("URL syntax in names")
        << QByteArray("/x/100%#?;+") << QByteArray("file:///x/100%25%23%3F%3B%2B");
    QTest::newRow("root") << QByteArray("/") << QByteArray("file:///");
}

// Goes both ways: the exact URL first, then a list written and read back. The second path shows
// that entries are still separated correctly whatever the first contains.
void TestDropFacts::urlsKeepRawBytes() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, url);
    QCOMPARE(FileUrlOf(path), url);
    QCOMPARE(LocalPathsOf(UriListOf({path, "/second"})), OptionalPaths({path, "/second"}));
}

void TestDropFacts::localPathsOfUriLists_data() {
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<OptionalPaths>("expected");
    const OptionalPaths none;
    QTest::newRow("CRLF lines") << QByteArray("file:///a\r\nfile:///b%20c\r\n")
                                << OptionalPaths({"/a", "/b c"});
    QTest::newRow("LF, comments, empty lines")
        << QByteArray("# from a program\nfile:///a\n\n") << OptionalPaths({"/a"});
    QTest::newRow("localhost") << QByteArray("file://localhost/a") << OptionalPaths({"/a"});
    // Built at run time, because the accepted name depends on the machine running the test.
    QTest::newRow("this host") << "file://" + hostName() + "/a" << OptionalPaths({"/a"});
    QTest::newRow("no authority") << QByteArray("file:/a") << OptionalPaths({"/a"});
    QTest::newRow("scheme in capitals") << QByteArray("FILE:///a") << OptionalPaths({"/a"});
    // The slash is dropped, so the path ends in the folder's name.
    QTest::newRow("trailing slash") << QByteArray("file:///a/b/") << OptionalPaths({"/a/b"});
    QTest::newRow("another host") << QByteArray("file://elsewhere.invalid/a") << none;
    QTest::newRow("web address") << QByteArray("https://example.org/a") << none;
    // A single foreign entry rejects the whole list; returning just /a would silently drop part of
    // what was dragged.
    QTest::newRow("files and a web address")
        << QByteArray("file:///a\r\nhttps://example.org/b\r\n") << none;
    // Decoded, the path would hold a NUL byte, and system calls would stop there and act on /a
    // instead.
    QTest::newRow("encoded NUL") << QByteArray("file:///a%00b") << none;
    QTest::newRow("relative") << QByteArray("file:a") << none;
    QTest::newRow("nothing") << QByteArray("\r\n# only a comment\r\n") << none;
}

void TestDropFacts::localPathsOfUriLists() {
    QFETCH(QByteArray, uriList);
    QFETCH(OptionalPaths, expected);
    QCOMPARE(LocalPathsOf(uriList), expected);
}

void TestDropFacts::dragDataCarriesUrlsAndPlainPaths() {
    const std::unique_ptr<QMimeData> data(MakeFileDragData({"/tmp/\xff x", "/tmp/b"}));
    // The URL list ends each entry with CRLF, while the plain text has newlines only between paths
    // and carries the raw 0xFF byte unescaped.
    QCOMPARE(data->data("text/uri-list"), QByteArray("file:///tmp/%FF%20x\r\nfile:///tmp/b\r\n"));
    QCOMPARE(data->data("text/plain"), QByteArray("/tmp/\xff x\n/tmp/b"));
    QCOMPARE(DroppedLocalPaths(data.get()), OptionalPaths({"/tmp/\xff x", "/tmp/b"}));

    QMimeData text;
    text.setText("/tmp/b");
    QCOMPARE(DroppedLocalPaths(&text), OptionalPaths()); // plain text is not a file drop
    QCOMPARE(DroppedLocalPaths(nullptr), OptionalPaths());
}

void TestDropFacts::targetChainSeesThroughAliases() {
    // root/a/b, with root/alias -> a, root/deep -> a/b and (as root) root/bound a bind mount
    // of root/a.
    ScratchDir scratch;
    const QByteArray root = scratch.path();
    QVERIFY(::mkdir(root + "/a", 0755) == 0 && ::mkdir(root + "/a/b", 0755) == 0);
    QVERIFY(::symlink("a", root + "/alias") == 0);

    const DropTarget target = DescribeDropTarget(root + "/alias/b");
    // The folder keeps the path as it was given; only the chain is resolved.
    QCOMPARE(target.folder, root + "/alias/b");
    // Guards the indexing below: QVERIFY returns on failure, so a short chain is reported instead
    // of read out of range.
    QVERIFY(target.chain.size() >= 3);
    QCOMPARE(target.chain[0], identity(root + "/a/b"));
    QCOMPARE(target.chain[1], identity(root + "/a"));
    QCOMPARE(target.chain[2], identity(root));
    QCOMPARE(target.chain.last(), identity("/"));

    // The same description of root/a is dropped on each alias. Copying is both forced and offered,
    // so the refusal can't come from the action.
    const QList<DropSource> folderA = DescribeDropSources({root + "/a"});
    QCOMPARE(DecideDrop(folderA, target, Qt::ControlModifier, Qt::CopyAction).refusal,
             DropRefusal::IntoOwnSubfolder);
    // A link straight to a folder deep down: its path names none of the folders between.
    QVERIFY(::symlink("a/b", root + "/deep") == 0);
    const DropTarget deep = DescribeDropTarget(root + "/deep");
    QVERIFY(deep.chain.size() >= 2);
    QCOMPARE(deep.chain[1], identity(root + "/a"));
    QCOMPARE(DecideDrop(folderA, deep, Qt::ControlModifier, Qt::CopyAction).refusal,
             DropRefusal::IntoOwnSubfolder);
    // The alias resolves to root/a itself, so the match is at the first chain entry and the
    // refusal differs from the cases above.
    QCOMPARE(DecideDrop(folderA, DescribeDropTarget(root + "/alias"), Qt::NoModifier,
                        Qt::CopyAction | Qt::MoveAction)
                 .refusal,
             DropRefusal::OntoItself);

    QVERIFY(::mkdir(root + "/bound", 0755) == 0);
    // A bind mount shows the same device and inode as its source, so root/bound/b has root/a's
    // identity above it although no link is involved. Being declared after scratch, it is
    // unmounted before scratch is destroyed.
    Mount bind((root + "/a").constData(), root + "/bound", nullptr, MS_BIND);
    // Placed this late so that the link checks above run without root as well.
    if (!bind.isMounted())
        QSKIP("Bind mounts need root");
    QCOMPARE(DecideDrop(folderA, DescribeDropTarget(root + "/bound/b"), Qt::ControlModifier,
                        Qt::CopyAction)
                 .refusal,
             DropRefusal::IntoOwnSubfolder);
}

void TestDropFacts::linksAndMissingTargets() {
    ScratchDir scratch;
    const QByteArray root = scratch.path();
    QVERIFY(::mkdir(root + "/dir", 0755) == 0);
    QVERIFY(WriteFile(root + "/file", "x"));
    QVERIFY(::symlink("dir", root + "/link") == 0);

    // A link is its own item: dropping it into the folder it points to moves the link.
    const QList<DropSource> link = DescribeDropSources({root + "/link"});
    QCOMPARE(link[0].identity, identity(root + "/link"));
    // If the source link were followed, its identity would equal the target's and the drop would
    // be refused as OntoItself.
    const DropDecision intoItsFolder =
        DecideDrop(link, DescribeDropTarget(root + "/dir"), Qt::NoModifier, Qt::MoveAction);
    QCOMPARE(intoItsFolder.action, DropAction::Move);

    // Only a folder that can be opened takes drops.
    QVERIFY(DescribeDropTarget(root + "/file").chain.isEmpty());
    QVERIFY(DescribeDropTarget(root + "/gone").chain.isEmpty());
    QVERIFY(DescribeDropTarget("relative").chain.isEmpty());
    // A target is resolved through a final link, the opposite of how a source is treated.
    QCOMPARE(DescribeDropTarget(root + "/link").chain.first(), identity(root + "/dir"));

    // An item that doesn't exist still gets an entry, so the result can be indexed like the list
    // passed in.
    const QList<DropSource> gone = DescribeDropSources({root + "/gone"});
    QVERIFY(!gone[0].identity && !gone[0].removable);
    // The root exists but has no folder above it, so there is nothing it could be moved out of.
    const QList<DropSource> top = DescribeDropSources({"/"});
    QVERIFY(top[0].identity && !top[0].folder && !top[0].removable);
}

void TestDropFacts::whatAMoveCouldTake() {
    ScratchDir scratch;
    const QByteArray root = scratch.path();
    QVERIFY(WriteFile(root + "/plain", "x"));
    QVERIFY(::mkdir(root + "/mounted", 0755) == 0);
    TmpfsMount tmpfs(root + "/mounted", 1 << 20);
    if (!tmpfs.mounted())
        QSKIP("Mounting a file system needs root");
    // Must come after the mount: anything created in the directory earlier would be hidden beneath
    // it.
    QVERIFY(WriteFile(root + "/mounted/inside", "y"));
    QVERIFY(::mkdir(root + "/mounted/folder", 0755) == 0);

    const QList<DropSource> sources =
        DescribeDropSources({root + "/plain", root + "/mounted", root + "/mounted/inside"});
    QCOMPARE(sources[0].folder, identity(root));
    QVERIFY(sources[0].removable);
    QVERIFY2(!sources[1].removable, "a mount point cannot be moved away");
    QVERIFY(sources[2].removable);

    // Across file systems the same drop copies; within one it moves.
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    // The plain file is on the scratch directory's device and the target on the tmpfs, so the
    // devices differ and the default is a copy.
    QCOMPARE(
        DecideDrop({sources[0]}, DescribeDropTarget(root + "/mounted/folder"), Qt::NoModifier, both)
            .action,
        DropAction::Copy);
    // Source and target are both on the tmpfs. The target is a subfolder because dropping into
    // root/mounted, where the file already is, would be refused as AlreadyThere.
    QCOMPARE(
        DecideDrop({sources[2]}, DescribeDropTarget(root + "/mounted/folder"), Qt::NoModifier, both)
            .action,
        DropAction::Move);

    // Nothing leaves a read-only file system, not even for root.
    Mount self((root + "/mounted").constData(), root + "/mounted", nullptr, MS_BIND);
    // Not a skip this time: the tmpfs mount above already succeeded, so a failure here is a real
    // one.
    QVERIFY(self.isMounted() && self.remountReadOnly());
    // The source is described again because the earlier description was taken while the file
    // system was still writable.
    const QList<DropSource> readOnly = DescribeDropSources({root + "/mounted/inside"});
    QVERIFY(!readOnly[0].removable);
    // The same drop moved a moment ago. Both ends are still on one device, so only the lost
    // removable flag makes it a copy.
    QCOMPARE(
        DecideDrop(readOnly, DescribeDropTarget(root + "/mounted/folder"), Qt::NoModifier, both)
            .action,
        DropAction::Copy);
}

QTEST_APPLESS_MAIN(TestDropFacts)
#include "tst_drop_facts.moc"
