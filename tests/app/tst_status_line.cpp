// The status lines: folder totals with the free space, selection totals, the folder without
// a file-system path, and silence while the window is built. The totals come from the sizes
// the listing read, kept up to date as the list and its selection change: files resized or
// deleted on disk count as listed until the list hears of it.

#include "PaneDriving.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "panes/FormatByteSize.h"
#include "panes/PaneTotals.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, int bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// What the status line must show for the selection, worked out from scratch: every row the
// selection holds, with the size its listing read.
PaneItemCount listedSelection(const TPTShellList& list) {
    PaneItemCount count;
    for (int row = 0; row < list.count(); ++row) {
        if (!list.isSelected(row))
            continue;
        ++count.objects;
        const ShellItemData item = list.ItemData(row);
        if (!item.folder && item.size > 0)
            count.bytes += item.size;
    }
    return count;
}

struct Fixture {
    QTemporaryDir dir;
    TFormMain form;
    TFolderPane* pane;
    Fixture() {
        QFile::remove(UserStorePath());
        form.FormCreate({"dyrafold"});
        form.show();
        pane = form.pane1();
    }
    // Shows the folder in pane 1 and waits for its totals.
    void show(const ShellLocation& folder) {
        QSignalSpy filled(pane->list, &TPTShellList::OnFillComplete);
        pane->tree->OpenLocation(folder);
        QTRY_VERIFY(pane->list->folder() == folder && !filled.isEmpty());
        QTRY_VERIFY(!pane->list->model()->isFilling());
    }
    void showTemp() { show(ShellLocation::fileSystem(QFile::encodeName(dir.path()))); }
    QString objects() const { return pane->objectsLabel->text(); }
    QString details() const { return pane->detailsLabel->text(); }
    QString freeSpace() const { return FormatByteSize(QStorageInfo(dir.path()).bytesAvailable()); }
    QAbstractItemView* view() const { return pane->list->currentView(); }
    int row(const QString& name) const { return IndexOf(pane->list, QFile::encodeName(name)); }
    void click(const QString& name, Qt::KeyboardModifiers modifiers) {
        const QModelIndex index = pane->list->model()->index(row(name), 0);
        QVERIFY(index.isValid());
        view()->scrollTo(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers,
                          view()->visualRect(index).center());
    }
    // Any key released in the list counts the selection again; Shift changes nothing else.
    void releaseShift() { QTest::keyClick(view(), Qt::Key_Shift); }
    // The folder totals' right box: the bytes, then the free space.
    bool showsFolderBytes(const QString& bytes) const {
        return details().startsWith(bytes + QStringLiteral(" (Disk Free : "));
    }
    // Sets the size of a file on disk behind the list's back.
    void resizeOnDisk(const QString& name, int bytes) {
        QVERIFY(QFile::resize(dir.filePath(name), bytes));
    }
    void select(const QStringList& names) {
        QItemSelectionModel* selection = pane->list->selectionModel();
        selection->clearSelection();
        for (int i = 0; i < pane->list->count(); ++i)
            if (names.contains(QString::fromUtf8(pane->list->ItemData(i).name)))
                selection->select(pane->list->model()->index(i, 0), QItemSelectionModel::Select);
        form.PTShellList1Click();
    }
};

} // namespace

class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void folderTotals_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QList<int>>("fileSizes");
        QTest::addColumn<QString>("objects");
        QTest::addColumn<QString>("bytes"); // before " (Disk Free : ...)"; empty: no details
        QTest::newRow("empty folder") << QStringList{} << QList<int>{} << ""
                                      << "";
        QTest::newRow("only subfolders")
            << QStringList{"a", "b", "c"} << QList<int>{} << "3 Object(s)"
            << "";
        QTest::newRow("files of no bytes") << QStringList{} << QList<int>{0, 0} << "2 Object(s)"
                                           << "";
        QTest::newRow("files and a folder")
            << QStringList{"sub"} << QList<int>{1000, 536} << "3 Object(s)"
            << "1.5 Kb";
    }
    void folderTotals() {
        QFETCH(QStringList, folders);
        QFETCH(QList<int>, fileSizes);
        QFETCH(QString, objects);
        QFETCH(QString, bytes);
        Fixture f;
        for (const QString& folder : folders)
            QDir(f.dir.path()).mkdir(folder);
        for (int i = 0; i < fileSizes.size(); ++i)
            writeFile(f.dir.filePath(QStringLiteral("file%1.dat").arg(i)), fileSizes[i]);
        f.showTemp();
        QCOMPARE(f.objects(), objects);
        // Other programs (and tests run beside this one) change the free space meanwhile: its
        // figure is checked for its form, the rest exactly.
        if (bytes.isEmpty())
            QCOMPARE(f.details(), QString());
        else
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(bytes) +
                                        R"( \(Disk Free : [0-9.]+ [A-Za-z]+\)$)")
                         .match(f.details())
                         .hasMatch(),
                     qPrintable(f.details() + " / " + f.freeSpace()));
    }

    void selectionTotals() {
        Fixture f;
        QDir(f.dir.path()).mkdir("sub");
        writeFile(f.dir.filePath("a.dat"), 1000);
        writeFile(f.dir.filePath("b.dat"), 24);
        writeFile(f.dir.filePath("c.dat"), 5);
        f.showTemp();

        f.select({"a.dat", "b.dat"});
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), QStringLiteral("1 Kb"));
        QVERIFY(f.pane->list->currentView()->hasFocus() || !f.form.isActiveWindow());

        f.select({"sub"});
        QCOMPARE(f.objects(), QStringLiteral("1 Object(s) selected"));
        QCOMPARE(f.details(), QString());

        // Nothing selected: the folder totals come back.
        f.select({});
        QVERIFY(f.objects().endsWith(QStringLiteral(" Object(s)")));
        QVERIFY(f.details().contains(QStringLiteral("(Disk Free : ")));
    }

    // Each gesture changes the selection by ranges (Ctrl+A one range of every row, a click
    // after it two ranges let go, Shift+Up one row given back...); the totals follow them,
    // from the sizes the listing read: the files are emptied on disk after the listing, and
    // the status line must not notice.
    void selectionTotalsFollowTheGestures_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("gestures");
        QTest::addColumn<int>("selected"); // rows selected after them, of sub and f0 to f9
        QTest::newRow("select all, icons") << 0 << "ctrl+a" << 11;
        QTest::newRow("select all, details") << 3 << "ctrl+a" << 11;
        QTest::newRow("click after select all") << 0 << "ctrl+a; ctrl+click f4; click f4" << 1;
        QTest::newRow("ctrl-click after select all, details") << 3 << "ctrl+a; ctrl+click f4" << 10;
        QTest::newRow("ctrl-clicks add and take")
            << 0 << "click f1; ctrl+click f5; ctrl+click sub; ctrl+click f1" << 2;
        QTest::newRow("shift-click range, details") << 3 << "click f2; shift+click f8" << 7;
        QTest::newRow("shift range shrunk by keys, details")
            << 3 << "click f2; shift+click f8; shift+up; shift+up" << 5;
        QTest::newRow("range deselected") << 0 << "ctrl+a; deselect f2-f6; shift" << 6;
        QTest::newRow("everything deselected") << 0 << "ctrl+a; deselect sub-f9; shift" << 0;
    }
    void selectionTotalsFollowTheGestures() {
        QFETCH(int, style);
        QFETCH(QString, gestures);
        QFETCH(int, selected);
        Fixture f;
        QDir(f.dir.path()).mkdir("sub");
        QStringList files;
        for (int k = 0; k < 10; ++k) {
            files << QStringLiteral("f%1").arg(k);
            writeFile(f.dir.filePath(files.last()), 1000 * (k + 1) + 7 * k);
        }
        f.showTemp();
        f.form.show();
        if (style == 3)
            f.form.Details1Click();
        for (const QString& name : files)
            f.resizeOnDisk(name, 0);

        for (const QString& gesture : gestures.split(u';')) {
            const QStringList words = gesture.trimmed().split(u' ');
            const QString& what = words.first();
            if (what == "ctrl+a") {
                QTest::keyClick(f.view(), Qt::Key_A, Qt::ControlModifier);
            } else if (what.endsWith("click")) {
                const Qt::KeyboardModifiers modifiers =
                    what.startsWith("ctrl")    ? Qt::ControlModifier
                    : what.startsWith("shift") ? Qt::ShiftModifier
                                               : Qt::NoModifier;
                f.click(words.at(1), modifiers);
            } else if (what == "shift+up") {
                QTest::keyClick(f.view(), Qt::Key_Up, Qt::ShiftModifier);
            } else if (what == "shift") {
                f.releaseShift();
            } else if (what == "deselect") {
                const QStringList ends = words.at(1).split(u'-');
                FileListModel* model = f.pane->list->model();
                f.pane->list->selectionModel()->select(
                    QItemSelection(model->index(f.row(ends[0]), 0),
                                   model->index(f.row(ends[1]), ListColumnCount - 1)),
                    QItemSelectionModel::Deselect);
            } else {
                QFAIL(qPrintable("unknown gesture " + gesture));
            }
        }

        const PaneItemCount expected = listedSelection(*f.pane->list);
        QCOMPARE(expected.objects, qint64(selected));
        if (expected.objects == 0) {
            // Nothing selected: the folder totals, as listed.
            QCOMPARE(f.objects(), QStringLiteral("11 Object(s)"));
            QVERIFY2(f.showsFolderBytes(FormatByteSize(55315)), qPrintable(f.details()));
            return;
        }
        QCOMPARE(f.objects(), ObjectCountText(expected.objects, true));
        QCOMPARE(f.details(), expected.bytes == 0 ? QString() : FormatByteSize(expected.bytes));
    }

    // The folder totals come from the listing, not from asking the file system again after
    // every fill or loss of focus: a file grown on disk counts as listed until the list reads
    // it anew, and from then on with its new size, in the folder totals and the selection's.
    void totalsKeepTheListedSizeUntilTheListRereads() {
        Fixture f;
        writeFile(f.dir.filePath("a.dat"), 1000);
        writeFile(f.dir.filePath("b.dat"), 24);
        f.showTemp();
        QVERIFY2(f.showsFolderBytes("1 Kb"), qPrintable(f.details()));
        f.click("a.dat", Qt::NoModifier);
        f.click("b.dat", Qt::ControlModifier);
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), QStringLiteral("1 Kb"));

        f.resizeOnDisk("a.dat", 5000);
        f.releaseShift();
        QCOMPARE(f.details(), QStringLiteral("1 Kb"));
        f.form.ShowPaneTotals(*f.pane); // as leaving the list does
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s)"));
        QVERIFY2(f.showsFolderBytes("1 Kb"), qPrintable(f.details()));

        // F5 reads the folder again: the row changes in place and keeps its selection.
        QSignalSpy filled(f.pane->list, &TPTShellList::OnFillComplete);
        QTest::keyClick(f.view(), Qt::Key_F5);
        QVERIFY(filled.wait(10000));
        QVERIFY2(f.showsFolderBytes(FormatByteSize(5024)), qPrintable(f.details()));
        f.releaseShift();
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), FormatByteSize(5024));
    }

    // A selected file deleted by another program counts, with its listed size, until the
    // list drops it; then the selection holds the others and the folder totals lose it.
    void selectedFileDeletedCountsUntilTheListDropsIt() {
        Fixture f;
        writeFile(f.dir.filePath("a.dat"), 3000);
        writeFile(f.dir.filePath("b.dat"), 200);
        writeFile(f.dir.filePath("c.dat"), 30);
        writeFile(f.dir.filePath("d.dat"), 4);
        f.showTemp();
        f.click("a.dat", Qt::NoModifier);
        f.click("c.dat", Qt::ShiftModifier);
        QCOMPARE(f.objects(), QStringLiteral("3 Object(s) selected"));
        QCOMPARE(f.details(), FormatByteSize(3230));

        QSignalSpy filled(f.pane->list, &TPTShellList::OnFillComplete);
        QVERIFY(QFile::remove(f.dir.filePath("a.dat")));
        f.releaseShift();
        QCOMPARE(f.objects(), QStringLiteral("3 Object(s) selected"));
        QCOMPARE(f.details(), FormatByteSize(3230));

        QVERIFY(filled.wait(10000)); // the folder watch
        QTRY_COMPARE(f.pane->list->count(), 3);
        QCOMPARE(f.objects(), QStringLiteral("3 Object(s)"));
        QVERIFY2(f.showsFolderBytes(FormatByteSize(234)), qPrintable(f.details()));
        f.releaseShift();
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), FormatByteSize(230));
    }

    void aFolderWithoutAPathCountsOnly() {
        Fixture f;
        f.show(ShellLocation::desktop()); // Computer, Home, Trash and the desktop folder's items
        QCOMPARE(f.objects(), QStringLiteral("%1 Object(s)").arg(f.pane->list->count()));
        QCOMPARE(f.details(), QString());
        QVERIFY(f.pane->list->count() >= 3);
        f.pane->list->selectionModel()->select(f.pane->list->model()->index(0, 0),
                                               QItemSelectionModel::Select);
        f.pane->list->selectionModel()->select(f.pane->list->model()->index(1, 0),
                                               QItemSelectionModel::Select);
        f.form.PTShellList1Click();
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), QString());
    }

    void silentWhileTheWindowIsBuilt() {
        QFile::remove(UserStorePath());
        TFormMain form;
        form.pane1()->objectsLabel->setText("marker");
        bool silent = false;
        connect(&form, &TFormMain::creationStepStarted, this, [&](int step) {
            if (step != 9)
                return;
            form.pane1()->objectsLabel->setText("marker");
            form.ShowPaneTotals(*form.pane1());
            silent = form.pane1()->objectsLabel->text() == QLatin1String("marker");
        });
        form.FormCreate({"dyrafold"});
        QVERIFY(silent);
        QCOMPARE(form.pane1()->objectsLabel->text(), QString()); // written by the last step
    }
};

DYRAFOLD_TEST_MAIN(StatusLineTest)
#include "tst_status_line.moc"
