// Guards the find window: masks, subfolders and contained text finding exactly what they
// should (a hit across two read chunks included), a symbolic link loop that must not make
// the search endless or list a folder twice, pipes that must not hang it, Stop that lets
// no late result in, and double-clicks that open files and show folders by their raw paths.

#include "DeepTrees.h"
#include "DialogFixtures.h"
#include "RecordingOpener.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileOpener.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TreeWalk.h"
#include "platform/shell/find/FindDialog.h"
#include "platform/shell/find/FindResultsModel.h"
#include "platform/shell/find/FindWindow.h"
#include "platform/shell/find/TextInFile.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr qsizetype Chunk = 256 * 1024; // the reader's chunk size

// root/
//   Notes.TXT      "hello world"
//   readme.md      "say HELLO"
//   pic.jpg        binary
//   pipe.txt       a FIFO: reading it would wait forever
//   sub/
//     deep.txt     "nothing here"
//     loop -> ..   a loop, never to be followed
//     far -> <outside>/  a link out of the tree, holding far.txt "hello": not followed either
//     inner/
//       big.txt    "needle" across the first two read chunks
//       \xff.txt   "hello" (a name that is not UTF-8)
void makeTree(const ScratchTree& tree, const ScratchTree& outside) {
    outside.file("far.txt", "hello");
    tree.file("Notes.TXT", "hello world");
    tree.file("readme.md", "say HELLO");
    tree.file("pic.jpg", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10));
    tree.fifo("pipe.txt");
    tree.folder("sub");
    tree.file("sub/deep.txt", "nothing here");
    tree.link("sub/loop", "..");
    tree.link("sub/far", outside.root());
    tree.folder("sub/inner");
    tree.file("sub/inner/big.txt", QByteArray(Chunk - 3, 'x') + "needle" + QByteArray(10, 'x'));
    tree.file("sub/inner/\xff.txt", "hello");
}

// Relative paths of what a search found, sorted.
QList<QByteArray> search(const ScratchTree& tree, const FindCriteria& base,
                         SearchProgress* progressOut = nullptr) {
    FindCriteria criteria = base;
    criteria.folder = tree.root();
    std::atomic<bool> stop{false};
    QList<QByteArray> found;
    SearchProgress progress;
    const bool done = SearchFiles(
        criteria, stop,
        [&](QList<FoundItem>&& items, const SearchProgress&) {
            for (const FoundItem& item : items)
                found << item.path().mid(tree.root().size() + 1);
        },
        progress);
    if (!done)
        found << "<stopped>";
    std::sort(found.begin(), found.end());
    if (progressOut)
        *progressOut = progress;
    return found;
}

FindDialog* openWindow(QWidget* owner, const QByteArray& folder, QList<QByteArray>* shown) {
    ShowFindWindow(owner, folder, [shown](const QByteArray& path) { *shown << path; });
    return owner->findChild<FindDialog*>();
}

void runSearch(FindDialog* dialog) {
    QSignalSpy finished(dialog, &FindDialog::searchFinished);
    QTest::mouseClick(dialog->findChild<QPushButton*>("find"), Qt::LeftButton);
    QVERIFY(finished.wait(30000));
}

int rowOf(FindDialog* dialog, const QByteArray& name) {
    for (int row = 0; row < dialog->results()->rowCount(); ++row)
        if (dialog->results()->item(row).name == name)
            return row;
    return -1;
}

void doubleClickRow(FindDialog* dialog, int row) {
    auto* view = dialog->findChild<QTreeView*>("results");
    const QModelIndex index = view->model()->index(row, 0);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

Q_DECLARE_METATYPE(FindCriteria)

class FindWindowTest : public QObject {
    Q_OBJECT
private slots:
    void findsWhatTheCriteriaSay_data() {
        QTest::addColumn<FindCriteria>("criteria");
        QTest::addColumn<QList<QByteArray>>("found");
        const auto byMask = [](const char* masks, bool subfolders = true) {
            FindCriteria c;
            c.masks = QString::fromUtf8(masks);
            c.subfolders = subfolders;
            return c;
        };
        const auto byText = [](const char* text, bool matchCase = false, const char* masks = "*") {
            FindCriteria c;
            c.masks = QString::fromUtf8(masks);
            c.text = text;
            c.matchCase = matchCase;
            return c;
        };
        QTest::newRow("mask, any case, into subfolders")
            << byMask("*.txt")
            << QList<QByteArray>{"Notes.TXT", "pipe.txt", "sub/deep.txt", "sub/inner/big.txt",
                                 "sub/inner/\xff.txt"};
        QTest::newRow("subfolders off")
            << byMask("*.txt", false) << QList<QByteArray>{"Notes.TXT", "pipe.txt"};
        QTest::newRow("several masks")
            << byMask(" *.md ; PIC.*") << QList<QByteArray>{"pic.jpg", "readme.md"};
        // The loop link is listed as what it is, and nothing below it.
        QTest::newRow("everything, each entry once")
            << byMask("") << QList<QByteArray>{"Notes.TXT",
                                               "pic.jpg",
                                               "pipe.txt",
                                               "readme.md",
                                               "sub",
                                               "sub/deep.txt",
                                               "sub/far",
                                               "sub/inner",
                                               "sub/inner/big.txt",
                                               "sub/inner/\xff.txt",
                                               "sub/loop"};
        QTest::newRow("folder by name") << byMask("in*") << QList<QByteArray>{"sub/inner"};
        QTest::newRow("text, any case")
            << byText("hello") << QList<QByteArray>{"Notes.TXT", "readme.md", "sub/inner/\xff.txt"};
        QTest::newRow("text, matching case")
            << byText("HELLO", true) << QList<QByteArray>{"readme.md"};
        QTest::newRow("text and mask") << byText("hello", false, "*.txt")
                                       << QList<QByteArray>{"Notes.TXT", "sub/inner/\xff.txt"};
        QTest::newRow("text across two chunks")
            << byText("needle") << QList<QByteArray>{"sub/inner/big.txt"};
        QTest::newRow("text never matches folders")
            << byText("in", false, "in*") << QList<QByteArray>{};
        QTest::newRow("text nowhere") << byText("absent") << QList<QByteArray>{};
    }
    void findsWhatTheCriteriaSay() {
        QFETCH(FindCriteria, criteria);
        QFETCH(QList<QByteArray>, found);
        ScratchTree tree, outside;
        makeTree(tree, outside);
        SearchProgress progress;
        QCOMPARE(search(tree, criteria, &progress), found);
        QCOMPARE(progress.found, qint64(found.size()));
        // root, sub and inner; following a link would add more, or never end.
        QCOMPARE(progress.foldersSearched, criteria.subfolders ? qint64(3) : qint64(1));
    }

    void unreadableFilesAreSkipped() {
        if (RunningAsRoot())
            QSKIP("root reads every file");
        ScratchTree tree;
        tree.file("locked.txt", "hello");
        tree.file("open.txt", "hello");
        QCOMPARE(::chmod(tree.path("locked.txt").constData(), 0), 0);
        FindCriteria criteria;
        criteria.text = "hello";
        QCOMPARE(search(tree, criteria), QList<QByteArray>{"open.txt"});
    }

    void textReaderStopsWhenAsked() {
        ScratchTree tree;
        tree.file("f", QByteArray(3 * Chunk, 'x') + "needle");
        std::atomic<bool> stop{false};
        QVERIFY(FileContainsText(tree.path("f"), "needle", true, stop));
        QVERIFY(FileContainsText(tree.path("f"), "NEEDLE", false, stop));
        QVERIFY(!FileContainsText(tree.path("f"), "NEEDLE", true, stop));
        stop = true;
        QVERIFY(!FileContainsText(tree.path("f"), "needle", true, stop));
    }

    // Deeper than a thread's stack and than PATH_MAX, with the soft limit of open files a
    // desktop session gives: the file at the bottom is found by name and text, by its whole
    // path, and no folder is left unread.
    void findsAtTheBottomOfDeepTrees_data() { AddDeepChainRows(); }
    void findsAtTheBottomOfDeepTrees() {
        const DeepChainCase deep;
        QVERIFY(deep.made());
        FindCriteria criteria;
        criteria.folder = deep.top();
        criteria.masks = QStringLiteral("bott*");
        criteria.text = "needle";
        std::atomic<bool> stop{false};
        QList<FoundItem> found;
        SearchProgress progress;
        QVERIFY(SearchFiles(
            criteria, stop,
            [&](QList<FoundItem>&& items, const SearchProgress&) { found += items; }, progress));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().path(), deep.deepest() + "/bottom");
        QCOMPARE(found.first().size, qint64(6));
        QCOMPARE(progress.foldersUnreadable, qint64(0));
        QCOMPARE(progress.foldersSearched, qint64(deep.levels() + 1));
    }

    // A stop is seen before the next entry: nothing more is visited.
    void walkStopsAtTheNextEntry() {
        ScratchTree tree, outside;
        makeTree(tree, outside);
        std::atomic<bool> stop{false};
        int visited = 0;
        WalkStats stats;
        const bool done = WalkTree(
            tree.root(), {}, stop,
            [&](const WalkEntry&) {
                ++visited;
                stop = true;
            },
            stats);
        QVERIFY(!done);
        QCOMPARE(visited, 1);
    }

    void windowShowsResultsAndStatus() {
        ScratchTree tree, outside;
        makeTree(tree, outside);
        QWidget owner;
        QList<QByteArray> shown;
        FindDialog* dialog = openWindow(&owner, tree.root(), &shown);
        QVERIFY(dialog && dialog->isVisible());
        QAbstractItemModelTester tester(dialog->results(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        dialog->findChild<QLineEdit*>("names")->setText("*.txt;*.md");
        dialog->findChild<QLineEdit*>("text")->setText("hello");
        runSearch(dialog);
        QCOMPARE(dialog->results()->rowCount(), 3);
        QCOMPARE(dialog->findChild<QLabel*>("status")->text(),
                 "Search done: 3 folders searched, 3 found");
        const int row = rowOf(dialog, "\xff.txt");
        QVERIFY(row >= 0);
        const QModelIndex folder = dialog->results()->index(row, FindResultsModel::Folder);
        QCOMPARE(folder.data().toString(), QString::fromUtf8(tree.path("sub/inner")));
        QVERIFY(!dialog->findChild<QPushButton*>("stop")->isEnabled());
        // A second search replaces the results.
        dialog->findChild<QCheckBox*>("subfolders")->setChecked(false);
        runSearch(dialog);
        QCOMPARE(dialog->results()->rowCount(), 2);
        QCOMPARE(dialog->findChild<QLabel*>("status")->text(),
                 "Search done: 1 folders searched, 2 found");
    }

    void vanishedFolderIsReported() {
        ScratchTree tree;
        tree.folder("gone");
        QWidget owner;
        QList<QByteArray> shown;
        FindDialog* dialog = openWindow(&owner, tree.path("gone"), &shown);
        QCOMPARE(::rmdir(tree.path("gone").constData()), 0);
        runSearch(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("status")->text(),
                 "Search done: 0 folders searched, 0 found (1 could not be read)");
    }

    // Stopping right after the start: whatever the worker found by then, none of it
    // reaches the window, and the status says the search was stopped.
    void stopLetsNoLateResultIn() {
        ScratchTree tree, outside;
        makeTree(tree, outside);
        QWidget owner;
        QList<QByteArray> shown;
        FindDialog* dialog = openWindow(&owner, tree.root(), &shown);
        QSignalSpy finished(dialog, &FindDialog::searchFinished);
        dialog->startSearch();
        QVERIFY(dialog->isSearching());
        QVERIFY(dialog->findChild<QPushButton*>("stop")->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>("stop"), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!dialog->isSearching());
        dialog->findChild<FileSearcher*>()->wait();
        QCoreApplication::processEvents(); // what the worker had posted
        QCOMPARE(dialog->results()->rowCount(), 0);
        QCOMPARE(finished.size(), 1);
        QVERIFY(dialog->findChild<QLabel*>("status")->text().startsWith("Search stopped: "));
        QVERIFY(dialog->findChild<QPushButton*>("find")->isEnabled());
    }

    void doubleClickOpensFilesAndShowsFolders() {
        ScratchTree tree, outside;
        makeTree(tree, outside);
        RecordingOpener opener;
        QWidget owner;
        QList<QByteArray> shown;
        FindDialog* dialog = openWindow(&owner, tree.root(), &shown);
        dialog->findChild<QLineEdit*>("names")->setText("*.txt;inner");
        runSearch(dialog);
        doubleClickRow(dialog, rowOf(dialog, "\xff.txt"));
        QCOMPARE(opener.opened, QList<QByteArray>{tree.path("sub/inner/\xff.txt")});
        QVERIFY(shown.isEmpty());
        doubleClickRow(dialog, rowOf(dialog, "inner"));
        QCOMPARE(shown, QList<QByteArray>{tree.path("sub/inner")});
        QCOMPARE(opener.opened.size(), 1);
    }

    // Closing during a search stops the worker and frees the window.
    void closingStopsTheSearch() {
        ScratchTree tree;
        for (int i = 0; i < 100; ++i) {
            const QByteArray folder = "d" + QByteArray::number(i);
            tree.folder(folder);
            for (int j = 0; j < 20; ++j)
                tree.file(folder + "/f" + QByteArray::number(j) + ".txt", "some text");
        }
        QWidget owner;
        QList<QByteArray> shown;
        QPointer<FindDialog> dialog = openWindow(&owner, tree.root(), &shown);
        dialog->findChild<QLineEdit*>("text")->setText("absent");
        dialog->startSearch();
        dialog->close();
        QTRY_VERIFY(!dialog);
    }
};

DYRAFOLD_TEST_MAIN(FindWindowTest)
#include "tst_find_window.moc"
