/*
 * Turns list rows and folder nodes into the items that verbs act on. ListVerbItem and
 * FolderVerbItem fill in location, name and flags, then choose the kind, which depends on where an
 * item is shown as well as on its path. VerbSubject::paths hands the locations on as raw paths in
 * the same order.
 */
#include "VerbSubject.h"

#include "platform/shell/NamespacePlaces.h"
#include "platform/shell/VirtualFolders.h"

QList<QByteArray> VerbSubject::paths() const {
    QList<QByteArray> result;
    result.reserve(items.size());
    for (const VerbItem& item : items)
        result.append(item.location.path());
    return result;
}

VerbItem ListVerbItem(const ShellItemData& data, const ShellLocation& listFolder, bool renamable) {
    VerbItem item;
    item.location = data.location;
    item.folder = IsFolder(data);
    item.renamable = renamable;
    item.name = data.virtualItem ? QString::fromUtf8(data.name) : ItemName(data);
    // The first match wins: Trashed is decided before the test for "/", and Home is Fixed in a
    // Desktop list but an Entry when listed in its ordinary parent folder.
    if (!data.location.isFileSystem())
        item.kind = VerbItem::Kind::Virtual;
    else if (listFolder.kind() == ShellLocation::Kind::Trash)
        item.kind = VerbItem::Kind::Trashed;
    else if (listFolder.kind() == ShellLocation::Kind::Computer || data.location.path() == "/" ||
             (listFolder.kind() == ShellLocation::Kind::Desktop &&
              data.location.path() == HomeFolder()))
        item.kind = VerbItem::Kind::Fixed;
    else
        item.kind = VerbItem::Kind::Entry;
    if (item.name.isEmpty())
        item.name = ShellDisplayName(data.location);
    return item;
}

VerbItem FolderVerbItem(const ShellLocation& folder, const ShellLocation& parent, bool renamable) {
    VerbItem item;
    item.location = folder;
    item.folder = true;
    item.renamable = renamable;
    item.name = ShellDisplayName(folder);
    if (!folder.isFileSystem())
        item.kind = VerbItem::Kind::Virtual;
    else if (folder.path() == "/" || parent.isVirtual())
        // The nodes right below Desktop and Computer are places and volumes.
        item.kind = VerbItem::Kind::Fixed;
    else
        item.kind = VerbItem::Kind::Entry;
    return item;
}
