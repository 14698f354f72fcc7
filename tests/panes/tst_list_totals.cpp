// The status line's running totals. RowBytes against a plain vector, through block splits,
// emptied blocks and repacking; ListTotals against a count from scratch after each of many
// random changes of a real list: selections by range, toggles and rows, files created,
// resized and deleted and read again, new sort orders.

#include "FaultFixtures.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "panes/ListTotals.h"
#include "panes/RowBytes.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <numeric>
#include <vector>

namespace {

// The selection counted row by row, with the sizes the list holds.
PaneItemCount countedAfresh(const TPTShellList& list, bool all) {
    PaneItemCount count;
    for (int row = 0; row < list.count(); ++row) {
        // With all set, every row counts; otherwise only the selected ones.
        if (!all && !list.isSelected(row))
            continue;
        ++count.objects;
        // A folder counts as an object but adds no bytes, and a negative size counts as 0. A
        // folder and a file of 500 bytes give 2 objects and 500 bytes.
        count.bytes += list.model()->isFolder(row) ? 0 : qMax(list.ItemData(row).size, qint64(0));
    }
    return count;
}

} // namespace

class ListTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void rowBytesMatchesAPlainVector() {
        // The fixed seed gives the same steps on every run, so a failure can be repeated.
        QRandomGenerator random(13);
        RowBytes rows;
        std::vector<qint64> plain;
        const auto bytes = [&random] {
            return qint64(random.bounded(1000000));
        };
        // Of ten draws, three insert, three remove, one sets a value and three change nothing. An
        // empty list always inserts, since there is no row to remove or set. The checks after the
        // change run in every step.
        for (int step = 0; step < 4000; ++step) {
            const int n = int(plain.size());
            const int op = random.bounded(10);
            if (op < 3 || n == 0) {
                // Mostly a few rows, now and then a run of thousands (the first fill).
                const int count =
                    random.bounded(10) == 0 ? random.bounded(1, 5000) : random.bounded(1, 4);
                // The bound is n + 1 so that rows can also go after the last one: with 5 rows,
                // positions 0 to 5 are possible.
                const int at = random.bounded(n + 1);
                // The values are drawn first and kept, so that both containers get the same ones.
                // The function given to insert() is asked by position within the new run, from 0,
                // not by row.
                std::vector<qint64> added(static_cast<size_t>(count));
                for (qint64& value : added)
                    value = bytes();
                rows.insert(at, count, [&added](int k) { return added[size_t(k)]; });
                plain.insert(plain.begin() + at, added.begin(), added.end());
            } else if (op < 6) {
                const int first = random.bounded(n);
                // One removal in eight may take anything up to the whole rest, which can empty
                // blocks: with n = 10 and first = 4 it takes 1 to 6 rows. The others take 1 to 3,
                // cut off at the end of the list.
                const int count = random.bounded(8) == 0 ? random.bounded(1, n - first + 1)
                                                         : qMin(n - first, random.bounded(1, 4));
                rows.remove(first, count);
                plain.erase(plain.begin() + first, plain.begin() + first + count);
            } else if (op < 7) {
                const int row = random.bounded(n);
                const qint64 value = bytes();
                // set() returns the change in bytes, so going from 300 to 500 gives 200. The plain
                // vector must still hold the old value here and is updated afterwards.
                QCOMPARE(rows.set(row, value), value - plain[size_t(row)]);
                plain[size_t(row)] = value;
            }
            QCOMPARE(rows.size(), int(plain.size()));
            // The qint64 start value makes accumulate add in 64 bits; a plain 0 would make it add
            // in int.
            QCOMPARE(rows.total(), std::accumulate(plain.begin(), plain.end(), qint64(0)));
            if (plain.empty())
                continue;
            // Both ends belong to the range that sum() adds up, so last may equal first, and the
            // plain vector's end iterator needs one more.
            const int first = random.bounded(int(plain.size()));
            const int last = random.bounded(first, int(plain.size()));
            QCOMPARE(rows.sum(first, last),
                     std::accumulate(plain.begin() + first, plain.begin() + last + 1, qint64(0)));
            QCOMPARE(rows.at(last), plain[size_t(last)]);
        }
        rows.clear();
        QCOMPARE(rows.size(), 0);
        QCOMPARE(rows.total(), qint64(0));
    }

    void listTotalsMatchACountFromScratch() {
        ScratchDir dir;
        QRandomGenerator random(2);
        // The number only goes up, so a new file never takes the name of one deleted earlier.
        int made = 0;
        const auto makeFile = [&] {
            const QByteArray name = "file" + QByteArray::number(made++);
            QVERIFY(WriteRaw(dir / name, QByteArray(random.bounded(5000), 'x')));
        };
        for (int i = 0; i < 200; ++i)
            makeFile();
        for (int i = 0; i < 5; ++i)
            QVERIFY(QDir().mkdir(QFile::decodeName(dir / "folder" + QByteArray::number(i))));

        TPTShellList list;
        list.model()->setChangePause(60000); // the test says when the list reads again
        FileListModel* model = list.model();
        QItemSelectionModel* selection = list.selectionModel();
        // The spy is connected before setFolder(), so the end of the first fill cannot be missed.
        QSignalSpy filled(model, &FileListModel::fillComplete);
        list.setFolder(ShellLocation::fileSystem(dir.path()));
        QVERIFY(filled.wait(10000));
        // Created on a list that is already filled, so the totals must take in the existing rows
        // as well as follow later changes.
        ListTotals totals(model, selection);

        // Each step makes one kind of change and then compares both totals, so a mistake shows up
        // at the step that caused it. Draws 0 to 6 select, 7 to 9 change files, 10 sorts and 11
        // clears the selection.
        for (int step = 0; step < 300; ++step) {
            const int rows = model->rowCount();
            const int op = random.bounded(12);
            // Row 0 stands in when the list is empty, because a random number below 0 rows cannot
            // be drawn. The branches that use the rows check for this case again.
            const int first = rows > 0 ? random.bounded(rows) : 0;
            // A range covers 40 rows at most and stops at the end of the list: with 205 rows and
            // first = 200, last is 200 to 204.
            const int last = rows > 0 ? random.bounded(first, qMin(rows, first + 40)) : 0;
            // The right edge is a random column, so a range may cover only some of a row's cells.
            // The totals must agree with isSelected() about such rows too.
            const QItemSelection range(model->index(first, 0),
                                       model->index(last, random.bounded(ListColumnCount)));
            if (op < 5 && rows > 0) {
                // The commands with Current change the range of the latest select() call instead
                // of adding a separate one, and Rows widens the range to whole rows.
                static const QItemSelectionModel::SelectionFlags commands[] = {
                    QItemSelectionModel::Select,
                    QItemSelectionModel::Deselect,
                    QItemSelectionModel::Toggle,
                    QItemSelectionModel::ClearAndSelect,
                    QItemSelectionModel::Select | QItemSelectionModel::Rows,
                    QItemSelectionModel::SelectCurrent,
                    QItemSelectionModel::ToggleCurrent,
                    QItemSelectionModel::Deselect | QItemSelectionModel::Current,
                };
                // The bound is the number of commands in the table and has to change with it.
                selection->select(range, commands[random.bounded(8)]);
            } else if (op == 5) {
                list.selectAll();
            } else if (op == 6 && rows > 0) {
                selection->setCurrentIndex(model->index(first, 0),
                                           QItemSelectionModel::ClearAndSelect);
            } else if (op < 10) {
                // Another program at work; the list reads the folder again.
                for (int k = random.bounded(1, 6); k > 0 && model->rowCount() > 0; --k) {
                    const ShellItemData item = list.ItemData(random.bounded(model->rowCount()));
                    // Folders are passed over but use up a turn, so a step may change fewer files
                    // than it drew, or none.
                    if (item.folder)
                        continue;
                    if (op == 7)
                        QVERIFY(QFile::remove(QFile::decodeName(item.location.path())));
                    else if (op == 8)
                        QVERIFY(QFile::resize(QFile::decodeName(item.location.path()),
                                              random.bounded(9000)));
                    else
                        makeFile();
                }
                filled.clear();
                // The test has changed the files behind the model's back. The totals are compared
                // only after this reading is complete, when they and the fresh count work from the
                // same rows.
                model->refresh();
                QVERIFY(filled.wait(10000));
            } else if (op == 10) {
                QSignalSpy sorted(model, &QAbstractItemModel::layoutChanged);
                const int column = random.bounded(ListColumnCount);
                const Qt::SortOrder order =
                    random.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder;
                // Sorting by the order already in use need not emit layoutChanged, and the wait
                // below would then time out. Nothing has changed, so the checks can be skipped as
                // well.
                if (model->sortOrder() == ListSortOrder{column, order})
                    continue;
                model->sort(column, order);
                QVERIFY(sorted.wait(10000));
            } else {
                selection->clearSelection();
            }
            // Both counts are made after the change and from the list itself, so they do not
            // depend on anything ListTotals has kept.
            const PaneItemCount all = countedAfresh(list, true);
            const PaneItemCount selected = countedAfresh(list, false);
            QCOMPARE(totals.all().objects, all.objects);
            QCOMPARE(totals.all().bytes, all.bytes);
            QCOMPARE(totals.selected().objects, selected.objects);
            QCOMPARE(totals.selected().bytes, selected.bytes);
        }
    }
};

DYRAFOLD_TEST_MAIN(ListTotalsTest)
#include "tst_list_totals.moc"
