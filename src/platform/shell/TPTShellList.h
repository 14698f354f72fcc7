#pragma once

#include "ShellItemData.h"
#include "ShellLocation.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class FileListModel;
class ListDetailsView;
class ListIconView;
class QAbstractItemView;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QMenu;
class QStackedLayout;
struct VerbHost;
struct VerbSubject;

// The file list of a pane: the contents of one folder in one of four view styles, read and
// kept up to date off the GUI thread (FileListModel). A list view shows the icon styles and a
// table view the details; both share the model and one selection. Several items can be
// selected; names are edited in place (F2, or a click on a selected item).
//
// Keys: Enter opens the selection, Backspace asks to go up, Ctrl+A selects all, F5 refreshes,
// F2 edits the focused item's name; Del, Shift+Del, Ctrl+C and Ctrl+X run the verbs "delete",
// "deleteforgood", "copy" and "cut" on the selection, Ctrl+V "paste" on the list's folder.
// A right click or the context-menu key shows the verbs of the selected items, or the popup
// menu when nothing is selected.
//
// Indices are in list order (as shown, sorted). Every call is O(1) unless it says otherwise;
// GUI thread only.
class TPTShellList : public QWidget {
    Q_OBJECT
public:
    explicit TPTShellList(QWidget* parent = nullptr);
    ~TPTShellList() override;

    // Reads folder on the worker; OnFillComplete when done.
    void setFolder(const ShellLocation& folder);
    ShellLocation folder() const;
    // Re-reads the folder with the wait cursor showing; OnFillComplete when done. Postponed
    // while a name is being edited or a drag from the list is under way. Raises Failure with
    // the system's text when the folder cannot be opened (one open() on a worker, waited for
    // 50 ms: a folder whose file system does not answer by then is read all the same).
    void RefreshList();
    // Said by the drag code around a drag from the list (its nested event loop may run a
    // refresh, which would reset the items dragged): a re-read asked for meanwhile runs once
    // the drag is over.
    void setDragUnderWay(bool underWay);
    bool isDragUnderWay() const { return dragUnderWay_; }

    QString FileFilter() const;
    // A new filter re-reads the folder (OnFillComplete after); the same one does nothing.
    void setFileFilter(const QString& filter);

    // 0 large icons (the default), 1 small icons, 2 list, 3 details. The current value, or
    // one outside 0 to 3, does nothing.
    int ViewStyle() const { return viewStyle_; }
    void setViewStyle(int style);

    int count() const;
    // O(selected ranges).
    bool isSelected(int index) const;
    ShellItemData ItemData(int index) const;
    // The first selected item in list order; none when nothing is selected. O(ranges).
    std::optional<ShellItemData> FocusedItemData() const;
    void selectAll();
    // The selected indices in list order. O(selected rows).
    QList<int> selectedIndices() const;

    // Runs the shell verb (see ShellVerbs.h; any case) once for all selected items together,
    // with this window as owner. Nothing when nothing is selected or the items do not offer
    // the verb; the outcome is not reported.
    void InvokeSelectionVerb(const QString& verb);
    // Runs the verb for the list's folder itself. Raises Failure with the system's text when
    // the folder refuses: a virtual folder, or "paste" with no files on the clipboard.
    void InvokeFolderVerb(const QString& verb);
    // Makes a folder named "New Folder", else "New Folder (2)" .. "New Folder (50)", in the
    // list's folder; once the list has read it, it is selected, its name open for editing when
    // edit, and OnFillComplete follows. A failure shows a warning box and gives false; so does
    // a folder without a file-system path, silently. The mkdir calls are waited for 50 ms
    // at most: a folder that does not answer by then says so, and shows the folder if it comes.
    bool CreateNewFolder(bool edit);

    // The menu a right click shows when nothing is selected (not owned; null for none).
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const;

    // Opens the selection as Enter and a double click do.
    void openSelection();
    // Starts editing the name of the item with the focus rectangle (F2).
    void editFocusedName();
    bool isEditing() const;

    FileListModel* model() const { return model_; }
    QItemSelectionModel* selectionModel() const { return selection_; }
    // The view of the current style (the one with the keyboard focus when the list has it).
    QAbstractItemView* currentView() const;

    // Called before a single item that is not a folder is opened; setting handled keeps the
    // list from opening it. When it throws, the error box shows and the item is not opened.
    std::function<void(bool& handled)> onDblClickOpen;

signals:
    void OnFillComplete();
    void OnClick();
    void OnKeyUp(int key);
    void OnExit(); // the list lost the keyboard focus to another control of its window
    // A folder, or a link to one, was opened: the pane's tree goes there.
    void openFolderRequested(const ShellLocation& folder);
    void goUpRequested(); // Backspace

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Says over the empty list why the folder could not be read, or over the list that its
    // file system does not answer; or hides the text.
    void showReadError();
    bool handleKey(QKeyEvent* event);
    VerbSubject selectionSubject() const;
    VerbHost verbHost();
    void showContextMenu(const QPoint& globalPos);
    void editFirstSelectedName();
    void selectNewFolder();
    void openFile(const ShellItemData& item);
    void onFillComplete();
    void onEditorClosed();
    void onFocusChanged(QWidget* old, QWidget* now);
    void hookView(QAbstractItemView* view);
    void restoreWaitCursor();

    FileListModel* model_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    ListIconView* iconView_ = nullptr;
    ListDetailsView* detailsView_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* readError_ = nullptr;
    int viewStyle_ = 0;
    bool refreshPending_ = false; // RefreshList while a name was edited or a drag ran
    bool dragUnderWay_ = false;
    bool waitCursor_ = false;
    QPointer<QMenu> popupMenu_;
    QByteArray newFolder_; // made by CreateNewFolder, selected once the list has it
    bool editNewFolder_ = false;
};
