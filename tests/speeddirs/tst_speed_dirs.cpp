// The speed directories: the five buttons send both panes to their slot's folders (skipping
// a folder that is gone), and the editor's OK binds the panes' folders and a name to a slot,
// stores it and reloads, with the rules for empty names and unchecked boxes.

#include "ModalDialogs.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/store/TRegistry.h"
#include "speeddirs/FormPrgSpeed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kKey = QStringLiteral("Software\\Korvane\\Dyrafold");

struct EditorInput {
    int slot = 1;
    QString name;
    bool pane1 = true;
    bool pane2 = true;
};

// Opens the editor from the bottom bar, fills it in and presses OK.
void editSlot(TFormMain& form, const EditorInput& input) {
    bool opened = false;
    WhenDialogOpens<TFormPrgSpeed>(
        [input](TFormPrgSpeed* editor) {
            editor->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(input.slot - 1);
            QTest::keyClicks(editor->findChild<QLineEdit*>("EditButtonName"), input.name);
            editor->findChild<QCheckBox*>("DirName1")->setChecked(input.pane1);
            editor->findChild<QCheckBox*>("DirName2")->setChecked(input.pane2);
            QTest::mouseClick(editor->findChild<QPushButton*>("ButtOK"), Qt::LeftButton);
        },
        &opened);
    QTest::mouseClick(form.findChild<QToolButton*>("ButtPRG"), Qt::LeftButton);
    QVERIFY(opened);
}

QString caption(TFormMain& form, int slot) {
    return form.findChild<QToolButton*>(QStringLiteral("SpeedDir%1").arg(slot))->text();
}

QString storedValue(const QString& name) {
    TRegistry store;
    store.OpenKey(kKey, false);
    return store.ValueExists(name) ? store.ReadString(name) : QStringLiteral("<none>");
}

struct Fixture {
    QTemporaryDir dir;
    QString a, b, c;
    TFormMain form;
    Fixture() {
        for (QString* path : {&a, &b, &c}) {
            *path = dir.filePath(QString(QChar(u'a' + int(path - &a))));
            QDir().mkpath(*path);
        }
        form.FormCreate({"dyrafold"});
        form.show();
        goTo(a, b);
    }
    void goTo(const QString& one, const QString& two) {
        form.pane1()->tree->OpenPath(one);
        form.pane2()->tree->OpenPath(two);
        QTRY_COMPARE(form.pane1()->tree->FolderPath(), one);
        QTRY_COMPARE(form.pane2()->tree->FolderPath(), two);
    }
};

} // namespace

class SpeedDirsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QFile::remove(UserStorePath()); }

    void editorListsTheSlotsAndIgnoresEscape() {
        Fixture f;
        QStringList entries;
        bool stillOpen = false;
        WhenDialogOpens<TFormPrgSpeed>([&](TFormPrgSpeed* editor) {
            auto* slotList = editor->findChild<QComboBox*>("ComboBox1");
            for (int i = 0; i < slotList->count(); ++i)
                entries << slotList->itemText(i);
            QCOMPARE(slotList->currentIndex(), 0);
            QCOMPARE(editor->findChild<QCheckBox*>("DirName1")->text(), f.a);
            QCOMPARE(editor->findChild<QLineEdit*>("EditButtonName")->maxLength(), 12);
            QTest::keyClick(editor, Qt::Key_Escape);
            stillOpen = editor->isVisible();
            editor->reject();
        });
        QTest::mouseClick(f.form.findChild<QToolButton*>("ButtPRG"), Qt::LeftButton);
        QCOMPARE(entries, (QStringList{"Speed Dir 1", "Speed Dir 2", "Speed Dir 3", "Speed Dir 4",
                                       "Speed Dir 5"}));
        QVERIFY2(stillOpen, "Escape does not close the editor");
        QCOMPARE(storedValue("SpeedDir1Name"), QStringLiteral("<none>"));
    }

    void okOnANeverNamedSlotStoresBothFoldersAndTheButtonMovesThePanes() {
        Fixture f;
        editSlot(f.form, {3, "", true, true});
        QCOMPARE(caption(f.form, 3), QStringLiteral("Speed Dir 3"));
        QCOMPARE(storedValue("SpeedDir3Name"), QStringLiteral("Speed Dir 3"));
        QCOMPARE(storedValue("SpeedDir3Path1"), f.a);
        QCOMPARE(storedValue("SpeedDir3Path2"), f.b);

        f.goTo(f.c, f.c);
        QTest::mouseClick(f.form.findChild<QToolButton*>("SpeedDir3"), Qt::LeftButton);
        QTRY_COMPARE(f.form.pane1()->tree->FolderPath(), f.a);
        QTRY_COMPARE(f.form.pane2()->tree->FolderPath(), f.b);

        // A folder that went is skipped; the other pane still moves.
        f.goTo(f.c, f.c);
        QDir(f.a).removeRecursively();
        QTest::mouseClick(f.form.findChild<QToolButton*>("SpeedDir3"), Qt::LeftButton);
        QTRY_COMPARE(f.form.pane2()->tree->FolderPath(), f.b);
        QCOMPARE(f.form.pane1()->tree->FolderPath(), f.c);
    }

    void namesAndBoxes() {
        Fixture f;
        editSlot(f.form, {2, "Photos", true, true});
        QCOMPARE(caption(f.form, 2), QStringLiteral("Photos"));
        // An empty field keeps the stored name, and the reload puts it back on the button.
        editSlot(f.form, {2, "", true, true});
        QCOMPARE(caption(f.form, 2), QStringLiteral("Photos"));
        QCOMPARE(storedValue("SpeedDir2Name"), QStringLiteral("Photos"));
        // Only pane 2's box: pane 1's folder is stored empty.
        editSlot(f.form, {2, "", false, true});
        QCOMPARE(storedValue("SpeedDir2Path1"), QString());
        QCOMPARE(storedValue("SpeedDir2Path2"), f.b);
        // Both unchecked on a stored slot: the stored slot comes back unchanged.
        editSlot(f.form, {2, "Other", false, false});
        QCOMPARE(caption(f.form, 2), QStringLiteral("Photos"));
        QCOMPARE(f.form.speedDirs()[1].Path2, f.b);
        // Both unchecked on a slot never stored: the name stays for this run only.
        editSlot(f.form, {4, "Temp", false, false});
        QCOMPARE(caption(f.form, 4), QStringLiteral("Temp"));
        QCOMPARE(storedValue("SpeedDir4Name"), QStringLiteral("<none>"));
        // The field takes twelve characters at most.
        editSlot(f.form, {5, "abcdefghijklmnop", true, true});
        QCOMPARE(caption(f.form, 5), QStringLiteral("abcdefghijkl"));
    }
};

DYRAFOLD_TEST_MAIN(SpeedDirsTest)
#include "tst_speed_dirs.moc"
