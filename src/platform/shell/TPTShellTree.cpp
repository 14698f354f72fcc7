/*
 * Shows the folders as a tree and tells the pane which one to show. Requests from the program
 * become a route that navigation_ walks; on arrival the node is selected and announced at once. A
 * move by the user comes through currentChanged instead, which ends a walk under way and announces
 * the folder after a pause. Three flags keep these paths apart: selecting_ marks selection changes
 * made by this code, vanished_ a selected folder being removed, and rebuilding_ the time between
 * RefreshTree and the next arrival or user move, when the tree reports no selection.
 */
#include "TPTShellTree.h"

#include "FolderTreeModel.h"
#include "FolderWatcher.h"
#include "MountProbes.h"
#include "NamespaceRoute.h"
#include "PathTests.h"
#include "TreeNavigation.h"
#include "platform/application/ErrorBox.h"
#include "platform/process/DetachedWork.h"
#include "verbs/ShellVerbs.h"
#include "verbs/VerbMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// Describes one folder as the subject of a verb, together with its parent's location. Whether it
// may be renamed is taken from the model's flags, as for in-place editing.
VerbSubject nodeSubject(const FolderTreeModel* model, const QModelIndex& node) {
    VerbSubject subject;
    subject.isFolder = true;
    subject.items.append(FolderVerbItem(model->location(node), model->location(node.parent()),
                                        model->flags(node) & Qt::ItemIsEditable));
    return subject;
}

VerbHost nodeHost(TPTShellTree* tree, const QModelIndex& node) {
    // A window the verb opens (find) may call back after the tree is gone.
    QPointer<TPTShellTree> self(tree);
    // A plain index would point at the wrong row after folders come or go; the persistent one
    // follows its node and turns invalid when the node is removed.
    QPersistentModelIndex kept(node);
    VerbHost host;
    host.owner = tree->window();
    host.openFolder = [self](const ShellLocation& folder) {
        if (self)
            self->OpenLocation(folder);
    };
    host.editName = [self, kept] {
        if (self && kept.isValid())
            self->edit(kept);
    };
    return host;
}

} // namespace

TPTShellTree::TPTShellTree(QWidget* parent)
    : QTreeView(parent)
    , model_(new FolderTreeModel(this))
    , navigation_(new TreeNavigation(model_, this))
    , watcher_(new FolderWatcher(FolderWatcher::Watch::Entries, this))
    , followTimer_(new QTimer(this)) {
    // Before setModel: the selection model, connected there, would otherwise move the
    // selection to a sibling of a folder that goes before the tree picks its ancestor.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TPTShellTree::rowsGoing);
    setModel(model_);
    setHeaderHidden(true);
    setRootIsDecorated(false); // Desktop, the one top node, has no expand button of its own
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Long names scroll sideways instead of being cut off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    followTimer_->setSingleShot(true);
    // Restarted by each user move, so running through folders with the arrow keys shows just the
    // last one: moves at 0, 100 and 200 ms lead to one folderToShow at 500 ms.
    followTimer_->setInterval(300);
    connect(followTimer_, &QTimer::timeout, this,
            [this] { emit folderToShow(selectedLocation()); });

    connect(this, &QTreeView::expanded, model_, &FolderTreeModel::ensureChildren);
    connect(navigation_, &TreeNavigation::arrived, this,
            [this](const QModelIndex& node) { arrived(node); });
    // The watcher covers the folders the model has read, and its changes go back into the model,
    // so the tree follows the disk without a rebuild.
    connect(model_, &FolderTreeModel::readFoldersChanged, this,
            [this] { watcher_->setFolders(model_->readFolders()); });
    connect(watcher_, &FolderWatcher::changed, model_, &FolderTreeModel::applyChanges);
    // Second half of rowsGoing. It waits for this signal because the pane's reaction to announce()
    // must not meet a model in the middle of a removal.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (vanished_) {
            vanished_ = false;
            announce();
        }
    });
    connect(model_, &FolderTreeModel::folderRenamed, this, [this](const QModelIndex& node) {
        // The selected folder, or one it lies in, has a new path: the pane must follow.
        for (QModelIndex at = currentIndex(); at.isValid(); at = at.parent()) {
            if (at == node) {
                announce();
                return;
            }
        }
    });
    connect(model_, &FolderTreeModel::renameFailed, this, [this](const QString& message) {
        // Not from within the editor's commit: the box runs an event loop of its own.
        QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
    });

    // The tree fills at once; operations asked for meanwhile wait for the reads they need.
    const QModelIndex top = model_->topIndex();
    model_->readChildren(top);
    expand(top);
}

// The override cursor set by RefreshTree is application-wide and would outlive a tree destroyed
// during a rebuild.
TPTShellTree::~TPTShellTree() {
    if (rebuilding_)
        QApplication::restoreOverrideCursor();
}

QString TPTShellTree::FolderPath() const {
    return selectedLocation().displayPath();
}

// Null during a rebuild, when the current index does not stand for the user's folder; FolderPath
// and folderToShow rely on this too.
ShellLocation TPTShellTree::selectedLocation() const {
    if (rebuilding_)
        return {};
    return model_->location(currentIndex());
}

void TPTShellTree::setFollowPause(int milliseconds) {
    followTimer_->setInterval(milliseconds);
}

// Takes absolute paths; an empty or relative one is ignored.
void TPTShellTree::OpenPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return;
    OpenLocation(ShellLocation::fileSystem(path.toUtf8()));
}

// Ignored during a rebuild, whose own walk back to the earlier folder would otherwise be replaced.
void TPTShellTree::OpenLocation(const ShellLocation& folder) {
    if (rebuilding_)
        return;
    goTo(NamespaceRoute(folder));
}

// Tests the path on a worker, so a mount that hangs does not block the window. The answer arrives
// later, through the callback.
void TPTShellTree::OpenPathIfFolder(const QString& path) {
    const QByteArray raw = QFile::encodeName(path);
    // Counts tests still out, so that startOnTopNode does not select Desktop just before an answer
    // sends the tree elsewhere. The callback lowers it first: with two failed tests, the first
    // leaves 1 and does nothing, the second reaches 0 and selects the top node.
    ++testsOut_;
    CallWithDeadline<bool>([raw] { return IsExistingFolder(raw); }, kMountDeadlineMs, this,
                           [this, path](std::optional<bool> isFolder) {
                               --testsOut_;
                               // No answer by the deadline counts as yes: a slow folder is still
                               // walked to, and only a definite no is refused. Before the first
                               // show a no does nothing, as showEvent will pick the start.
                               if (isFolder.value_or(true))
                                   OpenPath(path);
                               else if (shownOnce_)
                                   startOnTopNode();
                           });
}

void TPTShellTree::goTo(const QList<ShellLocation>& route) {
    if (route.isEmpty())
        return;
    // A pending pause belongs to the folder being left and would send the pane there during the
    // walk.
    followTimer_->stop();
    navigation_->start(route);
}

// The rebuild is ended first, because selectNode announces selectedLocation(), which is null while
// rebuilding_ is set.
void TPTShellTree::arrived(const QModelIndex& node) {
    if (rebuilding_)
        endRebuild();
    selectNode(node);
}

// Makes node the selection on the program's behalf. The flag keeps currentChanged from taking this
// for a user's move and starting the pause; the change is announced once, at the end, when the
// node is in place.
void TPTShellTree::selectNode(const QModelIndex& node) {
    if (!node.isValid())
        return;
    followTimer_->stop();
    selecting_ = true;
    for (QModelIndex at = node.parent(); at.isValid(); at = at.parent())
        expand(at);
    selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
    scrollTo(node);
    announce();
}

// Tells of the selection at once, without the pause that a user's move gets.
void TPTShellTree::announce() {
    emit OnChange();
    emit folderToShow(selectedLocation());
}

// The nodes are met from the bottom up and prepended, so the route starts at Desktop and ends at
// the folder. An invalid node gives an empty route.
QList<ShellLocation> TPTShellTree::routeOf(const QModelIndex& node) const {
    QList<ShellLocation> route;
    for (QModelIndex at = node; at.isValid(); at = at.parent())
        route.prepend(model_->location(at));
    return route;
}

// Discards the tree's contents and walks back to where it was. The rebuild ends in arrived() or in
// currentChanged(), whichever comes first.
void TPTShellTree::RefreshTree() {
    if (rebuilding_)
        return;
    if (state() == QAbstractItemView::EditingState || dragUnderWay_) {
        refreshPending_ = true;
        return;
    }
    // Where to come back to: the folder a walk under way is going to, else the selection.
    QList<ShellLocation> route =
        navigation_->isActive() ? navigation_->route() : routeOf(currentIndex());
    if (route.isEmpty())
        route = {ShellLocation::desktop()};
    followTimer_->stop();
    navigation_->cancel();
    // Set before the model is rebuilt, so that rowsGoing ignores the rows being thrown away.
    rebuilding_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_->rebuild();
    expand(model_->topIndex());
    navigation_->start(route);
}

void TPTShellTree::endRebuild() {
    rebuilding_ = false;
    QApplication::restoreOverrideCursor();
}

// Climbs by parents and stops at the top node: two levels up from /usr/lib is /, and ten end at
// Desktop.
void TPTShellTree::GoUp(int levels) {
    if (rebuilding_)
        return;
    QModelIndex node = currentIndex();
    if (!node.isValid() || node == model_->topIndex())
        return;
    for (int i = 0; i < levels && node.parent().isValid(); ++i)
        node = node.parent();
    // A walk still under way would later arrive and undo the step up.
    navigation_->cancel();
    selectNode(node);
}

// Called for each change of the current node. Changes made under selecting_ or during a removal
// are left to the code that makes them; what remains is the user's choice.
void TPTShellTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (selecting_ || vanished_ || !current.isValid())
        return;
    // The user moved the selection: that ends a walk under way, and a rebuild waiting for
    // one (a hung folder must not keep the tree rebuilding for good).
    navigation_->cancel();
    if (rebuilding_)
        endRebuild();
    // OnChange comes at once, while folderToShow waits for the pause.
    emit OnChange();
    followTimer_->start();
}

void TPTShellTree::rowsGoing(const QModelIndex& parent, int first, int last) {
    if (rebuilding_)
        return;
    QModelIndex at = currentIndex();
    // Climbs to the ancestor that is a direct child of parent, as first and last are rows at that
    // level. If rows 2 to 4 go and the selection lies under row 3, parent takes over; under row 5
    // nothing changes.
    while (at.isValid() && at.parent() != parent)
        at = at.parent();
    if (!at.isValid() || at.row() < first || at.row() > last)
        return;
    // The selected folder, or one it lies in, is going: its nearest remaining ancestor
    // takes the selection. Told once the rows are gone.
    selecting_ = true;
    selectionModel()->setCurrentIndex(parent, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
    // Announced by the rowsRemoved handler. Until then the flag also keeps currentChanged quiet.
    vanished_ = true;
}

QModelIndex TPTShellTree::selectedNode() const {
    if (rebuilding_)
        return {};
    return currentIndex();
}

// Gives 0 when the verb was not refused and 1 when it was, or when the node cannot take one:
// invalid, from another model, the top node, or without a location.
int TPTShellTree::InvokeNodeVerb(const QModelIndex& node, const QString& verb) {
    if (!node.isValid() || node.model() != model_ || node == model_->topIndex() ||
        model_->location(node).isNull())
        return 1;
    const VerbResult result = RunShellVerb(verb, nodeSubject(model_, node), nodeHost(this, node));
    return result.outcome == VerbResult::Outcome::Refused ? 1 : 0;
}

// A matching key counts as used even when the verb is refused, so QTreeView does not act on it
// too. Modifiers must match exactly, apart from the numeric pad's own.
bool TPTShellTree::handleVerbKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    QString verb;
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier)
        verb = QStringLiteral("delete");
    else if (event->key() == Qt::Key_Delete && mods == Qt::ShiftModifier)
        verb = QStringLiteral("deleteforgood");
    else if (mods == Qt::ControlModifier && event->key() == Qt::Key_X)
        verb = QStringLiteral("cut");
    else if (mods == Qt::ControlModifier && event->key() == Qt::Key_C)
        verb = QStringLiteral("copy");
    else if (mods == Qt::ControlModifier && event->key() == Qt::Key_V)
        verb = QStringLiteral("paste");
    else
        return false;
    const QModelIndex node = selectedNode();
    RunGuarded([&] { InvokeNodeVerb(node, verb); });
    return true;
}

// F5 is taken even during a name edit, as RefreshTree postpones itself then. The verb keys are
// not: Del and Ctrl+C must work on the text in the editor.
void TPTShellTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        RunGuarded([this] { RefreshTree(); });
        event->accept();
        return;
    }
    if (state() != QAbstractItemView::EditingState && handleVerbKey(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TPTShellTree::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A right click acts on the folder under the pointer without selecting it, so the pane stays
    // where it is; the menu key acts on the selected folder.
    const QModelIndex node = keyboard ? selectedNode() : indexAt(event->pos());
    // Accepted even when no menu follows, so that the event does not go on to the parent widget.
    event->accept();
    if (!node.isValid() || node == model_->topIndex() || model_->location(node).isNull())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TPTShellTree> self(this);
    // The tree can change while the menu is open; the verb then runs on the same folder in its new
    // row, or not at all if it has gone.
    const QPersistentModelIndex kept(node);
    const int added = AddVerbActions(menu, kFolderMenuVerbs, nodeSubject(model_, node),
                                     [self, kept](const QString& verb) {
                                         if (self && kept.isValid())
                                             RunGuarded([&] { self->InvokeNodeVerb(kept, verb); });
                                     });
    if (added == 0) {
        delete menu;
        return;
    }
    const QRect rect = visualRect(node);
    menu->popup(keyboard ? viewport()->mapToGlobal(rect.isValid() ? rect.center()
                                                                  : viewport()->rect().center())
                         : event->globalPos());
}

// Only the first show picks a start; hiding and showing the tree again keeps its selection.
void TPTShellTree::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    startOnTopNode();
}

void TPTShellTree::startOnTopNode() {
    // A tree that was sent nowhere starts on its top node.
    if (!currentIndex().isValid() && !navigation_->isActive() && !rebuilding_ && testsOut_ == 0)
        selectNode(model_->topIndex());
}

void TPTShellTree::focusInEvent(QFocusEvent* event) {
    // Qt makes the first row current when a view without a current row gets the focus; that
    // is no choice of the user's, and must not end a walk or a rebuild under way.
    const bool hadCurrent = currentIndex().isValid();
    selecting_ = true;
    QTreeView::focusInEvent(event);
    selecting_ = false;
    if (hadCurrent || !currentIndex().isValid())
        return;
    // With a walk or rebuild under way, the row Qt chose is taken back and the walk will set the
    // selection. Otherwise it is kept, and selectNode announces it properly.
    if (navigation_->isActive() || rebuilding_) {
        selecting_ = true;
        selectionModel()->clearCurrentIndex();
        selecting_ = false;
    } else {
        selectNode(currentIndex());
    }
}

// If a name is still being edited, the pending refresh is left for closeEditor.
void TPTShellTree::setDragUnderWay(bool underWay) {
    dragUnderWay_ = underWay;
    if (underWay || !refreshPending_ || isEditingName())
        return;
    refreshPending_ = false;
    RunGuarded([this] { RefreshTree(); });
}

void TPTShellTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    if (refreshPending_) {
        refreshPending_ = false;
        // Waits for the event loop, so that the rebuild does not remove nodes while the editor is
        // still closing. The flag is cleared beforehand, and RefreshTree sets it again if a drag
        // has begun meanwhile.
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { RefreshTree(); }); });
    }
}
