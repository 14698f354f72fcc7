// The history rules both filter fields live by: newest first, no two equal (case counts),
// at most the maximum, and the field shows the top entry.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/widgets/THistoryComboBox.h"

#include <QTest>

namespace {

// The combo box is checked through plain lists: a table of before, added and after values drives
// AddToHistory, and a storage kept in memory stands behind one round of load and save. Qt Test
// runs addToHistory once for each row of addToHistory_data, and the column names there must match
// the QFETCH names. The storage overwrites its entries on a save and counts the saves, so one
// object supplies the starting list and then shows what was written.
class MemoryStorage : public HistoryStorage {
public:
    QStringList entries;
    int saves = 0;
    QStringList loadHistory() override { return entries; }
    void saveHistory(const QStringList& list) override {
        entries = list;
        ++saves;
    }
};

QStringList masks(int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QStringLiteral("*.%1").arg(i);
    return list;
}

} // namespace

class HistoryComboTest : public QObject {
    Q_OBJECT
private slots:
    void addToHistory_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("into empty") << QStringList{} << "*.txt" << QStringList{"*.txt"};
        QTest::newRow("moves an equal entry to the top")
            << QStringList{"*.a", "*.b", "*.c"} << "*.c" << QStringList{"*.c", "*.a", "*.b"};
        QTest::newRow("case counts")
            << QStringList{"*.TXT"} << "*.txt" << QStringList{"*.txt", "*.TXT"};
        // Fifteen entries and a new one make sixteen, so the oldest, *.15, falls off and *.1 to
        // *.14 each move down one place.
        QTest::newRow("drops beyond fifteen") << masks(1, 15) << "*.new"
                                              << (QStringList{"*.new"} + masks(1, 14));
        // Removing the duplicate first leaves room, so fifteen entries remain.
        QTest::newRow("duplicate inside a full list")
            << masks(1, 15) << "*.3" << (QStringList{"*.3", "*.1", "*.2"} + masks(4, 15));
        QTest::newRow("empty text changes nothing")
            << QStringList{"*.a"} << "" << QStringList{"*.a"};
    }
    void addToHistory() {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        THistoryComboBox box;
        box.addItems(before);
        box.AddToHistory(added);
        QCOMPARE(box.history(), after);
        // The empty row checks the list only; the text to expect there is not the one added.
        if (!added.isEmpty())
            QCOMPARE(box.currentText(), added);
    }

    void loadEmptiesThenSaveStoresTheTextOnTop() {
        MemoryStorage storage;
        storage.entries = {"*.old", "*.txt"};
        THistoryComboBox box;
        box.setStorage(&storage);
        // A stale item and a stale text are put in by hand, so the test fails if loading adds to
        // the list or leaves the field as it was.
        box.addItem("*.stale");
        box.setEditText("*.stale");
        box.LoadHistory();
        QCOMPARE(box.history(), (QStringList{"*.old", "*.txt"}));
        QCOMPARE(box.currentText(), QString());

        // This text is already second in the loaded list, so saving has to move it up without
        // adding it twice.
        box.setEditText("*.txt");
        box.SaveHistory();
        QCOMPARE(storage.saves, 1);
        QCOMPARE(storage.entries, (QStringList{"*.txt", "*.old"}));
    }
};

DYRAFOLD_TEST_MAIN(HistoryComboTest)
#include "tst_history_combo.moc"
