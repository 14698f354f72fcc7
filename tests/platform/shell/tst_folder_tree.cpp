// Guards the folder tree of a pane: going to a folder through folders read on worker
// threads, the order of OnChange and folderToShow, going up, rebuilding, following changes
// on disk, raw names that are not UTF-8, and renaming in place.
//
// Fixture (below a fresh temporary folder T):
//   T/a/b/c
//   T/a/old
//   T/.hidden  T/Alpha  T/beta  T/caf\xE9/sub  T/gamma  T/link -> a  T/file.txt  T/dangling -> x

#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/NamespacePlaces.h"
#include "platform/shell/NamespaceRoute.h"
#include "platform/shell/TPTShellTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes raw bytes, so names that are not UTF-8 can be made. QVERIFY2 returns from this helper
// alone: a failure is recorded, but the calling test runs on. mkdir makes a single level, so the
// parent must exist.
void makeFolder(const QByteArray& path) {
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

// A tree with a model tester watching every change it makes.
struct Tree {
    // Declared first because the tester and the spy are built from it. Members are destroyed in
    // reverse order, so both are gone before the view and its model are.
    TPTShellTree view;
    // Checks the model's consistency whenever it signals a change and fails the running test on a
    // violation, so each test using a Tree also covers the row insertions, moves and removals it
    // causes.
    QAbstractItemModelTester tester{view.folderModel()};
    QStringList events; // "change" and "show <location>" in the order they came
    QSignalSpy shown{&view, &TPTShellTree::folderToShow};

    // The handlers record both signals in a single list, because the order between them is what
    // many tests check; two separate spies would not show it.
    Tree() {
        QObject::connect(&view, &TPTShellTree::OnChange, [this] { events << "change"; });
        // A virtual location has no path to print, so it is recorded by the number of its kind.
        QObject::connect(&view, &TPTShellTree::folderToShow, [this](const ShellLocation& l) {
            events << "show " +
                          (l.isFileSystem() ? l.displayPath() : QString::number(int(l.kind())));
        });
    }
    // Waits until folderToShow has come count times in all.
    bool waitShown(int count = 1) {
        return QTest::qWaitFor([&] { return shown.count() >= count; }, 10000);
    }
    // Sends the tree to location and waits until the list is told to show it.
    bool open(const ShellLocation& location) {
        // Counted before the call, so a signal sent from within OpenLocation is not missed.
        // Whichever folder is shown ends the wait, so callers check afterwards that it is the
        // right one.
        const int before = shown.count();
        view.OpenLocation(location);
        return waitShown(before + 1);
    }
    bool open(const QByteArray& path) { return open(ShellLocation::fileSystem(path)); }
    FolderTreeModel* model() { return view.folderModel(); }
    QModelIndex current() { return view.currentIndex(); }
};

// The display texts in row order, so one comparison checks the sorting, the set of children and
// how the names are shown.
QStringList childNames(FolderTreeModel* model, const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->index(row, 0, parent).data().toString();
    return names;
}

// Removes path and everything below it, names taken as raw bytes; links are not followed.
void RemoveTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int, struct FTW*) { return ::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

bool waitChildrenKnown(FolderTreeModel* model, const QModelIndex& node) {
    // The wait runs the event loop, during which rows may be inserted or moved. A plain index
    // could go stale by then, while a persistent one follows its node.
    QPersistentModelIndex persistent(node);
    model->ensureChildren(node);
    return QTest::qWaitFor([&] { return model->childrenKnown(persistent); }, 10000);
}

} // namespace

// init() and cleanup() run around each test and each data row, so tests may create, rename and
// delete folders in the fixture without affecting one another.
class TestFolderTree : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void routeThroughTheNamespace_data();
    void routeThroughTheNamespace();
    void openPathSelectsTheFolderThenTellsTheList_data();
    void openPathSelectsTheFolderThenTellsTheList();
    void openPathBeforeTheTreeIsShown();
    void aTreeSentNowhereStartsOnDesktop();
    void openPathToAMissingFolderStopsAtItsDeepestAncestor();
    void openPathFindsAFolderCreatedAfterItsParentWasRead();
    void childrenAreFoldersOnlySortedWithoutCase();
    void virtualNodes();
    void userMovesAreFollowedAfterAPause();
    void goUp_data();
    void goUp();
    void refreshTreeKeepsTheFolderAndIgnoresOpenPathMeanwhile();
    void followsFoldersCreatedAndRemovedOnDisk();
    void selectedFolderRemovedOnDiskSelectsItsAncestor();
    void rawNameThatIsNotUtf8();
    void renameInPlace();
    void renameRefusesTakenAndInvalidNames_data();
    void renameRefusesTakenAndInvalidNames();

private:
    // Works on bytes throughout, so the name with the byte 0xe9 reaches the system calls
    // unchanged.
    QByteArray path(const char* relative) const { return root_ + '/' + relative; }
    // "Desktop", "Computer", "~" (home), an absolute path, or one below the fixture's root.
    ShellLocation resolve(const QString& spec) const {
        // The special words are tested first, so the data rows can name virtual places as plain
        // text next to paths of the fixture.
        if (spec == "Desktop")
            return ShellLocation::desktop();
        if (spec == "Computer")
            return ShellLocation::computer();
        if (spec == "~")
            return ShellLocation::fileSystem(HomeFolder());
        if (spec.startsWith('/'))
            return ShellLocation::fileSystem(spec.toUtf8());
        return ShellLocation::fileSystem(root_ + '/' + spec.toUtf8());
    }

    // Owns the temporary folder, while root_ holds its path as bytes. A new one is made for each
    // test.
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;
};

void TestFolderTree::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = QFile::encodeName(dir_->path());
    // Parents come before their children in the list, because each mkdir call makes only one
    // level.
    for (const char* folder : {"a", "a/b", "a/b/c", "a/old", ".hidden", "Alpha", "beta", "caf\xe9",
                               "caf\xe9/sub", "gamma"})
        makeFolder(path(folder));
    // The target is relative to the folder the link lies in, so it leads to T/a. This link must
    // appear in the tree as a folder; the next one leads nowhere and must not appear.
    QVERIFY(::symlink("a", path("link").constData()) == 0);
    QVERIFY(::symlink("x", path("dangling").constData()) == 0);
    // A plain file among the folders, to show that the tree leaves files out.
    const int fd = ::open(path("file.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

void TestFolderTree::cleanup() {
    // Must run before dir_ is reset, while root_ still names an existing folder.
    RemoveTree(root_); // QTemporaryDir cannot remove a name that is not UTF-8
    dir_.reset();
}

void TestFolderTree::routeThroughTheNamespace_data() {
    QTest::addColumn<ShellLocation>("location");
    QTest::addColumn<QList<ShellLocation>>("route");
    const ShellLocation desktop = ShellLocation::desktop();
    const ShellLocation computer = ShellLocation::computer();
    const auto fs = [](const QByteArray& p) {
        return ShellLocation::fileSystem(p);
    };
    const QByteArray home = HomeFolder();
    // A route lists the nodes to walk from the top of the tree to the folder. Outside the home
    // folder it goes through Computer and the root and then has one step for each part of the
    // path.
    QTest::newRow("folder outside home")
        << fs("/usr/lib") << QList{desktop, computer, fs("/"), fs("/usr"), fs("/usr/lib")};
    QTest::newRow("root") << fs("/") << QList{desktop, computer, fs("/")};
    // The home folder hangs directly below Desktop, so the route skips Computer, the root and the
    // parents of home.
    QTest::newRow("inside home") << fs(home + "/Music/x")
                                 << QList{desktop, fs(home), fs(home + "/Music"),
                                          fs(home + "/Music/x")};
    QTest::newRow("home itself") << fs(home) << QList{desktop, fs(home)};
    // Shares the first bytes of the home folder's path but lies beside it.
    const QByteArray beside = home + "2";
    QList<ShellLocation> besideRoute{desktop, computer, fs("/")};
    // The search starts after the leading slash, since the root is already in the route. Each
    // further slash ends one ancestor: /home/u2 gives /home, and then no slash is left. The full
    // path is added after the loop.
    for (qsizetype slash = 0; (slash = beside.indexOf('/', slash + 1)) > 0;)
        besideRoute << fs(beside.left(slash));
    besideRoute << fs(beside);
    QTest::newRow("beside home") << fs(beside) << besideRoute;
    QTest::newRow("trash") << ShellLocation::trash() << QList{desktop, ShellLocation::trash()};
    QTest::newRow("desktop") << desktop << QList{desktop};
    // A location that names nothing has no route, not even the Desktop node.
    QTest::newRow("null") << ShellLocation() << QList<ShellLocation>{};
}

void TestFolderTree::routeThroughTheNamespace() {
    QFETCH(ShellLocation, location);
    QFETCH(QList<ShellLocation>, route);
    QCOMPARE(NamespaceRoute(location), route);
}

void TestFolderTree::openPathSelectsTheFolderThenTellsTheList_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("deep folder") << "a/b/c"
                                 << "a/b/c";
    QTest::newRow("trailing slash") << "a/b/"
                                    << "a/b";
    QTest::newRow("file-system root") << "/"
                                      << "/";
}

void TestFolderTree::openPathSelectsTheFolderThenTellsTheList() {
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    const QString root = QFile::decodeName(root_) + '/';
    // A relative row is placed below the fixture on both sides. The row for "/" is already
    // absolute and stays as it is.
    if (!asked.startsWith('/')) {
        asked.prepend(root);
        expected.prepend(root);
    }
    Tree tree;
    tree.view.show();
    QVERIFY(tree.waitShown()); // starts on Desktop
    // Clears what the start on Desktop recorded, so that the comparison below sees only the events
    // of OpenPath.
    tree.events.clear();
    tree.view.OpenPath(asked);
    QVERIFY(tree.waitShown(2));
    QCOMPARE(tree.view.FolderPath(), expected);
    // One pair of events for the whole way down: the ancestors passed on the way are neither
    // selected nor shown in the list.
    QCOMPARE(tree.events, (QStringList{"change", "show " + expected}));
    // The selected folder can be seen only if each node above it is expanded. The folder itself is
    // not checked, since opening it need not expand it.
    for (QModelIndex at = tree.current().parent(); at.isValid(); at = at.parent())
        QVERIFY(tree.view.isExpanded(at));
}

void TestFolderTree::openPathBeforeTheTreeIsShown() {
    Tree tree;
    const QString target = QFile::decodeName(path("a/b"));
    // Asked for before show(), so the tree has to remember the target and use it in place of its
    // usual start on Desktop.
    tree.view.OpenPath(target);
    tree.view.show();
    QVERIFY(tree.waitShown());
    QCOMPARE(tree.view.FolderPath(), target);
    // It went straight there: no stop on Desktop on the way.
    QCOMPARE(tree.events, (QStringList{"change", "show " + target}));
}

void TestFolderTree::aTreeSentNowhereStartsOnDesktop() {
    Tree tree;
    tree.view.show();
    QVERIFY(tree.waitShown());
    QCOMPARE(tree.view.selectedLocation(), ShellLocation::desktop());
    // Desktop is a virtual node, so it has no file-system path to return even though it is
    // selected.
    QCOMPARE(tree.view.FolderPath(), QString());
}

void TestFolderTree::openPathToAMissingFolderStopsAtItsDeepestAncestor() {
    Tree tree;
    // Neither of the last two parts exists. The walk gets as far as a and settles there, and the
    // list is still told to show a folder.
    QVERIFY(tree.open(path("a/missing/deeper")));
    QCOMPARE(tree.view.FolderPath(), QFile::decodeName(path("a")));
}

void TestFolderTree::openPathFindsAFolderCreatedAfterItsParentWasRead() {
    Tree tree;
    QVERIFY(tree.open(path("a")));
    // The folder is new to the tree, which read T before; the watcher has not told it yet.
    makeFolder(path("late"));
    // Called without running the event loop after the folder was made, so no notice of the change
    // can have been delivered. The tree has to find the folder by looking at the disk again.
    tree.view.OpenPath(QFile::decodeName(path("late")));
    QVERIFY(tree.waitShown(2));
    QCOMPARE(tree.view.FolderPath(), QFile::decodeName(path("late")));
}

void TestFolderTree::childrenAreFoldersOnlySortedWithoutCase() {
    Tree tree;
    QVERIFY(tree.open(root_));
    FolderTreeModel* model = tree.model();
    const QModelIndex folder = tree.current();
    QVERIFY(model->hasChildren(folder)); // not known yet: may have some
    QVERIFY(waitChildrenKnown(model, folder));
    // Ignoring case puts Alpha between a and beta; by bytes it would come before a. The link to a
    // folder is listed, while file.txt and the dangling link are absent. The byte 0xe9 is shown as
    // the replacement character fromUtf8 gives.
    QCOMPARE(childNames(model, folder),
             (QStringList{".hidden", "a", "Alpha", "beta", QString::fromUtf8("caf\xe9"), "gamma",
                          "link"}));

    // A folder with no subfolders loses its expand arrow once read.
    const QModelIndex gamma = model->findChild(folder, ShellLocation::fileSystem(path("gamma")));
    QVERIFY(model->hasChildren(gamma));
    QVERIFY(waitChildrenKnown(model, gamma));
    QVERIFY(!model->hasChildren(gamma));
}

void TestFolderTree::virtualNodes() {
    Tree tree;
    FolderTreeModel* model = tree.model();
    const QModelIndex top = model->topIndex();
    // The model has one top row, Desktop, and everything else lies below it.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->location(top), ShellLocation::desktop());
    QVERIFY(waitChildrenKnown(model, top));
    QCOMPARE(childNames(model, top), (QStringList{"Computer", "Home", "Trash"}));
    // Home is a label only: the node's location is the real home folder, so opening it is the same
    // as opening that path.
    QCOMPARE(model->location(model->index(1, 0, top)), ShellLocation::fileSystem(HomeFolder()));
    QVERIFY(!model->hasChildren(model->index(2, 0, top))); // the tree shows nothing in Trash

    const QModelIndex computer = model->index(0, 0, top);
    QVERIFY(waitChildrenKnown(model, computer));
    // Checked for at least one row, since what else Computer holds may differ between machines.
    // The root comes first.
    QVERIFY(model->rowCount(computer) >= 1);
    QCOMPARE(model->location(model->index(0, 0, computer)), ShellLocation::fileSystem("/"));
    QCOMPARE(model->index(0, 0, computer).data().toString(), QString("/"));
}

void TestFolderTree::userMovesAreFollowedAfterAPause() {
    Tree tree;
    tree.view.show();
    tree.view.setFocus();
    QVERIFY(tree.open(path("a/b")));
    // The next visible row below a/b is a/b/c only once a/b is expanded and its children are read.
    // Otherwise the Down key would land on another folder.
    tree.view.expand(tree.current());
    QVERIFY(waitChildrenKnown(tree.model(), tree.current()));
    tree.events.clear();
    const int shownBefore = tree.shown.count();
    QTest::keyClick(&tree.view, Qt::Key_Down);    // onto a/b/c
    // Checked straight after the key press, before the event loop runs again, so the absence of a
    // "show" event proves that the list is told later. A user moving quickly through the tree thus
    // does not start a read for each row passed.
    QCOMPARE(tree.events, QStringList{"change"}); // the header follows at once, the list later
    QVERIFY(tree.waitShown(shownBefore + 1));
    QCOMPARE(tree.events, (QStringList{"change", "show " + QFile::decodeName(path("a/b/c"))}));
}

void TestFolderTree::goUp_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one level") << "a/b/c" << 1 << "a/b";
    QTest::newRow("two levels") << "a/b/c" << 2 << "a";
    QTest::newRow("root goes to Computer") << "/" << 1 << "Computer";
    // Far more levels than the path has: the climb ends at the top node and does not leave the
    // tree without a selection.
    QTest::newRow("stops at Desktop") << "a" << 1000 << "Desktop";
    // Follows the tree and not the disk: the parent of the home folder is Desktop here, not the
    // folder that contains it.
    QTest::newRow("home goes to Desktop") << "~" << 1 << "Desktop";
}

void TestFolderTree::goUp() {
    QFETCH(QString, from);
    QFETCH(int, levels);
    QFETCH(QString, expected);
    Tree tree;
    QVERIFY(tree.open(resolve(from)));
    QCOMPARE(tree.view.selectedLocation(), resolve(from));
    tree.events.clear();
    // The new selection is checked right after the call. Going up needs no folder to be read,
    // since the ancestors are already in the tree, and unlike a move by key it shows the folder
    // without a pause.
    tree.view.GoUp(levels);
    QCOMPARE(tree.view.selectedLocation(), resolve(expected));
    QCOMPARE(tree.events.size(), 2); // OnChange, then the list follows at once
    QCOMPARE(tree.events.first(), QString("change"));
    if (resolve(expected).isVirtual())
        QCOMPARE(tree.view.FolderPath(), QString());

    // From Desktop nothing happens.
    if (expected == "Desktop") {
        // There is no parent to go to, so the event count stays at 2 and Desktop stays selected.
        tree.view.GoUp(1);
        QCOMPARE(tree.events.size(), 2);
        QCOMPARE(tree.view.selectedLocation(), ShellLocation::desktop());
    }
}

void TestFolderTree::refreshTreeKeepsTheFolderAndIgnoresOpenPathMeanwhile() {
    Tree tree;
    tree.view.show();
    const QString folder = QFile::decodeName(path("a/b"));
    QVERIFY(tree.open(path("a/b")));
    tree.events.clear();
    const int shownBefore = tree.shown.count();

    QTest::keyClick(&tree.view, Qt::Key_F5);
    QVERIFY(tree.view.isRebuilding());
    // While the nodes are being replaced no folder is selected, so callers get an empty path and
    // must be ready for that during a rebuild.
    QCOMPARE(tree.view.FolderPath(), QString());
    tree.view.OpenPath(QFile::decodeName(path("gamma"))); // ignored while rebuilding
    QVERIFY(tree.waitShown(shownBefore + 1));
    QVERIFY(!tree.view.isRebuilding());
    QCOMPARE(tree.view.FolderPath(), folder);
    // A single pair of events, for the folder selected before. It shows that the request for gamma
    // was dropped and not merely put off until the rebuild was over.
    QCOMPARE(tree.events, (QStringList{"change", "show " + folder}));
}

void TestFolderTree::followsFoldersCreatedAndRemovedOnDisk() {
    Tree tree;
    tree.view.show();
    QVERIFY(tree.open(path("a")));
    FolderTreeModel* model = tree.model();
    // Rows are inserted and removed below while this index is in use, so it has to be one that the
    // model keeps up to date.
    const QPersistentModelIndex a = tree.current();
    tree.view.expand(a);
    QVERIFY(QTest::qWaitFor([&] { return model->childrenKnown(a); }, 10000));
    const QPersistentModelIndex b = model->findChild(a, ShellLocation::fileSystem(path("a/b")));
    tree.view.expand(b);
    QVERIFY(QTest::qWaitFor([&] { return model->childrenKnown(b); }, 10000));

    const ShellLocation fresh = ShellLocation::fileSystem(path("a/fresh"));
    makeFolder(fresh.path());
    // The change arrives through the watcher at a time the test cannot know, so this runs the
    // event loop and tries again until the node appears or ten seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(model->findChild(a, fresh).isValid(), 10000);
    QCOMPARE(childNames(model, a), (QStringList{"b", "fresh", "old"}));
    // The kept node kept what it had: its children and its expansion.
    QVERIFY(b.isValid());
    // The single child is c. Had the model thrown away all children of a and read them anew, b
    // would have become invalid and lost both its child and its expansion.
    QCOMPARE(model->rowCount(b), 1);
    QVERIFY(tree.view.isExpanded(b));
    QCOMPARE(tree.view.selectedLocation(), ShellLocation::fileSystem(path("a")));

    QVERIFY(::rmdir(fresh.path().constData()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model->findChild(a, fresh).isValid(), 10000);
    QCOMPARE(childNames(model, a), (QStringList{"b", "old"}));
}

void TestFolderTree::selectedFolderRemovedOnDiskSelectsItsAncestor() {
    Tree tree;
    tree.view.show();
    QVERIFY(tree.open(path("a/b/c")));
    tree.events.clear();
    // The inner folder goes first, because rmdir only removes an empty one.
    QVERIFY(::rmdir(path("a/b/c").constData()) == 0);
    QVERIFY(::rmdir(path("a/b").constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(tree.view.FolderPath(), QFile::decodeName(path("a")), 10000);
    // The watcher may see the two removals apart, passing through a/b on the way; never
    // through a sibling such as a/old.
    const QStringList last{"change", "show " + QFile::decodeName(path("a"))};
    const QStringList viaB{"change", "show " + QFile::decodeName(path("a/b")), "change",
                           "show " + QFile::decodeName(path("a"))};
    QVERIFY2(tree.events == last || tree.events == viaB, qPrintable(tree.events.join(", ")));
}

void TestFolderTree::rawNameThatIsNotUtf8() {
    Tree tree;
    const ShellLocation sub = ShellLocation::fileSystem(path("caf\xe9/sub"));
    QVERIFY(tree.open(sub));
    QCOMPARE(tree.view.selectedLocation(), sub);
    // The signal is compared by the bytes of its path. The shown text has already lost the
    // original byte, so a location rebuilt from that text would lead to a folder that does not
    // exist.
    QCOMPARE(tree.shown.first().first().value<ShellLocation>().path(), sub.path());
    QCOMPARE(tree.current().parent().data().toString(), QString::fromUtf8("caf\xe9"));
}

void TestFolderTree::renameInPlace() {
    Tree tree;
    tree.view.show();
    QVERIFY(tree.open(path("a/old")));
    tree.events.clear();
    FolderTreeModel* model = tree.model();
    // The node changes rows during the rename, and this index follows it to its new place.
    const QPersistentModelIndex node = tree.current();
    // "Aardvark" sorts before "b": the node moves up and stays selected.
    QVERIFY(model->setData(node, "Aardvark"));
    // The disk is checked without waiting, so setData must have done the rename by the time it
    // returns true.
    QVERIFY(QFileInfo(QFile::decodeName(path("a/Aardvark"))).isDir());
    QVERIFY(!QFileInfo::exists(QFile::decodeName(path("a/old"))));
    QCOMPARE(node.row(), 0);
    QCOMPARE(childNames(model, node.parent()), (QStringList{"Aardvark", "b"}));
    QCOMPARE(tree.view.FolderPath(), QFile::decodeName(path("a/Aardvark")));
    // The selected node is the same but its path is new, so the header and the list both have to
    // be told, once each.
    QCOMPARE(tree.events, (QStringList{"change", "show " + QFile::decodeName(path("a/Aardvark"))}));

    // F2 opens the editor on the selected node; a rebuild asked for meanwhile waits for
    // the edit to end.
    QTest::keyClick(&tree.view, Qt::Key_F2);
    QVERIFY(tree.view.isEditingName());
    tree.view.RefreshTree();
    QVERIFY(!tree.view.isRebuilding());
    // The editor takes the keyboard focus when it opens, which is how the test gets hold of it.
    // The check that it is not the view itself makes sure that Escape goes to the editor.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != &tree.view);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!tree.view.isEditingName());
    // Counted before the event loop runs again, since the postponed rebuild starts from there and
    // ends by showing the folder once more.
    const int shownBefore = tree.shown.count();
    QTRY_VERIFY(tree.view.isRebuilding());
    QVERIFY(tree.waitShown(shownBefore + 1));
    QCOMPARE(tree.view.FolderPath(), QFile::decodeName(path("a/Aardvark")));
}

void TestFolderTree::renameRefusesTakenAndInvalidNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("taken by a folder") << "b";
    QTest::newRow("taken by a file") << "note";
    QTest::newRow("slash") << "x/y";
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
}

void TestFolderTree::renameRefusesTakenAndInvalidNames() {
    QFETCH(QString, name);
    // Creates the file that the row "taken by a file" collides with. The tree shows no files, so
    // the clash cannot be seen among its nodes and has to be found on disk.
    const int fd = ::open(path("a/note").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Set up before the tree, so that it is in place for the message box the refused rename brings
    // up and outlives the view that causes it.
    MessageBoxCatcher boxes;
    Tree tree;
    tree.view.show();
    QVERIFY(tree.open(path("a/old")));
    FolderTreeModel* model = tree.model();
    QSignalSpy failed(model, &FolderTreeModel::renameFailed);
    QVERIFY(!model->setData(tree.current(), name));
    // A refusal is reported twice over: setData returns false to its caller, and renameFailed is
    // sent once for whoever shows the error.
    QCOMPARE(failed.count(), 1);
    QVERIFY(QFileInfo(QFile::decodeName(path("a/old"))).isDir());
    QVERIFY(QFileInfo(QFile::decodeName(path("a/b/c"))).isDir()); // not replaced
    QVERIFY(QFileInfo(QFile::decodeName(path("a/note"))).isFile());
    QCOMPARE(tree.view.FolderPath(), QFile::decodeName(path("a/old")));
    // The box comes some time after setData has returned, so the test waits for it. Exactly one is
    // expected, and its text must mention the folder by its present name.
    QTRY_COMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
    QVERIFY(boxes.seen().first().text.contains("old"));
}

DYRAFOLD_TEST_MAIN(TestFolderTree)
#include "tst_folder_tree.moc"
