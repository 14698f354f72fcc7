// Guards the list model: what each row shows, which files a filter keeps, that changes made
// by other programs arrive without losing the user's selection, and that a rename in place
// never replaces another file.

#include "RawFiles.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A model under QAbstractItemModelTester, filled with a folder.
struct Fixture {
    // Must stay the first member: the tester and the spy below take its address as they are
    // initialised, and members are destroyed in reverse order, so both are gone before the model
    // is.
    FileListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy filled{&model, &FileListModel::fillComplete};

    // Covers file system folders; itemNames() sets the Computer folder on the model itself. The
    // result is false when the fill takes longer than waitFill() allows, so callers wrap it in
    // QVERIFY.
    bool show(const QByteArray& folder) {
        model.setChangePause(10);
        model.setFolder(ShellLocation::fileSystem(folder));
        return waitFill();
    }
    // Runs the event loop until one more fillComplete arrives, for at most ten seconds. The count
    // is taken on entry, so a fill that ended earlier does not satisfy it: call this once after
    // each step that starts a fill, and not after a step that starts none.
    bool waitFill() {
        const qsizetype before = filled.size();
        return filled.size() > before || filled.wait(10000);
    }
    // Raw bytes in row order, so one comparison checks both which entries are listed and how they
    // are sorted, even for names that are not UTF-8.
    QList<QByteArray> names() const {
        QList<QByteArray> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.rawName(r);
        return out;
    }
    // Gives -1 for a name that is not listed, which outsideChangesKeepSelection() uses to prove
    // that a deleted file is gone. The row is looked up afresh on each call, as rows move when the
    // list is refilled or sorted.
    int row(const QByteArray& name) const { return names().indexOf(name); }
    QString text(const QByteArray& name, int column) const {
        return model.index(row(name), column).data().toString();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test makes its own scratch folder and then its own Fixture, so no
// state passes between tests and the model is destroyed before the folder object it was reading
// from. Expected orders and counts are written out by hand, so a change to the default sort order
// shows up in several tests at once.
class FileListModelTest : public QObject {
    Q_OBJECT
private slots:
    void rowsShowNameSizeTypeAndRawIdentity() {
        ScratchDir dir;
        const QByteArray root = dir.path();
        QCOMPARE(::mkdir(root + "/sub", 0755), 0);
        QVERIFY(WriteFile(root + "/caf\xe9.txt", "x"));
        Fixture f;
        QVERIFY(f.show(root));
        // By name alone "caf" would come before "sub"; the folder is first because folders are
        // listed ahead of files.
        QCOMPARE(f.names(), (QList<QByteArray>{"sub", "caf\xe9.txt"}));

        const int cafe = f.row("caf\xe9.txt");
        // The byte E9 on its own is not valid UTF-8, so the text shown has U+FFFD in its place.
        // The raw role and the item's path must still carry the original byte, or the file could
        // not be reached from its row.
        QCOMPARE(f.model.index(cafe, NameColumn).data().toString(),
                 QStringLiteral("caf\uFFFD.txt"));
        QCOMPARE(f.model.index(cafe, NameColumn).data(FileListModel::RawNameRole).toByteArray(),
                 QByteArray("caf\xe9.txt"));
        QCOMPARE(f.model.shellItem(cafe).location.path(), root + "/caf\xe9.txt");
        // One byte takes the singular; the size table below covers the plural and the larger
        // units.
        QCOMPARE(f.text("caf\xe9.txt", SizeColumn), QStringLiteral("1 byte"));
        QVERIFY(!f.text("caf\xe9.txt", ModifiedColumn).isEmpty());
        QVERIFY(!f.model.index(cafe, NameColumn).data(Qt::DecorationRole).isNull());
        QCOMPARE(f.text("sub", SizeColumn), QString()); // folders show no size
        QCOMPARE(f.text("sub", TypeColumn), QStringLiteral("Folder"));
        QVERIFY(f.model.shellItem(f.row("sub")).folder);
        // Editing is what starts a rename, so the name cell allows it and the size cell does not.
        QVERIFY(f.model.flags(f.model.index(cafe, NameColumn)) & Qt::ItemIsEditable);
        QVERIFY(!(f.model.flags(f.model.index(cafe, SizeColumn)) & Qt::ItemIsEditable));
    }

    void sizeIsShownForHumans_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << qint64(0) << "0 bytes";
        QTest::newRow("under a kilobyte") << qint64(1023) << "1,023 bytes";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        // 1.5 KB keeps a decimal but 150 KB has none: the decimal is dropped for larger numbers.
        QTest::newRow("hundreds") << qint64(150 * 1024) << "150 KB";
        // 1,048,575 bytes is 1023.999 KB, which would round to 1024 KB; the unit has to be chosen
        // with rounding in mind to give 1.0 MB.
        QTest::newRow("rounds up a unit") << qint64(1024 * 1024 - 1) << "1.0 MB";
        // The cast comes first so that the whole product is computed in 64 bits; 5 * 1024 * 1024 *
        // 1024 does not fit in an int.
        QTest::newRow("gigabytes") << qint64(5) * 1024 * 1024 * 1024 << "5.0 GB";
    }
    void sizeIsShownForHumans() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        ScratchDir dir;
        const QByteArray file = dir.path() + "/f";
        // truncate() does not create files, so an empty one has to exist first.
        QVERIFY(WriteFile(file));
        QCOMPARE(::truncate(file.constData(), bytes), 0); // sparse: no disk used
        Fixture f;
        QVERIFY(f.show(dir.path()));
        QCOMPARE(f.text("f", SizeColumn), shown);
    }

    // Fixture: photos/ a.jpg B.JPG c.png d.txt noext
    void filterKeepsMatchingFilesAndAllFolders_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<QByteArray>>("shown");
        // The order matters too: the folder leads, and a.jpg comes before B.JPG because case is
        // ignored, whereas byte order would put the capital B first.
        const QList<QByteArray> all{"photos", "a.jpg", "B.JPG", "c.png", "d.txt", "noext"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("star") << "*" << all;
        // Keeps "noext" as well, although that name has no dot.
        QTest::newRow("star dot star") << "*.*" << all;
        QTest::newRow("one mask, any case")
            << "*.jpg" << QList<QByteArray>{"photos", "a.jpg", "B.JPG"};
        QTest::newRow("upper-case mask") << "*.PNG" << QList<QByteArray>{"photos", "c.png"};
        QTest::newRow("several masks")
            << "*.png;*.txt" << QList<QByteArray>{"photos", "c.png", "d.txt"};
        // The folder stays even when no file matches, so the user can still go down into it.
        QTest::newRow("nothing matches") << "*.gif" << QList<QByteArray>{"photos"};
    }
    void filterKeepsMatchingFilesAndAllFolders() {
        QFETCH(QString, filter);
        QFETCH(QList<QByteArray>, shown);
        ScratchDir dir;
        const QByteArray root = dir.path();
        QCOMPARE(::mkdir(root + "/photos", 0755), 0);
        for (const char* name : {"a.jpg", "B.JPG", "c.png", "d.txt", "noext"})
            QVERIFY(WriteFile(root + '/' + name));
        Fixture f;
        QVERIFY(f.show(root));
        f.model.setFilter(filter);
        // A new model has no filter, so setting the empty one changes nothing and starts no fill;
        // waiting here would run into the timeout and fail the test.
        if (!filter.isEmpty())
            QVERIFY(f.waitFill());
        QCOMPARE(f.names(), shown);
    }

    void sameFilterDoesNothingNewFilterRefills() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        Fixture f;
        QVERIFY(f.show(dir.path()));
        f.model.setFilter("*.txt");
        QVERIFY(f.waitFill());
        const qsizetype fills = f.filled.size();
        f.model.setFilter("*.txt");
        // The count below is not enough by itself: a refill finishes later, through the event
        // loop, so one just started would not have been counted yet.
        QVERIFY(!f.model.isFilling());
        QCOMPARE(f.filled.size(), fills);
    }

    // Another program changes the folder while the user has selected items: the list
    // follows, and the selection and current item stay on the same entries.
    void outsideChangesKeepSelection_data() {
        QTest::addColumn<int>("created"); // many scattered new files take the reordering path
        QTest::newRow("a few") << 1;
        QTest::newRow("many") << 600;
    }
    void outsideChangesKeepSelection() {
        QFETCH(int, created);
        ScratchDir dir;
        const QByteArray root = dir.path();
        for (const char* name : {"b.txt", "d.txt", "f.txt", "h.txt"})
            QVERIFY(WriteFile(root + '/' + name));
        Fixture f;
        QVERIFY(f.show(root));
        QItemSelectionModel selection(&f.model);
        selection.select(f.model.index(f.row("d.txt"), 0), QItemSelectionModel::Select);
        // NoUpdate moves the current item without touching the selection, so the two sit on
        // different files and are checked separately.
        selection.setCurrentIndex(f.model.index(f.row("f.txt"), 0), QItemSelectionModel::NoUpdate);

        // Sorts ahead of everything, so the surviving rows all shift. With one new file d.txt
        // moves from row 1 to row 2, and a selection kept by row number would end up on b.txt.
        QVERIFY(WriteFile(root + "/a.txt"));
        // Starts at 1 because a.txt is the first of the created files. Odd numbers give c1, c3 and
        // so on, between b.txt and d.txt; even ones give g2, g4, between f.txt and h.txt. The new
        // rows therefore fall into separate places instead of one block.
        for (int i = 1; i < created; ++i)
            QVERIFY(WriteFile(root + (i % 2 ? "/c" : "/g") + QByteArray::number(i)));
        QCOMPARE(::unlink(root + "/h.txt"), 0);
        QVERIFY(f.waitFill());
        // Four files at the start, one deleted, so 3 + created remain: 4 or 603. The count is
        // retried because the changes may arrive in more than one batch, and the first fill may
        // end before the last file is seen.
        QTRY_COMPARE(f.model.rowCount(), 3 + created);

        QCOMPARE(f.row("h.txt"), -1);
        const QModelIndexList selected = selection.selectedIndexes();
        // Exactly one: rows inserted around the selected file must not join the selection.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(f.model.rawName(selected.first().row()), QByteArray("d.txt"));
        QCOMPARE(f.model.rawName(selection.currentIndex().row()), QByteArray("f.txt"));
    }

    void sortKeepsSelection() {
        ScratchDir dir;
        const QByteArray root = dir.path();
        // Sizes of 3, 1 and 2 bytes make the order by size differ from the order by name, so "a"
        // has to travel from row 0 to row 2.
        QVERIFY(WriteFile(root + "/a", "333"));
        QVERIFY(WriteFile(root + "/b", "1"));
        QVERIFY(WriteFile(root + "/c", "22"));
        Fixture f;
        QVERIFY(f.show(root));
        QItemSelectionModel selection(&f.model);
        selection.select(f.model.index(f.row("a"), 0), QItemSelectionModel::Select);
        // Connected before sort() so that no signal is missed. wait() counts emissions that come
        // after it is called, so this test also relies on sort() delivering the new order through
        // the event loop.
        QSignalSpy layout(&f.model, &QAbstractItemModel::layoutChanged);
        f.model.sort(SizeColumn, Qt::AscendingOrder);
        QVERIFY(layout.wait());
        QCOMPARE(f.names(), (QList<QByteArray>{"b", "c", "a"}));
        QCOMPARE(selection.selectedIndexes().size(), 1);
        QCOMPARE(selection.selectedIndexes().first().row(), 2);
        QCOMPARE(f.model.sortOrder().column, int(SizeColumn));
    }

    void renameInPlaceKeepsTheItemSelected() {
        ScratchDir dir;
        const QByteArray root = dir.path();
        QVERIFY(WriteFile(root + "/caf\xe9.txt", "coffee"));
        QVERIFY(WriteFile(root + "/m.txt"));
        Fixture f;
        QVERIFY(f.show(root));
        QItemSelectionModel selection(&f.model);
        // A plain index, good only while no row moves. It is not used after the rename below; from
        // there the row is read from the selection.
        const QModelIndex cafe = f.model.index(f.row("caf\xe9.txt"), 0);
        selection.select(cafe, QItemSelectionModel::Select);

        // Committing the shown name unchanged must not turn the raw byte into U+FFFD.
        QVERIFY(!f.model.setData(cafe, cafe.data(Qt::EditRole)));
        QCOMPARE(ReadFile(root + "/caf\xe9.txt"), QByteArray("coffee"));

        // The new name sorts after m.txt, so the item also changes rows, from 0 to 1, and the
        // selection has to follow it there.
        QVERIFY(f.model.setData(cafe, QStringLiteral("zebra.txt")));
        QVERIFY(f.waitFill());
        QCOMPARE(f.names(), (QList<QByteArray>{"m.txt", "zebra.txt"}));
        // The content shows that the old file was moved to the new name, not that an empty one was
        // created.
        QCOMPARE(ReadFile(root + "/zebra.txt"), QByteArray("coffee"));
        QCOMPARE(selection.selectedIndexes().size(), 1);
        QCOMPARE(f.model.rawName(selection.selectedIndexes().first().row()),
                 QByteArray("zebra.txt"));
    }

    // Three ways a typed name is refused: the target exists, it contains a separator, or it is
    // reserved. The full message is compared, as it is what tells the user which name failed and
    // why.
    void renameNeverReplaces_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing file") << "b.txt"
                                       << "Cannot rename \"a.txt\" to \"b.txt\": File exists";
        QTest::newRow("slash") << "x/y"
                               << "Cannot rename \"a.txt\" to \"x/y\": A name cannot contain \"/\"";
        QTest::newRow("dot dot") << ".."
                                 << "Cannot rename \"a.txt\" to \"..\": That name is reserved";
    }
    void renameNeverReplaces() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScratchDir dir;
        const QByteArray root = dir.path();
        QVERIFY(WriteFile(root + "/a.txt", "first"));
        QVERIFY(WriteFile(root + "/b.txt", "second"));
        Fixture f;
        QVERIFY(f.show(root));
        // Stays empty if nothing is thrown, so a rename that wrongly succeeds fails at the
        // comparison with the message.
        QString caught;
        try {
            // A refused rename is reported by throwing Failure; a false result, as in
            // renameInPlaceKeepsTheItemSelected(), means the name was unchanged.
            f.model.setData(f.model.index(f.row("a.txt"), 0), typed);
        } catch (const Failure& failure) {
            caught = failure.message();
        }
        QCOMPARE(caught, message);
        // Both files are read back, since a replacing rename would leave "first" in b.txt and no
        // a.txt.
        QCOMPARE(ReadFile(root + "/a.txt"), QByteArray("first"));
        QCOMPARE(ReadFile(root + "/b.txt"), QByteArray("second"));
    }

    void itemNames_data() {
        QTest::addColumn<QString>("folder"); // "computer" for the virtual folder
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << "fs"
                              << "a.txt";
        // The root is listed as a row but has an empty item name, so code that uses ItemName()
        // must cope with an empty result.
        QTest::newRow("the root in Computer") << "computer"
                                              << "";
    }
    void itemNames() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        Fixture f;
        if (folder == "computer") {
            f.model.setFolder(ShellLocation::computer());
            QVERIFY(f.waitFill());
            QVERIFY(f.model.rowCount() > 0);
            QCOMPARE(f.model.shellItem(0).location, ShellLocation::fileSystem("/"));
            // The root cannot be renamed, so even its name cell refuses editing.
            QVERIFY(!(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable));
        } else {
            QVERIFY(f.show(dir.path()));
        }
        QCOMPARE(ItemName(f.model.shellItem(0)), name);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the meta-object code would be missing at link time.
DYRAFOLD_TEST_MAIN(FileListModelTest)
#include "tst_file_list_model.moc"
