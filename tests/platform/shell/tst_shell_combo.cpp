// Guards the path combo: it shows the folder with every folder above it, each at its own
// level, and Desktop's other places; choosing an entry sends the linked tree there.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/NamespacePlaces.h"
#include "platform/shell/TPTShellCombo.h"
#include "platform/shell/TPTShellTree.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the combo as the tests compare it. The defaulted equality lets QCOMPARE check whole
// lists, so a missing row, a wrong order and a wrong level all fail.
struct Entry {
    QString name;
    int level;
    friend bool operator==(const Entry&, const Entry&) = default;
};

QList<Entry> entries(const TPTShellCombo& combo) {
    QList<Entry> result;
    for (int i = 0; i < combo.count(); ++i)
        result << Entry{combo.itemText(i), combo.levelAt(i)};
    return result;
}

} // namespace

namespace QTest {
// QCOMPARE prints the first differing element through this, for example usr@3 for the row "usr" at
// level 3. The test library frees the returned string with delete[], hence qstrdup.
template <> char* toString(const Entry& entry) {
    return qstrdup(QStringLiteral("%1@%2").arg(entry.name).arg(entry.level).toUtf8().constData());
}
} // namespace QTest

class TestShellCombo : public QObject {
    Q_OBJECT

private slots:
    void showsTheFolderAndItsAncestors_data();
    void showsTheFolderAndItsAncestors();
    void choosingAnEntrySendsTheTreeThere();
};

void TestShellCombo::showsTheFolderAndItsAncestors_data() {
    QTest::addColumn<ShellLocation>("folder");
    QTest::addColumn<QList<Entry>>("expected");
    QTest::addColumn<int>("current");
    const QList<Entry> top{{"Desktop", 0}, {"Computer", 1}};
    // The chain from "/" down goes between Computer and Home, each folder one level below its
    // parent. "doc" lands in row 5, and Home and Trash move down to rows 6 and 7.
    QTest::newRow("deep folder")
        << ShellLocation::fileSystem("/usr/share/doc")
        << (top +
            QList<Entry>{{"/", 2}, {"usr", 3}, {"share", 4}, {"doc", 5}, {"Home", 1}, {"Trash", 1}})
        << 5;
    QTest::newRow("root") << ShellLocation::fileSystem("/")
                          << (top + QList<Entry>{{"/", 2}, {"Home", 1}, {"Trash", 1}}) << 2;
    // A folder inside home hangs under Home, not under Computer and "/". Row and level differ
    // here: Music is at level 2 but in row 3, after Desktop, Computer and Home.
    QTest::newRow("inside home") << ShellLocation::fileSystem(HomeFolder() + "/Music")
                                 << (top + QList<Entry>{{"Home", 1}, {"Music", 2}, {"Trash", 1}})
                                 << 3;
    QTest::newRow("computer") << ShellLocation::computer()
                              << (top + QList<Entry>{{"Home", 1}, {"Trash", 1}}) << 1;
    QTest::newRow("trash") << ShellLocation::trash()
                           << (top + QList<Entry>{{"Home", 1}, {"Trash", 1}}) << 3;
    QTest::newRow("desktop") << ShellLocation::desktop()
                             << (top + QList<Entry>{{"Home", 1}, {"Trash", 1}}) << 0;
}

void TestShellCombo::showsTheFolderAndItsAncestors() {
    QFETCH(ShellLocation, folder);
    QFETCH(QList<Entry>, expected);
    QFETCH(int, current);
    TPTShellCombo combo;
    QAbstractItemModelTester tester(combo.model());
    combo.showFolder(ShellLocation::fileSystem("/tmp")); // replaced, not added to
    // Made after the first showFolder, so it counts just the signals of the call under test.
    QSignalSpy chosen(&combo, &TPTShellCombo::folderChosen);
    combo.showFolder(folder);
    QCOMPARE(entries(combo), expected);
    QCOMPARE(combo.currentIndex(), current);
    QCOMPARE(combo.locationAt(current), folder);
    QCOMPARE(chosen.count(), 0); // showing is not choosing
}

void TestShellCombo::choosingAnEntrySendsTheTreeThere() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("a/b"));
    const QByteArray b = QFile::encodeName(dir.path()) + "/a/b";
    TPTShellTree tree;
    QAbstractItemModelTester tester(tree.folderModel());
    TPTShellCombo combo;
    // The two connections form a circle: the tree's folder is shown in the combo, and a choice in
    // the combo goes back to the tree. It ends because showFolder emits no folderChosen, which the
    // test above checks.
    QObject::connect(&tree, &TPTShellTree::folderToShow, &combo, &TPTShellCombo::showFolder);
    QObject::connect(&combo, &TPTShellCombo::folderChosen, &tree, &TPTShellTree::OpenLocation);
    QSignalSpy shown(&tree, &TPTShellTree::folderToShow);
    QSignalSpy chosen(&combo, &TPTShellCombo::folderChosen);
    tree.OpenLocation(ShellLocation::fileSystem(b));
    QVERIFY(shown.wait(10000));
    QCOMPARE(combo.shownFolder(), ShellLocation::fileSystem(b));
    QCOMPARE(combo.currentText(), QString("b"));

    // The entry above the current one is the folder's parent.
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Up);
    // The choice is emitted during the key click, so it can be checked at once. The tree may
    // follow later, which is why its path is waited for below.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().value<ShellLocation>(),
             ShellLocation::fileSystem(QFile::encodeName(dir.path()) + "/a"));
    QTRY_COMPARE(tree.FolderPath(), dir.path() + "/a");
    QCOMPARE(combo.currentText(), QString("a"));

    // Virtual entries: the first is Desktop, the next Computer.
    QTest::keyClick(&combo, Qt::Key_Home);
    QTRY_COMPARE(tree.selectedLocation(), ShellLocation::desktop());
    QTest::keyClick(&combo, Qt::Key_Down);
    QTRY_COMPARE(tree.selectedLocation(), ShellLocation::computer());
    // Computer is a place without a path in the file system, so the path is empty although a
    // location is selected.
    QCOMPARE(tree.FolderPath(), QString());
    QCOMPARE(combo.currentText(), QString("Computer"));
}

DYRAFOLD_TEST_MAIN(TestShellCombo)
#include "tst_shell_combo.moc"
