// Guards the shell verbs as the panes use them: cut, copy and paste between two lists
// through the real clipboard (ours and other file managers' payloads), cut items dimmed
// until pasted, new folders under free names, deleting to the Trash and for good after a
// confirmation, the Trash's own restore, the tree's node verbs, and the context menus.
// A verb an item does not offer must do nothing at all.

#include "ModalBoxes.h"
#include "ModalDialogs.h"
#include "RawFiles.h"
#include "RecordingOpener.h"
#include "ScratchDir.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FileOpener.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/shell/verbs/ShellClipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone. Any failure of
// the call reads as absent, whatever errno says.
bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The link itself is looked at, not its target: a symbolic link to a folder is no folder here.
bool isFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Read from the environment at each call. With XDG_DATA_HOME unset this would give "/Trash", so
// the checks on files/ and info/ below depend on the variable being set before the tests run.
QByteArray homeTrash() {
    return qgetenv("XDG_DATA_HOME") + "/Trash";
}

// Expected messages are built from strerror instead of literal text, so the comparisons hold in
// whatever language the C library answers. The text is copied into a QString at once because a
// later strerror call may overwrite its buffer.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Two lists side by side in one window, as the two panes' lists are.
struct Panes {
    // Declared first because popup takes it as parent in its own initializer. The layout later
    // makes both lists its children as well, so destroying this member deletes lists and menu, and
    // nothing here needs a delete.
    QWidget window;
    TPTShellList* left = new TPTShellList;
    TPTShellList* right = new TPTShellList;
    QMenu* popup = new QMenu(&window);
    // A constructor cannot fail a test through QVERIFY, so the outcome of waiting for activation
    // is kept here and each test that builds Panes checks it before sending keys, which need an
    // active window.
    bool active = false;

    Panes() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(left);
        layout->addWidget(right);
        window.resize(800, 400);
        popup->addAction(QStringLiteral("Paste"));
        for (TPTShellList* list : {left, right}) {
            list->model()->setChangePause(10);
            list->setPopupMenu(popup);
        }
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    // The window itself is skipped because it is a member and is destroyed right after this body.
    // A QMenu is a top-level widget even with a parent, so an open popup is closed here too.
    ~Panes() {
        // A box or menu a failed test left open must not outlive it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &window && widget->isVisible())
                widget->close();
    }
    // True once the list has reported a fill, false after ten seconds without one. The wait counts
    // signals that arrive after it starts, so this relies on OnFillComplete coming from the event
    // loop and not from inside setFolder.
    static bool show(TPTShellList* list, const ShellLocation& folder) {
        QSignalSpy filled(list, &TPTShellList::OnFillComplete);
        list->setFolder(folder);
        return filled.wait(10000);
    }
    static bool show(TPTShellList* list, const QByteArray& folder) {
        return show(list, ShellLocation::fileSystem(folder));
    }
    // A name that is not listed must give a negative row: has() tests for exactly that, and
    // select() and isCut() then get an invalid index from the model.
    static int row(TPTShellList* list, const QByteArray& name) {
        return list->model()->rowOfName(name);
    }
    static bool has(TPTShellList* list, const QByteArray& name) { return row(list, name) >= 0; }
    // Replaces the selection with the given names, and the last one also becomes the current item.
    // A missing name fails the test, but QVERIFY2 returns from this helper only, so the calling
    // test runs on with a partial selection.
    static void select(TPTShellList* list, const QList<QByteArray>& names) {
        QItemSelectionModel* selection = list->selectionModel();
        selection->clearSelection();
        for (const QByteArray& name : names) {
            const QModelIndex index = list->model()->index(row(list, name), 0);
            QVERIFY2(index.isValid(), name.constData());
            selection->select(index, QItemSelectionModel::Select);
            // NoUpdate moves the current item without touching the selection. A plain
            // setCurrentIndex on the view could drop the names selected in earlier rounds of the
            // loop.
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
    // Focus is set anew for each key because the tests switch between the two lists, and the key
    // must reach the view that the list shows at this moment.
    static void key(TPTShellList* list, int key, Qt::KeyboardModifiers modifiers = {}) {
        list->currentView()->setFocus();
        QTest::keyClick(list->currentView(), Qt::Key(key), modifiers);
    }
    // An unlisted name gives an invalid index, whose data is an empty variant, so the answer is
    // false. A negative check therefore passes for a missing item too; where that matters, wait
    // for has() first, as the paste into the right list does.
    static bool isCut(TPTShellList* list, const QByteArray& name) {
        return list->model()->index(row(list, name), 0).data(FileListModel::CutRole).toBool();
    }
};

// The caller owns the result until it hands it to QClipboard::setMimeData, which takes it over.
// Formats are added in list order, each under its own name.
QMimeData* payload(const QList<std::pair<const char*, QByteArray>>& formats) {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : formats)
        data->setData(QString::fromLatin1(format), bytes);
    return data;
}

// The names of a context menu's verbs, once it has popped up.
QStringList openMenuVerbs(QMenu** menu = nullptr) {
    // With no popup open, or one that is not a QMenu, the list comes back empty and *menu is set
    // to null. That makes the function fit for polling with QTRY_COMPARE: it is called again until
    // the menu is up, and the last call leaves the matching pointer.
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu)
        *menu = shown;
    QStringList verbs;
    if (shown)
        for (QAction* action : shown->actions())
            if (!action->isSeparator())
                verbs << action->objectName();
    return verbs;
}

void rightClick(QAbstractItemView* view, const QPoint& at) {
    // A right press selects what is under it, as it does for the user, before the menu.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    // The context menu event is sent by hand, after the press and release, and carries both the
    // viewport position and the global one, so that the view can find the item and place the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

} // namespace

// The tests share one process-wide clipboard and one home Trash. The clipboard is cleared before
// each test, but nothing here empties the Trash, so the names looked up in it differ from test to
// test: one.txt, gone, back.txt, purge.txt, node. A new test that reuses one of them could meet a
// leftover entry.
class ShellVerbsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row. Checks such
    // as "cut in the Trash puts nothing on the clipboard" start from this empty state.
    void init() { QGuiApplication::clipboard()->clear(); }

    // Ctrl+C and Ctrl+X put exactly the selected files on the clipboard, names that are not
    // UTF-8 included; Ctrl+V pastes into the list's folder even with items selected there.
    void copyAndCutThenPasteBetweenLists() {
        ScratchDir from, to;
        // The single byte E9 is Latin-1 and not valid UTF-8. The dot after it also ends the hex
        // escape; a following letter from a to f or a digit would be read as part of it.
        const QByteArray odd = "caf\xe9.txt";
        QVERIFY(WriteFile(from / "a.txt", "A"));
        QVERIFY(WriteFile(from / odd, "odd"));
        QVERIFY(WriteFile(from / "stays.txt", "data"));
        QVERIFY(WriteFile(to / "selected.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, from.path()));
        QVERIFY(Panes::show(panes.right, to.path()));

        Panes::select(panes.left, {"a.txt", odd});
        Panes::key(panes.left, Qt::Key_C, Qt::ControlModifier);
        // The lists of paths are compared in order, so the files must come out as a.txt first and
        // the odd name second.
        QCOMPARE(ShellClipboard::instance().files(),
                 (ClipboardFiles{{from / "a.txt", from / odd}, false}));
        // An item is selected in the target on purpose: the paste must still go to the folder
        // shown there, not to the selected item.
        Panes::select(panes.right, {"selected.txt"});
        Panes::key(panes.right, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(exists(to / odd) && exists(to / "a.txt"), 10000);
        QVERIFY(exists(from / "a.txt"));
        QVERIFY(exists(from / odd));
        QVERIFY(!isFolder(to / "selected.txt/a.txt") && !exists(to / "selected.txt/a.txt"));
        // A copy stays on offer for another paste.
        QVERIFY(ShellClipboard::instance().files().has_value());

        Panes::select(panes.left, {"stays.txt"});
        Panes::key(panes.left, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(ShellClipboard::instance().files(), (ClipboardFiles{{from / "stays.txt"}, true}));
        panes.right->InvokeFolderVerb(QStringLiteral("PASTE")); // verbs compare without case
        // A move is over when the file has arrived and the source has gone. The two may not happen
        // at the same instant, so both are awaited together.
        QTRY_VERIFY_WITH_TIMEOUT(exists(to / "stays.txt") && !exists(from / "stays.txt"), 10000);
        // The moved file is no longer on offer: a second paste must not find it.
        QTRY_VERIFY(!ShellClipboard::instance().files().has_value());
    }

    // What Nautilus and Dolphin put on the clipboard pastes as they mean it.
    void pastesOtherFileManagersPayloads_data() {
        // The scratch path is known only at run time, so the payloads hold %1 where the file's URL
        // goes. An empty gnome or kdeCut value means that the format is left off the clipboard
        // altogether, not offered with empty data.
        QTest::addColumn<QByteArray>("gnome");
        QTest::addColumn<QByteArray>("uris");
        QTest::addColumn<QByteArray>("kdeCut");
        QTest::addColumn<bool>("moves");
        QTest::newRow("nautilus copy")
            << QByteArray("copy\n%1\n") << QByteArray("%1\r\n") << QByteArray() << false;
        QTest::newRow("nautilus cut")
            << QByteArray("cut\n%1") << QByteArray("%1\r\n") << QByteArray() << true;
        QTest::newRow("dolphin copy")
            << QByteArray() << QByteArray("%1\r\n") << QByteArray() << false;
        QTest::newRow("dolphin cut")
            << QByteArray() << QByteArray("%1\r\n") << QByteArray("1") << true;
    }
    void pastesOtherFileManagersPayloads() {
        QFETCH(QByteArray, gnome);
        QFETCH(QByteArray, uris);
        QFETCH(QByteArray, kdeCut);
        QFETCH(bool, moves);
        ScratchDir from, to;
        QVERIFY(WriteFile(from / "with space.txt", "content"));
        // The space in the name is encoded by hand and the folder path goes in unchanged, which is
        // right as long as the scratch path has no characters that a URL must escape.
        const QByteArray url = "file://" + from.path() + "/with%20space.txt";
        QList<std::pair<const char*, QByteArray>> formats;
        if (!gnome.isEmpty())
            formats.append({"x-special/gnome-copied-files", gnome.replace("%1", url)});
        formats.append({"text/uri-list", uris.replace("%1", url)});
        if (!kdeCut.isEmpty())
            formats.append({"application/x-kde-cutselection", kdeCut});
        QGuiApplication::clipboard()->setMimeData(payload(formats));

        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.right, to.path()));
        panes.right->InvokeFolderVerb(QStringLiteral("paste"));
        QTRY_VERIFY_WITH_TIMEOUT(exists(to / "with space.txt"), 10000);
        // For a copy this expects the source to exist and passes at the first look; for a cut it
        // expects false and waits until the source has been removed.
        QTRY_COMPARE_WITH_TIMEOUT(exists(from / "with space.txt"), !moves, 10000);
        // After a move the other program's payload must be off the clipboard too, since it names a
        // file that has gone. After a copy it must still be there.
        QTRY_COMPARE(ShellClipboard::instance().files().has_value(), !moves);
    }

    // Cut items look dimmed in every list that shows them, until they are pasted or the
    // clipboard holds something else.
    void cutItemsDimmedUntilPasted() {
        ScratchDir from, to;
        QVERIFY(WriteFile(from / "a.txt", "data"));
        QVERIFY(WriteFile(from / "b.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, from.path()));
        QVERIFY(Panes::show(panes.right, to.path()));

        Panes::select(panes.left, {"a.txt"});
        panes.left->InvokeSelectionVerb(QStringLiteral("copy"));
        QVERIFY(!Panes::isCut(panes.left, "a.txt"));

        // Set up after the copy, so it counts only what the cut causes. The check right after the
        // cut does not wait: the model has to announce the change before the verb returns, or
        // visible rows would keep their old look.
        QSignalSpy repainted(panes.left->model(), &QAbstractItemModel::dataChanged);
        panes.left->InvokeSelectionVerb(QStringLiteral("cut"));
        QVERIFY(repainted.count() > 0);
        QVERIFY(Panes::isCut(panes.left, "a.txt"));
        QVERIFY(!Panes::isCut(panes.left, "b.txt"));
        const QModelIndex a = panes.left->model()->index(Panes::row(panes.left, "a.txt"), 0);
        // A cut item gets its own foreground and an ordinary one gives no value for the role,
        // which leaves the choice of colour to the view.
        QVERIFY(a.data(Qt::ForegroundRole).isValid());
        QVERIFY(!panes.left->model()
                     ->index(Panes::row(panes.left, "b.txt"), 0)
                     .data(Qt::ForegroundRole)
                     .isValid());

        // A second cut replaces the first and does not add to it: b.txt becomes dimmed and a.txt
        // returns to normal without having been pasted.
        Panes::select(panes.left, {"b.txt"});
        panes.left->InvokeSelectionVerb(QStringLiteral("cut"));
        QVERIFY(!Panes::isCut(panes.left, "a.txt"));
        QVERIFY(Panes::isCut(panes.left, "b.txt"));

        panes.right->InvokeFolderVerb(QStringLiteral("paste"));
        // Waits for the row and not just for the file on disk, because the isCut check that
        // follows would also pass for a name not yet listed.
        QTRY_VERIFY_WITH_TIMEOUT(Panes::has(panes.right, "b.txt"), 10000);
        QVERIFY(!Panes::isCut(panes.right, "b.txt"));
        QTRY_VERIFY(!ShellClipboard::instance().hasCut());
    }

    // New Folder, then New Folder (2), each selected with its name open for editing before
    // OnFillComplete tells of it.
    void newFolderTakesTheFirstFreeName() {
        ScratchDir dir;
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));
        QList<QByteArray> selectedAtFill;
        QList<bool> editingAtFill;
        connect(panes.left, &TPTShellList::OnFillComplete, this, [&] {
            const auto item = panes.left->FocusedItemData();
            selectedAtFill << (item ? item->name : QByteArray());
            editingAtFill << panes.left->isEditing();
        });
        for (const QByteArray& name : {QByteArray("New Folder"), QByteArray("New Folder (2)")}) {
            selectedAtFill.clear();
            QVERIFY(panes.left->CreateNewFolder(true));
            // The folder is on disk when CreateNewFolder returns; its row, selection and editor
            // follow later through the list's refill and are waited for.
            QVERIFY(isFolder(dir / name));
            QTRY_VERIFY_WITH_TIMEOUT(selectedAtFill.contains(name), 10000);
            QVERIFY(editingAtFill.at(selectedAtFill.indexOf(name)));
            auto* editor = panes.left->currentView()->findChild<QLineEdit*>();
            QVERIFY(editor);
            QCOMPARE(editor->text(), QString::fromUtf8(name));
            // Escape closes the editor and keeps the name, so "New Folder" stays taken and the
            // next round has to arrive at "New Folder (2)". Both remain, which is why the last
            // call below gives (3).
            QTest::keyClick(editor, Qt::Key_Escape);
            QTRY_VERIFY(!panes.left->isEditing());
        }
        // Without editing the name stays closed.
        QVERIFY(panes.left->CreateNewFolder(false));
        QTRY_VERIFY_WITH_TIMEOUT(selectedAtFill.contains("New Folder (3)"), 10000);
        QVERIFY(!panes.left->isEditing());
    }

    void newFolderFailureWarns_data() {
        QTest::addColumn<bool>("allTaken");
        QTest::addColumn<QString>("text");
        // The message names the plain "New Folder" although names up to "New Folder (50)" were
        // tried, and ends with the error for a name that exists.
        QTest::newRow("all fifty names taken")
            << true
            << QStringLiteral("Unable to create the folder 'New Folder'\n\n") + systemText(EEXIST);
        QTest::newRow("folder gone meanwhile")
            << false
            << QStringLiteral("Unable to create the folder 'New Folder'\n\n") + systemText(ENOENT);
    }
    void newFolderFailureWarns() {
        QFETCH(bool, allTaken);
        QFETCH(QString, text);
        ScratchDir dir;
        // A folder inside the scratch one, so that the second row can remove it from under the
        // list while the scratch folder itself stays.
        const QByteArray target = dir / "in";
        QCOMPARE(::mkdir(target.constData(), 0755), 0);
        if (allTaken) {
            QCOMPARE(::mkdir((target + "/New Folder").constData(), 0755), 0);
            // With the plain name taken above, 2 to 50 adds 49 more and makes fifty. These are
            // files, not folders: any entry with the name blocks it.
            for (int n = 2; n <= 50; ++n)
                QVERIFY(WriteFile(target + "/New Folder (" + QByteArray::number(n) + ')', "data"));
        }
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, target));
        const int rows = panes.left->count();
        // Removed only after the list has shown it, so the list still holds a folder that no
        // longer exists. rmdir works because the folder is empty in this row.
        if (!allTaken)
            QCOMPARE(::rmdir(target.constData()), 0);
        MessageBoxCatcher boxes;
        QVERIFY(!panes.left->CreateNewFolder(true));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text, text);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.seen().first().buttons, QStringList{QStringLiteral("OK")});
        // The search ends at 50; a folder numbered 51 would mean that it had gone on past its
        // limit.
        QVERIFY(!exists(target + "/New Folder (51)"));
        // The row count is compared only where the folder still exists. For the removed folder the
        // list may change by itself, so nothing is claimed about it.
        if (allTaken)
            QCOMPARE(panes.left->count(), rows);
        QVERIFY(!panes.left->isEditing());
    }

    // Delete asks first, naming the item or the count; Yes moves to the Trash, No keeps all.
    void deleteConfirmsThenTrashes() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir / "one.txt", "data"));
        QVERIFY(WriteFile(dir / "two.txt", "data"));
        QVERIFY(WriteFile(dir / "three.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));

        Panes::select(panes.left, {"two.txt", "three.txt"});
        bool asked = false;
        QString question;
        // Installed before the key press because the question may hold up the code that opens it
        // until it is answered. The handler reads the text first, then clicks No, after which the
        // box may be gone.
        WhenDialogOpens<QMessageBox>(
            [&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            },
            &asked);
        Panes::key(panes.left, Qt::Key_Delete);
        QTRY_VERIFY(asked);
        QCOMPARE(question, QStringLiteral("Move these 2 items to the Trash?"));
        QVERIFY(exists(dir / "two.txt") && exists(dir / "three.txt"));

        // The catcher for this second question is created only now. Had it existed earlier, it
        // could have answered the first one, which this test needs to answer with No.
        Panes::select(panes.left, {"one.txt"});
        MessageBoxCatcher boxes;
        panes.left->InvokeSelectionVerb(QStringLiteral("delete"));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text, QStringLiteral("Move \"one.txt\" to the Trash?"));
        QTRY_VERIFY_WITH_TIMEOUT(!exists(dir / "one.txt"), 10000);
        // A trashed item is two entries: the item under files/ and its record under info/ with
        // .trashinfo added to the name. The plain names hold because no other one.txt has gone to
        // this Trash before.
        QVERIFY(exists(homeTrash() + "/files/one.txt"));
        QVERIFY(exists(homeTrash() + "/info/one.txt.trashinfo"));
        // The list follows.
        QTRY_VERIFY_WITH_TIMEOUT(!Panes::has(panes.left, "one.txt"), 10000);
    }

    // Shift+Delete deletes for good after its own question, and nothing lands in the Trash.
    void shiftDeleteDeletesForGood() {
        ScratchDir dir;
        // The folder has a file in it, so deleting it takes more than removing one empty
        // directory, and the question must speak of its contents.
        QCOMPARE(::mkdir((dir / "gone").constData(), 0755), 0);
        QVERIFY(WriteFile(dir / "gone/inner.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));
        Panes::select(panes.left, {"gone"});
        MessageBoxCatcher boxes; // its first button is Yes
        Panes::key(panes.left, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text,
                 QStringLiteral("Delete the folder \"gone\" and everything in it for good? It "
                                "cannot be restored."));
        QTRY_VERIFY_WITH_TIMEOUT(!exists(dir / "gone"), 10000);
        QVERIFY(!exists(homeTrash() + "/files/gone"));
    }

    // The Trash's items offer Restore and Delete for good, and nothing that would move them
    // about as ordinary files.
    void trashItemsRestoreAndDeleteForGood() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir / "back.txt", "back"));
        QVERIFY(WriteFile(dir / "purge.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));
        {
            // Kept in its own block so that this catcher is gone before the one for the purge is
            // created; that one then counts just its own single question.
            MessageBoxCatcher boxes;
            Panes::select(panes.left, {"back.txt", "purge.txt"});
            panes.left->InvokeSelectionVerb(QStringLiteral("delete"));
            QTRY_VERIFY_WITH_TIMEOUT(!exists(dir / "back.txt") && !exists(dir / "purge.txt"),
                                     10000);
        }
        QVERIFY(Panes::show(panes.right, ShellLocation::trash()));
        QVERIFY(Panes::has(panes.right, "back.txt"));

        Panes::select(panes.right, {"back.txt"});
        // The functor runs at once, since the view lives in this thread. A keyboard event carries
        // no useful position here, so the menu has to come from the selected item and not from a
        // point under the mouse.
        QVERIFY(QMetaObject::invokeMethod(panes.right->currentView(), [&] {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, {}, {});
            QApplication::sendEvent(panes.right->currentView(), &event);
        }));
        QMenu* menu = nullptr;
        QTRY_COMPARE(openMenuVerbs(&menu), (QStringList{"restore", "deleteforgood", "properties"}));
        menu->close();
        // Cut and rename are not offered here: nothing happens.
        panes.right->InvokeSelectionVerb(QStringLiteral("cut"));
        // Nothing has put files on the clipboard since init() cleared it, so any files found now
        // would have come from the refused cut.
        QVERIFY(!ShellClipboard::instance().files());

        panes.right->InvokeSelectionVerb(QStringLiteral("restore"));
        QTRY_VERIFY_WITH_TIMEOUT(exists(dir / "back.txt"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Panes::has(panes.right, "back.txt"), 10000);
        // Restoring must also remove the record, or the Trash would keep an entry for an item that
        // is no longer in it.
        QVERIFY(!exists(homeTrash() + "/info/back.txt.trashinfo"));

        Panes::select(panes.right, {"purge.txt"});
        MessageBoxCatcher boxes;
        // Plain Delete, without Shift, already means deleting for good here, since the item is in
        // the Trash; the text of the question shows which of the two was chosen.
        Panes::key(panes.right, Qt::Key_Delete);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text,
                 QStringLiteral("Delete \"purge.txt\" for good? It cannot be restored."));
        QTRY_VERIFY_WITH_TIMEOUT(!exists(homeTrash() + "/files/purge.txt") &&
                                     !exists(homeTrash() + "/info/purge.txt.trashinfo"),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Panes::has(panes.right, "purge.txt"), 10000);
        QVERIFY(!exists(dir / "purge.txt"));
    }

    // A verb an item does not offer does nothing: no question, no clipboard, no change.
    void verbNotOfferedDoesNothing_data() {
        QTest::addColumn<QByteArray>("item"); // in Desktop's list; empty: two files
        QTest::addColumn<QString>("verb");
        QTest::newRow("delete Home") << QByteArray("Home") << QStringLiteral("delete");
        QTest::newRow("cut Computer") << QByteArray("Computer") << QStringLiteral("cut");
        QTest::newRow("rename Trash") << QByteArray("Trash") << QStringLiteral("rename");
        QTest::newRow("unknown verb") << QByteArray() << QStringLiteral("frobnicate");
        QTest::newRow("rename two") << QByteArray() << QStringLiteral("rename");
        QTest::newRow("paste on items") << QByteArray() << QStringLiteral("paste");
    }
    void verbNotOfferedDoesNothing() {
        QFETCH(QByteArray, item);
        QFETCH(QString, verb);
        ScratchDir dir;
        QVERIFY(WriteFile(dir / "a", "data"));
        QVERIFY(WriteFile(dir / "b", "data"));
        // A copy is put on offer first, so a paste that ran by mistake would have something to
        // paste and would leave "a (2)" behind. The same content is compared afterwards to show
        // that no verb replaced it.
        ShellClipboard::instance().setFiles({{dir / "a"}, false});
        Panes panes;
        QVERIFY(panes.active);
        if (item.isEmpty()) {
            QVERIFY(Panes::show(panes.left, dir.path()));
            Panes::select(panes.left, {"a", "b"});
        } else {
            QVERIFY(Panes::show(panes.left, ShellLocation::desktop()));
            Panes::select(panes.left, {item});
        }
        MessageBoxCatcher boxes;
        panes.left->InvokeSelectionVerb(verb);
        // Paste is left out because the folder does offer it: run on the folder, it would rightly
        // make "a (2)" and break the check below.
        if (item.isEmpty() && verb != QLatin1String("paste"))
            panes.left->InvokeFolderVerb(verb); // nor does the folder itself offer it
        QTest::qWait(50);                       // nothing is started that could still show up
        QVERIFY(boxes.seen().isEmpty());
        QVERIFY(!panes.left->isEditing());
        QCOMPARE(ShellClipboard::instance().files(), (ClipboardFiles{{dir / "a"}, false}));
        QVERIFY(exists(dir / "a") && exists(dir / "b") && !exists(dir / "a (2)"));
        // This is for the "delete Home" row: the home folder must still be there.
        QVERIFY(isFolder(qgetenv("HOME")));
    }

    // A folder's verbs raise with the system's text when the folder refuses them.
    void folderVerbRefusalsRaise_data() {
        QTest::addColumn<bool>("virtualFolder");
        QTest::addColumn<bool>("filesOnClipboard");
        QTest::addColumn<QString>("message");
        // Each row has one cause of refusal. Here files are on the clipboard, so the folder is
        // what refuses; in the next row the folder is an ordinary one and only the files are
        // missing.
        QTest::newRow("paste into Trash") << true << true << systemText(EOPNOTSUPP);
        QTest::newRow("paste with no files") << false << false << systemText(ENODATA);
    }
    void folderVerbRefusalsRaise() {
        QFETCH(bool, virtualFolder);
        QFETCH(bool, filesOnClipboard);
        QFETCH(QString, message);
        ScratchDir dir;
        QVERIFY(WriteFile(dir / "a", "data"));
        // The files are offered as cut, so a paste that went ahead would take "a" out of its
        // folder and the last check would notice.
        if (filesOnClipboard)
            ShellClipboard::instance().setFiles({{dir / "a"}, true});
        else
            QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, virtualFolder ? ShellLocation::trash()
                                                      : ShellLocation::fileSystem(dir.path())));
        // Stays empty if nothing is thrown, and then the comparison fails, since both expected
        // texts are real messages. The refusal must be thrown from the call itself; one reported
        // later would not be caught.
        QString raised;
        try {
            panes.left->InvokeFolderVerb(QStringLiteral("paste"));
        } catch (const Failure& failure) {
            raised = failure.message();
        }
        QCOMPARE(raised, message);
        QVERIFY(exists(dir / "a"));
    }

    // The tree runs the same verbs for its nodes; Desktop has none.
    void treeNodeVerbs() {
        ScratchDir dir;
        QCOMPARE(::mkdir((dir / "node").constData(), 0755), 0);
        QVERIFY(WriteFile(dir / "file.txt", "data"));
        QWidget window;
        auto* tree = new TPTShellTree(&window);
        tree->setFollowPause(0);
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changed(tree, &TPTShellTree::OnChange);
        tree->OpenPath(QString::fromUtf8(dir / "node"));
        QTRY_VERIFY_WITH_TIMEOUT(tree->FolderPath() == QString::fromUtf8(dir / "node"), 10000);
        const QModelIndex node = tree->selectedNode();
        QVERIFY(node.isValid());

        const QModelIndex top = tree->folderModel()->topIndex();
        // The result is 0 when the verb ran and 1 when it was refused. An invalid index is refused
        // just like the Desktop node, and neither touches the clipboard.
        QCOMPARE(tree->InvokeNodeVerb(top, QStringLiteral("copy")), 1);
        QCOMPARE(tree->InvokeNodeVerb(QModelIndex(), QStringLiteral("copy")), 1);
        QVERIFY(!ShellClipboard::instance().files());

        QCOMPARE(tree->InvokeNodeVerb(node, QStringLiteral("Copy")), 0);
        QCOMPARE(ShellClipboard::instance().files(), (ClipboardFiles{{dir / "node"}, false}));
        // Nothing on the clipboard for a paste: refused, nothing done.
        QGuiApplication::clipboard()->clear();
        // The tree answers a paste with no files by returning 1, whereas the list's
        // InvokeFolderVerb throws a Failure for it.
        QCOMPARE(tree->InvokeNodeVerb(node, QStringLiteral("paste")), 1);

        // Ctrl+V pastes into the selected node.
        ShellClipboard::instance().setFiles({{dir / "file.txt"}, false});
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(exists(dir / "node/file.txt"), 10000);

        // The context menu of a node, then its Properties.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        QVERIFY(QMetaObject::invokeMethod(tree, [&] {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, {}, {});
            QApplication::sendEvent(tree, &event);
        }));
        QMenu* menu = nullptr;
        QTRY_COMPARE(openMenuVerbs(&menu), (QStringList{"open", "cut", "copy", "paste", "delete",
                                                        "rename", "find", "properties"}));
        QVERIFY(menu->defaultAction() && menu->defaultAction()->objectName() == "open");
        menu->findChild<QAction*>(QStringLiteral("properties"))->trigger();
        QTRY_VERIFY(window.findChild<QDialog*>() && window.findChild<QDialog*>()->isVisible());
        window.findChild<QDialog*>()->close();
        // Waits until the Properties dialog is no longer a child of the window. Otherwise the
        // findChild for the Find dialog could return the old one and pass on it.
        QTRY_VERIFY(!window.findChild<QDialog*>());
        QCOMPARE(tree->InvokeNodeVerb(node, QStringLiteral("find")), 0);
        QTRY_VERIFY(window.findChild<QDialog*>() && window.findChild<QDialog*>()->isVisible());
        window.findChild<QDialog*>()->close();

        // Del asks about the selected folder itself, then trashes it; the tree moves up.
        MessageBoxCatcher boxes;
        // The dialogs may have taken the focus, so it goes back to the tree before the key is
        // sent.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().text,
                 QStringLiteral("Move the folder \"node\" and everything in it to the Trash?"));
        QTRY_VERIFY_WITH_TIMEOUT(!exists(dir / "node"), 10000);
        QVERIFY(isFolder(homeTrash() + "/files/node"));
        // The selected folder has just gone to the Trash, so the tree has to settle on its parent,
        // the scratch folder.
        QTRY_COMPARE_WITH_TIMEOUT(tree->FolderPath(), QString::fromUtf8(dir.path()), 10000);
    }

    // "open" is what Enter does: a folder is gone to, a file handed to the desktop.
    void openGoesToFoldersAndOpensFiles() {
        ScratchDir dir;
        QCOMPARE(::mkdir((dir / "sub").constData(), 0755), 0);
        QVERIFY(WriteFile(dir / "doc.txt", "data"));
        // Nothing below connects it to the list: being alive is enough for it to record what is
        // opened, so it has to be created before the file's "open".
        RecordingOpener opener;
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));
        QSignalSpy wentTo(panes.left, &TPTShellList::openFolderRequested);
        Panes::select(panes.left, {"sub"});
        panes.left->InvokeSelectionVerb(QStringLiteral("open"));
        QCOMPARE(wentTo.count(), 1);
        QCOMPARE(wentTo.first().first().value<ShellLocation>(),
                 ShellLocation::fileSystem(dir / "sub"));
        Panes::select(panes.left, {"doc.txt"});
        panes.left->InvokeSelectionVerb(QStringLiteral("open"));
        QCOMPARE(opener.opened, QList<QByteArray>{dir / "doc.txt"});
        // Still one request, the one for "sub": opening the file must not also ask for a folder.
        QCOMPARE(wentTo.count(), 1);
    }

    // A right click shows the selection's verbs; on empty space, with nothing selected, the
    // pane's menu with its Paste.
    void listContextMenus() {
        ScratchDir dir;
        QVERIFY(WriteFile(dir / "a.txt", "data"));
        Panes panes;
        QVERIFY(panes.active);
        QVERIFY(Panes::show(panes.left, dir.path()));
        QAbstractItemView* view = panes.left->currentView();
        // The folder holds a single file, so row 0 is a.txt without looking it up by name.
        const QRect item = view->visualRect(panes.left->model()->index(0, 0));

        rightClick(view, item.center());
        QMenu* menu = nullptr;
        QTRY_COMPARE(openMenuVerbs(&menu),
                     (QStringList{"open", "cut", "copy", "delete", "rename", "properties"}));
        QVERIFY(panes.left->isSelected(0));
        menu->findChild<QAction*>(QStringLiteral("rename"))->trigger();
        QTRY_VERIFY(panes.left->isEditing());
        QTest::keyClick(view->findChild<QLineEdit*>(), Qt::Key_Escape);
        QTRY_VERIFY(!panes.left->isEditing());

        // With one item in the list, the corner of the viewport is empty space. The right press
        // there clears the selection, which the pane's own menu depends on.
        rightClick(view, view->viewport()->rect().bottomRight() - QPoint(5, 5));
        QVERIFY(!panes.left->isSelected(0));
        // Compared by pointer: it must be the very menu that Panes gave to both lists, not a new
        // one with similar entries.
        QTRY_COMPARE(QApplication::activePopupWidget(), panes.popup);
        panes.popup->close();
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated meta-object code has to be
// included after it, as below; without that the program would not link.
DYRAFOLD_TEST_MAIN(ShellVerbsTest)
#include "tst_shell_verbs.moc"
