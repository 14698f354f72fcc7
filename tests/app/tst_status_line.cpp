// The status lines: folder totals with the free space, selection totals, the folder without
// a file-system path, a file gone since it was listed, and silence while the window is built.

#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "panes/FormatByteSize.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"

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

        // A file gone since it was listed adds nothing, without a message.
        QVERIFY(QFile::remove(f.dir.filePath("a.dat")));
        f.select({"a.dat", "c.dat"});
        QCOMPARE(f.objects(), QStringLiteral("2 Object(s) selected"));
        QCOMPARE(f.details(), FormatByteSize(5));

        // Nothing selected: the folder totals come back.
        f.select({});
        QVERIFY(f.objects().endsWith(QStringLiteral(" Object(s)")));
        QVERIFY(f.details().contains(QStringLiteral("(Disk Free : ")));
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
