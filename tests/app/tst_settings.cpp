// What survives a restart: the first run's store, the last folders and view styles, the
// speed directory slots and the shared mask history, and what a damaged value does.

#include "ModalBoxes.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"
#include "platform/widgets/RegistryHistory.h"
#include "platform/widgets/THistoryComboBox.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kKey = QStringLiteral("Software\\Korvane\\Dyrafold");

// The program's key, opened (and created) in a fresh store object.
struct ProgramKey : TRegistry {
    ProgramKey() { OpenKey(kKey, true); }
};

// One run of the program: built, created, shown until both panes have settled, closed.
struct Run {
    // The constructor stands for starting the program and the destructor for closing it, so the
    // end of the block around a Run is where its settings are saved.
    TFormMain form;
    explicit Run(bool waitForPanes = true) {
        form.FormCreate({"dyrafold"});
        form.show();
        if (waitForPanes)
            settle();
    }
    void settle() {
        // A failed QTRY_VERIFY returns from settle() only: the failure is recorded, but the
        // constructor and the test go on with the form as it is.
        for (TFolderPane* pane : {form.pane1(), form.pane2()})
            QTRY_VERIFY(!pane->tree->selectedLocation().isNull());
    }
    // Closing writes the settings and the window placement, which firstRunStoresEverything reads
    // back after its block.
    ~Run() { form.close(); }
};

// Tells a pane whose stored style was refused, where no item is checked, from one whose style was
// taken over.
bool anyViewItemChecked(TFolderPane* pane) {
    for (QAction* item : pane->viewStyleItems)
        if (item->isChecked())
            return true;
    return false;
}

} // namespace

// The tests prepare the store through TRegistry, let a form start from it, and then check the form
// or, once it has saved, the store. A block around the first step ends the store object before the
// form is built.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QFile::remove(UserStorePath()); }

    void firstRunStoresEverything() {
        {
            Run run;
            // Waited for, since the panes reach their folder after the window is shown. With
            // nothing stored, both go to "/".
            QTRY_COMPARE(run.form.pane1()->tree->FolderPath(), QStringLiteral("/"));
            QTRY_COMPARE(run.form.pane2()->tree->FolderPath(), QStringLiteral("/"));
        }
        ProgramKey store;
        QCOMPARE(store.ReadInteger("DirStyle1"), 0);
        QCOMPARE(store.ReadInteger("DirStyle2"), 0);
        QCOMPARE(store.ReadString("LastPathUsed1"), QStringLiteral("/"));
        QCOMPARE(store.ReadString("LastPathUsed2"), QStringLiteral("/"));
        QVERIFY(!store.ValueExists("SpeedDir1Name"));
        // The leading backslash makes the path start at the root; without it the name would be
        // looked up below the key that is already open.
        QVERIFY(store.KeyExists("\\" + kKey + "\\FormMain"));
        TRegistry masks;
        QVERIFY(masks.OpenKey(kKey + "\\ListMasks", false));
        const QStringList expected = {"*.*",   "*.htm", "*.rtf", "*.txt",
                                      "*.doc", "*.jpg", "*.tif", "*.bmp"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(masks.ReadString(QStringLiteral("H%1").arg(i)), expected[i]);
        // Eight masks use H0 to H7, so H8 must be free.
        QVERIFY(!masks.ValueExists("H8"));
        TRegistry placement;
        QVERIFY(placement.OpenKey(kKey + "\\FormMain", false));
        // The placement is kept as text, so the numbers are read and compared as strings.
        QCOMPARE(placement.ReadString("Width"), QStringLiteral("623"));
        QCOMPARE(placement.ReadString("Height"), QStringLiteral("420"));
    }

    void lastFoldersAndViewStylesComeBack() {
        QTemporaryDir one, two;
        {
            ProgramKey store;
            store.WriteString("LastPathUsed1", one.path());
            store.WriteString("LastPathUsed2", two.path());
            store.WriteInteger("DirStyle1", 3);
            store.WriteInteger("DirStyle2", 7); // not a style: ignored
        }
        Run run;
        QTRY_COMPARE(run.form.pane1()->tree->FolderPath(), one.path());
        QTRY_COMPARE(run.form.pane2()->tree->FolderPath(), two.path());
        QCOMPARE(run.form.pane1()->list->ViewStyle(), 3);
        // The items are indexed by style number, so the stored 3 must check item 3.
        QVERIFY(run.form.pane1()->viewStyleItems[3]->isChecked());
        // The refused 7 leaves pane 2 at style 0, yet the item for style 0 is not checked either:
        // only an accepted stored value checks one.
        QCOMPARE(run.form.pane2()->list->ViewStyle(), 0);
        QVERIFY(!anyViewItemChecked(run.form.pane2()));
    }

    void aDeletedLastFolderLeavesThePaneAtTheTop() {
        // The temporary store object ends with this statement, before the run opens the store.
        ProgramKey().WriteString("LastPathUsed1", "/nonexistent/folder");
        Run run;
        // A stored path that cannot be opened leaves the tree at the desktop, its top, which is a
        // different result from the "/" of pane 2, where nothing was stored.
        QTRY_COMPARE(run.form.pane1()->tree->selectedLocation(), ShellLocation::desktop());
        QTRY_COMPARE(run.form.pane2()->tree->FolderPath(), QStringLiteral("/")); // never stored
    }

    void slotsLoadCutAndComeBack() {
        QTemporaryDir dir;
        {
            ProgramKey store;
            store.WriteString("SpeedDir1Name", "Work");
            store.WriteString("SpeedDir1Path1", dir.path());
            store.WriteString("SpeedDir1Path2", "");
            // Longer than a slot name may be: the 300 characters must come back cut to 255, both
            // in the slot and on its button.
            store.WriteString("SpeedDir2Name", QString(300, u'n'));
            store.WriteString("SpeedDir2Path2", dir.path());
            store.WriteString("SpeedDir3Name", "");
            store.WriteString("SpeedDir3Path1", dir.path());
        }
        Run run;
        TFormMain& form = run.form;
        // The slots count from 0 and the stored names and buttons from 1, so speedDirs()[0] is
        // SpeedDir1.
        QCOMPARE(form.speedDirs()[0].Name, QStringLiteral("Work"));
        QCOMPARE(form.findChild<QToolButton*>("SpeedDir1")->text(), QStringLiteral("Work"));
        QCOMPARE(form.speedDirs()[1].Name, QString(255, u'n'));
        QCOMPARE(form.findChild<QToolButton*>("SpeedDir2")->text(), QString(255, u'n'));
        QCOMPARE(form.findChild<QToolButton*>("SpeedDir3")->text(), QString());
        // Nothing is stored for slot 4, so its button keeps the default caption.
        QCOMPARE(form.findChild<QToolButton*>("SpeedDir4")->text(), QStringLiteral("Speed Dir 4"));

        // Emptied in memory, a stored slot is not written again and comes back on reload.
        form.speedDirs()[0] = SpeedDirSlot{};
        form.SaveSettings();
        form.LoadSettings();
        QCOMPARE(form.speedDirs()[0].Name, QStringLiteral("Work"));
        QCOMPARE(form.speedDirs()[0].Path1, dir.path());
    }

    void historyStopsAtAGapAndIsRewrittenWhole() {
        {
            TRegistry masks;
            QVERIFY(masks.OpenKey(kKey + "\\ListMasks", true));
            // H5 is left out on purpose. Reading goes up from H0 and stops at the first missing
            // number, so it finds five entries and does not get to H6.
            for (int i : {0, 1, 2, 3, 4, 6})
                masks.WriteString(QStringLiteral("H%1").arg(i), QStringLiteral("*.k%1").arg(i));
        }
        QCOMPARE(RegistryHistory(kKey + "\\ListMasks", 15).loadHistory().size(), 5);
        // The mask history is ready once FormCreate returns, so there is no need to wait for the
        // panes.
        Run run(false);
        // The combo holds the eight default masks first and then the stored ones, so mid(8) leaves
        // just the five that were read.
        QCOMPARE(run.form.pane1()->maskCombo->history().mid(8),
                 (QStringList{"*.k0", "*.k1", "*.k2", "*.k3", "*.k4"}));
        // The run is still open here, so the history must have been rewritten during the start and
        // not by the close.
        TRegistry masks;
        QVERIFY(masks.OpenKey(kKey + "\\ListMasks", false));
        // Eight defaults and five stored masks make 13 entries, H0 to H12. Had *.k6 been taken
        // along, there would be an H13.
        QVERIFY2(!masks.ValueExists("H13") && masks.ValueExists("H12"),
                 "rewritten without the gap");
    }

    // "name" is how the value is stored and "spelled" how the box names it. They differ in case
    // for LastPathUsed2: the value is found regardless of case, and the message uses the reader's
    // spelling.
    void aValueOfTheWrongTypeStopsTheCreationSteps_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spelled");
        QTest::newRow("history, step 6") << kKey + "\\ListMasks"
                                         << "H0"
                                         << "H0";
        QTest::newRow("view style, step 8") << kKey << "DirStyle1"
                                            << "DirStyle1";
        QTest::newRow("last folder, step 8") << kKey << "LastPathUsed2"
                                             << "lastpathused2";
    }
    void aValueOfTheWrongTypeStopsTheCreationSteps() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, spelled);
        {
            TRegistry store;
            QVERIFY(store.OpenKey(key, true));
            // The wrong type depends on the value: a style is a number and gets text, while a mask
            // or a folder is text and gets a number.
            if (name == "DirStyle1")
                store.WriteString(name, "three");
            else
                store.WriteInteger(name, 3);
        }
        // Must exist before FormCreate, because the box opens during that call.
        MessageBoxCatcher catcher;
        TFormMain form;
        // RunGuarded keeps the failure from leaving the test: it ends up in the box, and the
        // checks can then look at the half-created form.
        RunGuarded([&] { form.FormCreate({"dyrafold"}); });
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().text,
                 QStringLiteral("Invalid data type for '%1'.").arg(spelled));
        QCOMPARE(catcher.seen().first().title, QStringLiteral("Dyrafold"));
        QVERIFY2(!form.windowTitle().contains("Dyrafold"), "the title comes after the failing step");
        QVERIFY2(form.StartupInProgress(), "the steps after the failing one did not run");
    }

    // Closed after a start stopped by an error, the window writes back only what the start
    // reached: the rest keeps its stored value. The value it stopped at is replaced, so that the
    // next start does not stop there again.
    void aStoppedStartWritesBackOnlyWhatItReached_data() {
        // "kept" lists the values the start had not reached. Step 8 reads both folders before both
        // styles, so a stop at LastPathUsed2 leaves only the two styles unread, a stop at
        // DirStyle1 only DirStyle2, and a stop in step 6 all four.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("history, step 6")
            << kKey + "\\ListMasks"
            << "H0" << QStringList{"LastPathUsed1", "LastPathUsed2", "DirStyle1", "DirStyle2"};
        QTest::newRow("view style 1, step 8") << kKey << "DirStyle1" << QStringList{"DirStyle2"};
        QTest::newRow("last folder 2, step 8")
            << kKey << "LastPathUsed2" << QStringList{"DirStyle1", "DirStyle2"};
    }
    void aStoppedStartWritesBackOnlyWhatItReached() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QStringList, kept);
        QTemporaryDir one, two;
        {
            // Four good values are stored first, each different from the others, so that a lost or
            // swapped one shows.
            ProgramKey store;
            store.WriteString("LastPathUsed1", one.path());
            store.WriteString("LastPathUsed2", two.path());
            store.WriteInteger("DirStyle1", 2);
            store.WriteInteger("DirStyle2", 3);
            // A second store object, because the bad value may belong under ListMasks and not
            // under the program's key. In the step 8 rows it overwrites one of the good values.
            TRegistry bad;
            QVERIFY(bad.OpenKey(key, true));
            if (name.startsWith("DirStyle"))
                bad.WriteString(name, "three");
            else
                bad.WriteInteger(name, 3);
        }
        {
            MessageBoxCatcher catcher;
            TFormMain form;
            RunGuarded([&] { form.FormCreate({"dyrafold"}); });
            QCOMPARE(catcher.seen().size(), 1);
            // This close does the writing back; the checks after the block depend on it. The
            // catcher still stands, so a box opened by the close would be caught too.
            form.close();
        }
        ProgramKey store;
        for (const QString& value : kept) {
            // Styles are stored as numbers and folders as text, and each must be read as its own
            // type: 2 and 3 for the styles, the two temporary paths for the folders.
            if (value == "DirStyle1" || value == "DirStyle2")
                QCOMPARE(store.ReadInteger(value), value == "DirStyle1" ? 2 : 3);
            else
                QCOMPARE(store.ReadString(value),
                         value == "LastPathUsed1" ? one.path() : two.path());
        }
        // The text "three" was refused, pane 1 stayed at style 0, and the close stored that number
        // in its place.
        if (name == "DirStyle1")
            QCOMPARE(store.ReadInteger(name), 0); // replaced by the style pane 1 shows
    }
};

DYRAFOLD_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
