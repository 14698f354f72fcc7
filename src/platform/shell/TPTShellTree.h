#pragma once

#include "ShellLocation.h"

#include <QString>
#include <QTreeView>

class FolderTreeModel;
class FolderWatcher;
class QTimer;
class TreeNavigation;

// The folder tree of a pane: the namespace from Desktop down, folders only, hidden ones
// included. Children are read on worker threads as nodes open; the folders whose children
// were read are watched, and changes made by any program show after a short pause.
// Keys: F2 renames the selected folder, F5 rebuilds the tree; Del, Shift+Del, Ctrl+X, Ctrl+C
// and Ctrl+V run the verbs "delete", "deleteforgood", "cut", "copy" and "paste" on the
// selected node. A right click shows the verbs of the node under the mouse, the
// context-menu key those of the selected node.
//
// GUI thread only. No call blocks on the file system: the operations that go to a folder
// start the reads they need and finish when those arrive, then select the folder, emit
// OnChange and then folderToShow.
class TPTShellTree : public QTreeView {
    Q_OBJECT
public:
    explicit TPTShellTree(QWidget* parent = nullptr);
    ~TPTShellTree() override;

    // File-system path of the selected node: no trailing "/" except "/" itself; empty when
    // nothing is selected or the node is virtual (Desktop, Computer, Trash). Cheap.
    QString FolderPath() const;
    ShellLocation selectedLocation() const;

    // Goes to the folder at path (UTF-8 text): opens the nodes on the way down, selects it,
    // then emits OnChange and folderToShow. Called before the tree has filled, it goes
    // there when the tree fills. While the tree rebuilds, does nothing. A folder that
    // cannot be reached leaves the deepest ancestor on the way selected.
    void OpenPath(const QString& path);
    // The same for any location, virtual ones and raw file-system paths included.
    void OpenLocation(const ShellLocation& folder);
    // OpenPath, if path names a folder. The folder test runs on a thread of its own; when it
    // does not answer within kMountDeadlineMs (a mount that does not answer), the tree goes
    // there all the same, so that the pane says the folder does not answer.
    void OpenPathIfFolder(const QString& path);
    // Rebuilds the tree from Desktop with the wait cursor showing, then selects the current
    // folder again (OnChange once, then folderToShow). Postponed while a name is edited or
    // a drag from the tree is under way.
    void RefreshTree();
    // Said by the drag code around a drag from the tree (its nested event loop may run a
    // refresh): a rebuild asked for meanwhile runs once the drag is over.
    void setDragUnderWay(bool underWay);
    bool isDragUnderWay() const { return dragUnderWay_; }
    // Selects the ancestor that many levels up, stopping at Desktop ("/" goes to Computer);
    // nothing when no node or Desktop is selected.
    void GoUp(int levels);
    bool isRebuilding() const { return rebuilding_; }
    // The selected node; invalid when none is selected or the tree is rebuilding.
    QModelIndex selectedNode() const;
    // Runs the shell verb (see ShellVerbs.h; any case) for node's folder, with this window as
    // owner. Gives 1 and does nothing for Desktop, a node without a location, or a verb the
    // folder refuses ("paste" with no files on the clipboard); else 0, also when the folder
    // does not offer the verb.
    int InvokeNodeVerb(const QModelIndex& node, const QString& verb);
    // Whether a node's name is open for editing (F2).
    bool isEditingName() const { return state() == QAbstractItemView::EditingState; }

    FolderTreeModel* folderModel() const { return model_; }
    // The pause before the list follows a selection the user moves; 300 ms by default.
    void setFollowPause(int milliseconds);

signals:
    // After every change of the selected node, by the user or an operation; not while the
    // tree rebuilds.
    void OnChange();
    // The pane's list must show this folder: at once after an operation, after the follow
    // pause while the user moves the selection.
    void folderToShow(const ShellLocation& folder);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void goTo(const QList<ShellLocation>& route);
    void arrived(const QModelIndex& node);
    void selectNode(const QModelIndex& node);
    void announce();
    QList<ShellLocation> routeOf(const QModelIndex& node) const;
    void endRebuild();
    void rowsGoing(const QModelIndex& parent, int first, int last);
    bool handleVerbKey(QKeyEvent* event);
    void startOnTopNode();

    FolderTreeModel* model_;
    TreeNavigation* navigation_;
    FolderWatcher* watcher_;
    QTimer* followTimer_;
    bool rebuilding_ = false;
    bool refreshPending_ = false; // F5 or RefreshTree while a name was edited or a drag ran
    bool dragUnderWay_ = false;
    bool selecting_ = false; // the tree itself is moving the selection
    bool vanished_ = false;  // the selected folder went; its ancestor is selected
    bool shownOnce_ = false;
    int testsOut_ = 0; // OpenPathIfFolder's folder tests not answered yet
};
