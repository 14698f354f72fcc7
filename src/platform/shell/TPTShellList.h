#pragma once

#include "ShellItemData.h"
#include "ShellLocation.h"

#include <QWidget>
#include <functional>
#include <optional>

class FileListModel;
class ListDetailsView;
class ListIconView;
class QAbstractItemView;
class QItemSelectionModel;
class QKeyEvent;
class QStackedLayout;

// The file list of a pane: the contents of one folder in one of four view styles, read and
// kept up to date off the GUI thread (FileListModel). A list view shows the icon styles and a
// tree view the details; both share the model and one selection. Several items can be
// selected; names are edited in place (F2, or a click on a selected item).
//
// Keys: Enter opens the selection, Backspace asks to go up, Ctrl+A selects all, F5 refreshes,
// F2 edits the focused item's name.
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
    // while a name is being edited. Raises Failure with the system's text when the folder
    // cannot be opened (one open() on this thread).
    void RefreshList();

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

private:
    bool handleKey(QKeyEvent* event);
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
    int viewStyle_ = 0;
    bool refreshPending_ = false;
    bool waitCursor_ = false;
};
