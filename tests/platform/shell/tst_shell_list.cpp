// Guards the list widget of a pane: it reports every fill, opens what the user opens (and
// nothing when the program's handler fails), renames in place without ever replacing a
// file, and keeps its selection across view styles.

#include "ModalBoxes.h"
#include "RawFiles.h"
#include "RecordingOpener.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FileOpener.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <QVBoxLayout>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A window holding a list (and a line edit to take the focus from it), showing a folder.
struct Pane {
    // Declared first and so destroyed last. The layout makes the list and the line edit children
    // of this window, which deletes them after the spy and the model tester below have gone.
    QWidget window;
    TPTShellList* list = new TPTShellList;
    QLineEdit* other = new QLineEdit;
    // Watches the list's model for as long as the pane lives; a broken model rule is reported as a
    // failure of the running test.
    QAbstractItemModelTester tester{list->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy filled{list, &TPTShellList::OnFillComplete};

    Pane() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(other);
        window.resize(640, 480);
        list->model()->setChangePause(10);
    }
    // The window must be active before keys and focus changes behave as they do for a user, so a
    // window that never becomes active gives false. The result tells that a fill completed, not
    // that the folder could be read: a missing folder gives true as well.
    bool show(const QByteArray& folder) {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        list->setFolder(ShellLocation::fileSystem(folder));
        return waitFill();
    }
    // Counts a signal that arrives during the wait, not one already recorded. Call it right after
    // the action that starts the fill, before anything else runs the event loop.
    bool waitFill() { return filled.wait(10000); }
    // Compares the raw bytes of the name, so names that are not UTF-8 are found too. Gives -1 when
    // no row has the name.
    int row(const QByteArray& name) const {
        for (int r = 0; r < list->count(); ++r)
            if (list->ItemData(r).name == name)
                return r;
        return -1;
    }
    // Replaces the selection with the named rows. Each name is added to those before it, and
    // NoUpdate moves the current item without touching the selection, so {"c", "b"} leaves both
    // selected and "b" current.
    void select(const QList<QByteArray>& names) {
        QItemSelectionModel* selection = list->selectionModel();
        selection->clearSelection();
        for (const QByteArray& name : names) {
            const QModelIndex index = list->model()->index(row(name), 0);
            selection->select(index, QItemSelectionModel::Select);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
    // The view is asked for on every call because setViewStyle can put another one in its place; a
    // kept pointer could send keys to a view that is no longer in use.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        list->currentView()->setFocus();
        QTest::keyClick(list->currentView(), Qt::Key(key), modifiers);
    }
    // Renames the focused item through the editor F2 opens, as the user does.
    bool typeName(const QString& name) {
        key(Qt::Key_F2);
        auto* editor = list->currentView()->findChild<QLineEdit*>();
        if (!editor || !list->isEditing())
            return false;
        // Replaces the whole text, extension included, whatever part of it the editor had
        // selected. The result true means the editing ended, not that the file was renamed: a
        // refused name gives true too, so callers check the files themselves.
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is committed just after the key.
        return QTest::qWaitFor([this] { return !list->isEditing(); });
    }
};

} // namespace

// Each test makes its scratch folder before its pane, so the pane is destroyed first and no list
// is left showing a folder whose owner has gone.
class ShellListTest : public QObject {
    Q_OBJECT
private slots:
    // The status line hangs on OnFillComplete: it must come after every kind of fill.
    void fillCompleteAfterEveryFill() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        QVERIFY(WriteFile(dir.path() + "/b.png"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        QCOMPARE(pane.list->count(), 2);

        // The refresh returns before the fill is done, with the override cursor set. The cursor
        // must be gone once OnFillComplete has come, or the program would look busy for good.
        pane.list->RefreshList();
        QVERIFY(QApplication::overrideCursor());
        QVERIFY(pane.waitFill());
        QVERIFY(!QApplication::overrideCursor());

        pane.list->setFileFilter("*.txt");
        QVERIFY(pane.waitFill());
        QCOMPARE(pane.list->count(), 1);
        QCOMPARE(pane.list->FileFilter(), QStringLiteral("*.txt"));

        // Nothing is called on the list here: it has to notice the new file by itself. The filter
        // still holds in that fill, so the count is 2, for a.txt and c.txt, without b.png.
        QVERIFY(WriteFile(dir.path() + "/c.txt")); // by "another program"
        QVERIFY(pane.waitFill());
        QCOMPARE(pane.list->count(), 2);
    }

    void refreshOfVanishedFolderRaisesTheSystemText() {
        ScratchDir dir;
        const QByteArray gone = dir.path() + "/gone";
        QCOMPARE(::mkdir(gone.constData(), 0755), 0);
        Pane pane;
        QVERIFY(pane.show(gone));
        // No event loop runs between this and RefreshList, so the list cannot react to the removal
        // first, and the refresh is what meets the missing folder.
        QCOMPARE(::rmdir(gone.constData()), 0);
        QString message;
        try {
            pane.list->RefreshList();
        } catch (const Failure& failure) {
            message = failure.message();
        }
        // The failure is thrown from the call itself and holds the system's words alone. The
        // override cursor must not stay behind, since no fill follows that would take it away.
        QCOMPARE(message, QStringLiteral("No such file or directory"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void unreadableFolderSaysWhyOverTheEmptyList() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        Pane pane;
        // Unlike RefreshList, going to a missing folder throws nothing: the fill completes and the
        // reason stands in a label over the list.
        QVERIFY(pane.show(dir.path() + "/missing"));
        auto* why = pane.list->findChild<QLabel*>(QStringLiteral("readError"));
        QVERIFY(why);
        QVERIFY(why->isVisible());
        QCOMPARE(why->text(),
                 QStringLiteral("This folder cannot be read: No such file or directory"));
        // The same label is looked at again after a good fill, so it has to be hidden then, not
        // deleted.
        QVERIFY(pane.show(dir.path()));
        QVERIFY(!why->isVisible());
    }

    // Fixture: sub/  link -> sub  a.txt  b.txt
    void openingTheSelection_data() {
        QTest::addColumn<QList<QByteArray>>("selected");
        QTest::addColumn<QString>("handler"); // what onDblClickOpen does: "", "handle", "throw"
        // A name relative to the scratch folder; empty means that no folder may be requested.
        QTest::addColumn<QByteArray>("folderRequested");
        QTest::addColumn<int>("handlerCalls");
        QTest::addColumn<QList<QByteArray>>("opened");
        QTest::addColumn<int>("errorBoxes");
        QTest::newRow("folder goes there, no handler")
            << QList<QByteArray>{"sub"} << "" << QByteArray("sub") << 0 << QList<QByteArray>{} << 0;
        // The location requested is the link's own path, ending in "link", not the path of the
        // "sub" it points to.
        QTest::newRow("link to a folder goes there")
            << QList<QByteArray>{"link"} << "" << QByteArray("link") << 0 << QList<QByteArray>{}
            << 0;
        QTest::newRow("file: handler, then opened")
            << QList<QByteArray>{"a.txt"} << "" << QByteArray() << 1 << QList<QByteArray>{"a.txt"}
            << 0;
        QTest::newRow("handled file is not opened")
            << QList<QByteArray>{"a.txt"} << "handle" << QByteArray() << 1 << QList<QByteArray>{}
            << 0;
        QTest::newRow("failing handler: error box, not opened")
            << QList<QByteArray>{"a.txt"} << "throw" << QByteArray() << 1 << QList<QByteArray>{}
            << 1;
        // With more than one item selected the folder among them is passed over: no request is
        // made for "sub", and the two files are opened in list order.
        QTest::newRow("several files: each opened, no handler")
            << QList<QByteArray>{"a.txt", "b.txt", "sub"} << "" << QByteArray() << 0
            << QList<QByteArray>{"a.txt", "b.txt"} << 0;
    }
    void openingTheSelection() {
        QFETCH(QList<QByteArray>, selected);
        QFETCH(QString, handler);
        QFETCH(QByteArray, folderRequested);
        QFETCH(int, handlerCalls);
        QFETCH(QList<QByteArray>, opened);
        QFETCH(int, errorBoxes);
        ScratchDir dir;
        QCOMPARE(::mkdir(dir.path() + "/sub", 0755), 0);
        QCOMPARE(::symlink("sub", dir.path() + "/link"), 0);
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        QVERIFY(WriteFile(dir.path() + "/b.txt"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        RecordingOpener opener;
        MessageBoxCatcher boxes;
        int calls = 0;
        pane.list->onDblClickOpen = [&](bool& handled) {
            ++calls;
            // In the "throw" case this stays false, which otherwise lets the file be opened. The
            // exception alone must therefore prevent the opening.
            handled = handler == "handle";
            if (handler == "throw")
                throw Failure(QStringLiteral("The current folder cannot be set"));
        };
        QSignalSpy folders(pane.list, &TPTShellList::openFolderRequested);

        pane.select(selected);
        pane.key(Qt::Key_Return);

        QCOMPARE(calls, handlerCalls);
        QList<QByteArray> expectedPaths;
        for (const QByteArray& name : opened)
            expectedPaths << dir.path() + '/' + name;
        QCOMPARE(opener.opened, expectedPaths);
        QCOMPARE(folders.size(), folderRequested.isEmpty() ? 0 : 1);
        if (!folderRequested.isEmpty())
            QCOMPARE(folders.first().first().value<ShellLocation>(),
                     ShellLocation::fileSystem(dir.path() + '/' + folderRequested));
        QCOMPARE(boxes.seen().size(), errorBoxes);
        // The failure's text has no full stop and the box adds one. The condition also keeps
        // first() from being called on an empty list.
        if (errorBoxes)
            QCOMPARE(boxes.seen().first().text,
                     QStringLiteral("The current folder cannot be set."));
    }

    void doubleClickOpensLikeEnter() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        pane.list->setViewStyle(3);
        RecordingOpener opener;
        QAbstractItemView* view = pane.list->currentView();
        // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the
        // view around it.
        const QPoint at = view->visualRect(pane.list->model()->index(0, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        // Exactly one entry: the single click before opens nothing, and the double click opens the
        // file once, not once for each press.
        QCOMPARE(opener.opened, QList<QByteArray>{dir.path() + "/a.txt"});
    }

    // A name that is not UTF-8 is listed, opened by its raw bytes and renamed in place.
    void rawNameListedOpenedAndRenamedInPlace() {
        ScratchDir dir;
        // The byte E9 alone is not valid UTF-8. The location must keep it, while the shown name
        // has U+FFFD in its place; a path built from the shown name would find no file.
        QVERIFY(WriteFile(dir.path() + "/caf\xe9.txt", "coffee"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        RecordingOpener opener;
        QCOMPARE(pane.list->count(), 1);
        QCOMPARE(pane.list->ItemData(0).location.path(), dir.path() + "/caf\xe9.txt");
        QCOMPARE(ItemName(pane.list->ItemData(0)), QStringLiteral("caf\uFFFD.txt"));

        pane.select({"caf\xe9.txt"});
        pane.key(Qt::Key_Return);
        QCOMPARE(opener.opened, QList<QByteArray>{dir.path() + "/caf\xe9.txt"});

        QVERIFY(pane.typeName(QStringLiteral("tea.txt")));
        QVERIFY(pane.waitFill());
        // The old content under the new name shows that the file was found by its raw bytes and
        // moved, not made anew.
        QCOMPARE(ReadFile(dir.path() + "/tea.txt"), QByteArray("coffee"));
        // The focus follows the renamed file through the fill, so Return opens it by its new path
        // without another selection.
        QCOMPARE(pane.list->FocusedItemData()->name, QByteArray("tea.txt"));
        pane.key(Qt::Key_Return);
        QCOMPARE(opener.opened.last(), dir.path() + "/tea.txt");
    }

    void renameOntoExistingNameIsRefusedWithAMessage() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt", "first"));
        QVERIFY(WriteFile(dir.path() + "/b.txt", "second"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        MessageBoxCatcher boxes;
        pane.select({"a.txt"});
        QVERIFY(pane.typeName(QStringLiteral("b.txt")));
        // One refusal gives one box, and both files keep their content: the existing b.txt is not
        // replaced and a.txt is not lost.
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text,
                 QStringLiteral("Cannot rename \"a.txt\" to \"b.txt\": File exists."));
        QCOMPARE(ReadFile(dir.path() + "/a.txt"), QByteArray("first"));
        QCOMPARE(ReadFile(dir.path() + "/b.txt"), QByteArray("second"));
    }

    void refreshWaitsForTheNameBeingEdited() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        pane.select({"a.txt"});
        pane.key(Qt::Key_F2);
        QVERIFY(pane.list->isEditing());
        // Taken before the refresh to show that it neither starts nor completes a fill while the
        // editor is open. The refresh is put off, not dropped: ending the edit with Escape brings
        // the fill.
        const qsizetype fills = pane.filled.size();
        pane.list->RefreshList();
        QVERIFY(!pane.list->model()->isFilling());
        QCOMPARE(pane.filled.size(), fills);
        QTest::keyClick(pane.list->currentView()->findChild<QLineEdit*>(), Qt::Key_Escape);
        QVERIFY(pane.waitFill());
        QVERIFY(!QApplication::overrideCursor());
    }

    void keys() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir.path() + "/a.txt"));
        QVERIFY(WriteFile(dir.path() + "/b.txt"));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        QSignalSpy up(pane.list, &TPTShellList::goUpRequested);
        QSignalSpy released(pane.list, &TPTShellList::OnKeyUp);
        pane.key(Qt::Key_Backspace);
        QCOMPARE(up.size(), 1);
        // OnKeyUp comes with the release of the key and carries the key code as its first
        // argument. Backspace is reported there as well as asking to go up.
        QCOMPARE(released.last().first().toInt(), int(Qt::Key_Backspace));

        pane.key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(pane.list->isSelected(0) && pane.list->isSelected(1));

        pane.key(Qt::Key_F5);
        QVERIFY(pane.waitFill());
    }

    void viewStylesShareOneSelection() {
        ScratchDir dir;
        for (const char* name : {"a", "b", "c"})
            QVERIFY(WriteFile(dir.path() + '/' + name));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        QCOMPARE(pane.list->ViewStyle(), 0);
        // Without a selection there is no focused item, so callers must be ready for null.
        QVERIFY(!pane.list->FocusedItemData());
        pane.select({"c", "b"});
        QCOMPARE(pane.list->FocusedItemData()->name, QByteArray("b")); // first in list order

        // The order goes into the table view, out of it and back in. After every switch rows 1 and
        // 2, "b" and "c", must still be selected and row 0 not; style 3 is the one shown by a
        // QTableView.
        for (int style : {3, 1, 2, 0, 3}) {
            pane.list->setViewStyle(style);
            QCOMPARE(pane.list->ViewStyle(), style);
            QCOMPARE(bool(qobject_cast<QTableView*>(pane.list->currentView())), style == 3);
            QVERIFY(!pane.list->isSelected(0) && pane.list->isSelected(1) &&
                    pane.list->isSelected(2));
        }
        // An unknown style is ignored and the last one stays.
        pane.list->setViewStyle(7);
        QCOMPARE(pane.list->ViewStyle(), 3);
    }

    // The details move from row to row as a tree of one level would: Left and Right stay on
    // the row, Home and End go to the first and the last, Tab leaves the list.
    void detailsKeysMoveByRows() {
        ScratchDir dir;
        for (const char* name : {"a", "b", "c", "d"})
            QVERIFY(WriteFile(dir.path() + '/' + name));
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        pane.list->setViewStyle(3);
        pane.select({"b"});
        const auto current = [&] { return pane.list->selectionModel()->currentIndex(); };
        pane.key(Qt::Key_Right);
        // A plain QTableView would move to column 1 on Right. Here the current index stays at row
        // 1, column 0.
        QCOMPARE(current(), pane.list->model()->index(1, 0));
        pane.key(Qt::Key_End);
        // In a plain table End and Home move within the row; here they go to "d" in row 3 and "a"
        // in row 0, and the selection moves along.
        QCOMPARE(current().row(), 3);
        pane.key(Qt::Key_Home);
        QCOMPARE(current().row(), 0);
        QCOMPARE(pane.list->selectedIndices(), QList<int>{0});
        QSignalSpy exits(pane.list, &TPTShellList::OnExit);
        pane.key(Qt::Key_Tab);
        QTRY_COMPARE(exits.size(), 1);
    }

    void exitWhenTheFocusGoesElsewhereInTheWindow() {
        ScratchDir dir;
        Pane pane;
        QVERIFY(pane.show(dir.path()));
        pane.list->currentView()->setFocus();
        // The view must really have the focus first, or moving it to the line edit would not count
        // as leaving the list. The spy comes after this, so it records just the exit.
        QTRY_VERIFY(pane.list->currentView()->hasFocus());
        QSignalSpy exits(pane.list, &TPTShellList::OnExit);
        pane.other->setFocus();
        QTRY_COMPARE(exits.size(), 1);
    }
};

DYRAFOLD_TEST_MAIN(ShellListTest)
#include "tst_shell_list.moc"
