// The pane's file commands: which items a command acts on by the focus rule, paste into the
// list's folder, the list menu's "Paste", Create New Folder and File Search.

#include "PaneDriving.h"
#include "RawFiles.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/FlatButtons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Qt hands out paths as QString, while WriteFile and ShellLocation::fileSystem are given encoded
// bytes here; QFile::encodeName does the conversion.
QByteArray bytes(const QString& path) {
    return QFile::encodeName(path);
}

// The local paths the clipboard offers as files.
QStringList clipboardPaths() {
    // A clipboard without data gives an empty list, and a URL that is not a local file adds an
    // empty string, so either one makes the comparison with the expected paths fail.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QStringList paths;
    if (data)
        for (const QUrl& url : data->urls())
            paths << url.toLocalFile();
    return paths;
}

// Puts files on the clipboard as another file manager copies them.
void offerCopiedFiles(const QStringList& paths) {
    QByteArray payload = "copy";
    for (const QString& path : paths)
        payload += '\n' + QUrl::fromLocalFile(path).toEncoded();
    // The clipboard takes ownership of the object in setMimeData, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), payload);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

// Each test builds its own form, brings one pane (or both) to a temporary folder, clicks the
// pane's real buttons and then reads the effect from the clipboard, the disk or the windows that
// opened.
class PaneCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so a form does not start from settings that an
    // earlier test left in the store.
    void init() { QFile::remove(UserStorePath()); }

    // Copy is the verb whose effect a test can read back at once: the clipboard.
    void commandsFollowTheFocusRule() {
        QTemporaryDir one;
        QTemporaryDir two;
        QVERIFY(WriteFile(bytes(one.filePath("a.txt"))));
        QVERIFY(WriteFile(bytes(two.filePath("b.txt"))));
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        // The focus checks below need a window that is really on screen: hasFocus() stays false
        // while the window is not active.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TFolderPane* pane1 = form.pane1();
        TFolderPane* pane2 = form.pane2();
        QVERIFY(ShowFolder(pane1, ShellLocation::fileSystem(bytes(one.path()))));
        QVERIFY(ShowFolder(pane2, ShellLocation::fileSystem(bytes(two.path()))));
        // Both lists hold a selection with a different file name, so the path on the clipboard
        // tells which pane the command acted on.
        SelectOnly(pane1->list, IndexOf(pane1->list, "a.txt"));
        SelectOnly(pane2->list, IndexOf(pane2->list, "b.txt"));

        // The focus in pane 2's list: pane 1's button acts on pane 1's list.
        pane2->list->currentView()->setFocus();
        QTRY_VERIFY(pane2->list->currentView()->hasFocus());
        QTest::mouseClick(pane1->copyButton, Qt::LeftButton);
        QCOMPARE(clipboardPaths(), QStringList{one.filePath("a.txt")});
        QVERIFY(pane2->list->currentView()->hasFocus()); // the button took no focus

        // Pane 1's tree focused: the command is for its folder, not the list's items.
        pane1->tree->setFocus();
        // a.txt is still selected in the list, so getting the folder's own path below can only
        // come from the focus being in the tree.
        QTRY_VERIFY(pane1->tree->hasFocus());
        QTest::mouseClick(pane1->copyButton, Qt::LeftButton);
        QCOMPARE(clipboardPaths(), QStringList{one.path()});
    }

    void pasteGoesIntoTheListsFolderWhateverIsSelected() {
        QTemporaryDir source;
        QTemporaryDir target;
        QVERIFY(WriteFile(bytes(source.filePath("report.txt"))));
        QVERIFY(WriteFile(bytes(source.filePath("menu.txt"))));
        QDir(target.path()).mkdir("sub");
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane2();
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(bytes(target.path()))));
        // The selected subfolder is the tempting wrong target: a paste that followed the selection
        // would land in sub/report.txt.
        SelectOnly(pane->list, IndexOf(pane->list, "sub"));
        pane->list->currentView()->setFocus();

        offerCopiedFiles({source.filePath("report.txt")});
        QTest::mouseClick(pane->pasteButton, Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(target.filePath("report.txt")));
        QVERIFY(!QFile::exists(target.filePath("sub/report.txt")));
        QVERIFY(QFile::exists(source.filePath("report.txt"))); // a copy, not a move

        // The list's own menu pastes into the same folder.
        offerCopiedFiles({source.filePath("menu.txt")});
        // Paste is found by its position as the first action; an item put before it in the menu
        // would be triggered instead.
        pane->listMenu->actions().constFirst()->trigger();
        QTRY_VERIFY(QFile::exists(target.filePath("menu.txt")));
    }

    void newFolderTakesTheFirstFreeNameAndOpensItForEditing() {
        QTemporaryDir dir;
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane1();
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(bytes(dir.path()))));

        QTest::mouseClick(pane->newFolderButton, Qt::LeftButton);
        // The folder is expected on disk as soon as the click returns, while the name editor is
        // given time to open.
        QVERIFY(QFileInfo(dir.filePath("New Folder")).isDir());
        QTRY_VERIFY(pane->list->isEditing());
        // While a name is being edited the focus widget is the editor, so Escape goes there. It
        // ends the editing and leaves "New Folder" on disk, which is why the second click has to
        // take "New Folder (2)".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!pane->list->isEditing());

        QTest::mouseClick(pane->newFolderButton, Qt::LeftButton);
        QVERIFY(QFileInfo(dir.filePath("New Folder (2)")).isDir());
        QTRY_VERIFY(pane->list->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        // Computer has no file-system path: nothing happens.
        QVERIFY(ShowFolder(pane, ShellLocation::computer()));
        // The pane showed this folder just before, so a command that still used the old path would
        // add a third entry to the two already listed.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QTest::mouseClick(pane->newFolderButton, Qt::LeftButton);
        QVERIFY(!pane->list->isEditing());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void fileSearchIsForTheTreesFolderWhereverTheFocusIs() {
        QTemporaryDir dir;
        QVERIFY(WriteFile(bytes(dir.filePath("x.txt"))));
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane1();
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(bytes(dir.path()))));
        SelectOnly(pane->list, IndexOf(pane->list, "x.txt"));
        pane->list->currentView()->setFocus();

        // The search window is recognised as the visible top-level widget that was not there
        // before the click.
        const QWidgetList before = QApplication::topLevelWidgets();
        QTest::mouseClick(pane->searchButton, Qt::LeftButton);
        QWidget* opened = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (!before.contains(widget) && widget->isVisible())
                opened = widget;
        QVERIFY(opened);
        // The title must hold the last part of the temporary folder's path; x.txt, selected and
        // focused in the list, must not decide what is searched.
        QVERIFY2(opened->windowTitle().contains(QDir(dir.path()).dirName()),
                 qPrintable(opened->windowTitle()));
        opened->close();
    }
};

DYRAFOLD_TEST_MAIN(PaneCommandsTest)
#include "tst_pane_commands.moc"
