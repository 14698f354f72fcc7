/*
 * Attaches an ItemViewDragDrop to the item views directly inside a list and to the tree, and gives
 * it the two answers that differ between them: which paths a press may drag, and where a drop at a
 * point would go. The controller asks for these on mouse and drag events; an empty path list means
 * no drag and an empty Spot means no drop. Its start and finish signals set and clear the drag
 * flag of the control.
 */
#include "DragAndDrop.h"

#include "ItemViewDragDrop.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/NamespacePlaces.h"
#include "platform/shell/ShellItemData.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

namespace {

using Spot = ItemViewDragDrop::Spot;

// The controller is made a child of its view, so finding one there shows that the view is already
// served; a repeated call then adds no second event filter.
bool enabledAlready(QAbstractItemView* view) {
    return view->findChild<ItemViewDragDrop*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// The highlight of an item: its whole row in the views of rows.
QRect itemArea(QAbstractItemView* view, const QModelIndex& index) {
    const QRect rect = view->visualRect(index);
    // visualRect covers one cell only, and in a tree it starts after the indentation; the row
    // keeps its top and height but runs the full viewport width.
    if (qobject_cast<QTreeView*>(view) || qobject_cast<QTableView*>(view))
        return QRect(0, rect.top(), view->viewport()->width(), rect.height());
    return rect;
}

// Items of the list that a drag may take: its files and folders. Of the virtual folders'
// items only the desktop folder's own entries are files; the volumes, Home and the trash's
// contents are places to go, not things to move.
bool draggable(const TPTShellList* list, const ShellItemData& item) {
    if (!item.location.isFileSystem())
        return false;
    if (!item.virtualItem)
        return true;
    return list->folder().kind() == ShellLocation::Kind::Desktop &&
           item.location.parent().path() == UserDesktopFolder();
}

} // namespace

void EnableDragAndDrop(TPTShellList* list) {
    const auto views = list->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly);
    for (QAbstractItemView* view : views) {
        if (qobject_cast<QHeaderView*>(view) || enabledAlready(view))
            continue;
        auto pathsAt = [list](const QModelIndex& pressed) {
            QList<QByteArray> paths;
            // A press on an unselected row gives no paths, which leaves the gesture to the view,
            // for instance to select by dragging.
            if (!list->isSelected(pressed.row()))
                return paths;
            for (const int row : list->selectedIndices()) {
                const ShellItemData item = list->ItemData(row);
                if (draggable(list, item))
                    paths.append(item.location.path());
            }
            return paths;
        };
        auto spotAt = [list, view](const QPoint& pos) -> Spot {
            const ShellLocation folder = list->folder();
            // Tested before the items, so that a folder lying in the trash takes no drop either.
            if (folder.kind() == ShellLocation::Kind::Trash)
                return {};
            const QModelIndex index = view->indexAt(pos);
            if (index.isValid()) {
                const ShellItemData item = list->ItemData(index.row());
                if (IsFolder(item) && item.location.isFileSystem())
                    return {item.location, itemArea(view, index), index};
            }
            if (!folder.isFileSystem())
                return {};
            // Over a plain file or empty space the drop goes into the shown folder itself, and the
            // invalid index makes the highlight a frame.
            return {folder, view->viewport()->rect(), {}};
        };
        auto* dragDrop = new ItemViewDragDrop(view, pathsAt, spotAt);
        // QDrag::exec returns only when the drag is over, so the flag stays set throughout; with
        // list as context the connection goes away if the list is deleted first.
        QObject::connect(dragDrop, &ItemViewDragDrop::dragStarted, list,
                         [list] { list->setDragUnderWay(true); });
        QObject::connect(dragDrop, &ItemViewDragDrop::dragFinished, list,
                         [list] { list->setDragUnderWay(false); });
    }
}

void EnableDragAndDrop(TPTShellTree* tree) {
    if (enabledAlready(tree))
        return;
    FolderTreeModel* model = tree->folderModel();
    auto pathsAt = [model](const QModelIndex& pressed) {
        // A volume or Home below a virtual folder is a place, not a folder to move.
        const ShellLocation location = model->location(pressed);
        if (!location.isFileSystem() || !model->location(pressed.parent()).isFileSystem())
            return QList<QByteArray>();
        // The tree drags the pressed node alone, whatever is selected.
        return QList<QByteArray>{location.path()};
    };
    auto spotAt = [tree, model](const QPoint& pos) -> Spot {
        const QModelIndex index = tree->indexAt(pos);
        const ShellLocation location = model->location(index);
        if (!location.isFileSystem())
            return {};
        return {location, itemArea(tree, index), index};
    };
    auto* dragDrop = new ItemViewDragDrop(tree, pathsAt, spotAt);
    QObject::connect(dragDrop, &ItemViewDragDrop::dragStarted, tree,
                     [tree] { tree->setDragUnderWay(true); });
    QObject::connect(dragDrop, &ItemViewDragDrop::dragFinished, tree,
                     [tree] { tree->setDragUnderWay(false); });
}
