/*
 * Builds the item lists of the Desktop, Computer and Trash folders, and the name shown for a
 * location. A switch on the location's kind picks a builder, which turns its source (fixed
 * entries, a directory, the volume list or the trash list) into VirtualItems. List and tree share
 * builders, but the tree gets a cheaper variant: for Desktop just the fixed entries, for Computer
 * a shorter wait and no capacities. Other kinds give an empty list, which looks the same as a
 * folder with no items.
 */
#include "VirtualFolders.h"

#include "DirectoryReader.h"
#include "NamespacePlaces.h"
#include "TrashFolders.h"
#include "Volumes.h"

#include <QMimeDatabase>

namespace {

VirtualItem folderItem(const QString& name, const QString& icon, const QString& type,
                       const ShellLocation& target) {
    VirtualItem item;
    item.name = name;
    item.iconName = icon;
    item.typeName = type;
    item.target = target;
    item.isFolder = true;
    return item;
}

QList<VirtualItem> desktopTopItems() {
    const QString system = QStringLiteral("System Folder");
    return {folderItem(QStringLiteral("Computer"), QStringLiteral("computer"), system,
                       ShellLocation::computer()),
            folderItem(QStringLiteral("Home"), QStringLiteral("user-home"),
                       QStringLiteral("Folder"), ShellLocation::fileSystem(HomeFolder())),
            folderItem(QStringLiteral("Trash"), QStringLiteral("user-trash"), system,
                       ShellLocation::trash())};
}

// Icon and type of a file, told from its name only (no file is opened: cheap).
void describeFile(const QByteArray& name, bool isFolder, VirtualItem& item) {
    if (isFolder) {
        item.iconName = QStringLiteral("folder");
        item.typeName = QStringLiteral("Folder");
        return;
    }
    // Built on first use and shared by later calls, which may come from several worker threads at
    // once: C++ guards the initialization, and QMimeDatabase is thread-safe.
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QString::fromUtf8(name), QMimeDatabase::MatchExtension);
    item.iconName = type.iconName();
    item.typeName = type.comment();
}

VirtualItem fileItem(const QByteArray& path, const DirectoryEntry& entry) {
    VirtualItem item;
    // The shown name may lose bytes that are not valid UTF-8; the target is made from the raw path
    // and does not depend on it.
    item.name = QString::fromUtf8(entry.name);
    item.target = ShellLocation::fileSystem(path);
    item.isFolder = entry.isFolder;
    item.size = entry.isFolder ? -1 : entry.size;
    item.modified = QDateTime::fromMSecsSinceEpoch(entry.modified);
    describeFile(entry.name, entry.isFolder, item);
    return item;
}

QList<VirtualItem> desktopItems() {
    QList<VirtualItem> items = desktopTopItems();
    const QByteArray desktop = UserDesktopFolder();
    // The Home item already leads to these entries, so they are not listed a second time.
    if (desktop == HomeFolder())
        return items;
    // With the root as desktop folder, the empty prefix makes "/" + "etc" into "/etc" and not
    // "//etc".
    const QByteArray prefix = desktop == "/" ? QByteArray() : desktop;
    ReadDirectory(desktop, {}, [&](QList<DirectoryEntry>&& batch) {
        for (const DirectoryEntry& entry : batch)
            items << fileItem(prefix + '/' + entry.name, entry);
        return true;
    });
    return items;
}

VirtualItem volumeItem(const Volume& volume, bool withCapacity) {
    QString type = QStringLiteral("Volume");
    if (volume.kind == Volume::Kind::Network)
        type = QStringLiteral("Network Volume");
    else if (volume.kind == Volume::Kind::Removable)
        type = QStringLiteral("Removable Volume");
    VirtualItem item = folderItem(VolumeDisplayName(volume), VolumeIconName(volume), type,
                                  ShellLocation::fileSystem(volume.mountPoint));
    // Otherwise the size stays at -1, which means not shown.
    if (withCapacity)
        item.size = volume.capacity;
    if (!volume.responding) {
        item.notResponding = true;
        item.toolTip =
            QStringLiteral("%1 is not responding").arg(QString::fromUtf8(volume.mountPoint));
    }
    return item;
}

QList<VirtualItem> volumeItems(int waitMs, bool withCapacity) {
    QList<VirtualItem> items;
    for (const Volume& volume : ListVolumes(waitMs))
        items << volumeItem(volume, withCapacity);
    return items;
}

QList<VirtualItem> trashItems() {
    QList<VirtualItem> items;
    for (const TrashEntry& entry : ListTrash()) {
        DirectoryEntry stat;
        if (!StatEntry(entry.trashedPath, stat))
            stat.isFolder = false; // a link inside the trash whose target is gone
        // An entry not trusted to go back is named as in the trash: its record may say
        // anything.
        const QByteArray& shown =
            entry.originalPath.isEmpty() ? entry.trashedPath : entry.originalPath;
        // For "/home/u/a.txt" the last slash is at 7, so the name is mid(8), "a.txt". Without a
        // slash, -1 + 1 gives 0 and the whole text is used.
        const QByteArray name = shown.mid(shown.lastIndexOf('/') + 1);
        VirtualItem item;
        if (entry.originalPath.isEmpty())
            item.toolTip = QStringLiteral("Cannot be restored: its record in the Trash points off "
                                          "its volume, to \u201c%1\u201d")
                               .arg(QString::fromUtf8(entry.recordedPath));
        else
            item.toolTip =
                QStringLiteral("Original location: %1").arg(QString::fromUtf8(entry.originalPath));
        item.name = QString::fromUtf8(name);
        // Name and target can differ: the trash may store a file under a changed name to avoid a
        // clash, while the item shows the one it had before.
        item.target = ShellLocation::fileSystem(entry.trashedPath);
        item.isFolder = stat.isFolder;
        item.size = stat.isFolder ? -1 : stat.size;
        item.modified = entry.deletionDate;
        // Takes the shown name, so a file renamed on its way into the trash keeps the icon and
        // type of its original extension.
        describeFile(name, stat.isFolder, item);
        items << item;
    }
    return items;
}

} // namespace

QList<VirtualItem> ListVirtualFolder(const ShellLocation& folder) {
    // There is no default label, so the compiler can warn here when a new Kind is added without a
    // case.
    switch (folder.kind()) {
    case ShellLocation::Kind::Desktop:
        return desktopItems();
    case ShellLocation::Kind::Computer:
        return volumeItems(kMountDeadlineMs, true);
    case ShellLocation::Kind::Trash:
        return trashItems();
    case ShellLocation::Kind::None:
    case ShellLocation::Kind::FileSystem:
        break;
    }
    return {};
}

QList<VirtualItem> VirtualSubfolders(const ShellLocation& folder) {
    switch (folder.kind()) {
    case ShellLocation::Kind::Desktop:
        return desktopTopItems();
    case ShellLocation::Kind::Computer:
        // A quarter of the full deadline, so that a mount that hangs holds up the tree for less
        // time than the list. A tree node has no place for a capacity, so none is filled in.
        return volumeItems(kMountDeadlineMs / 4, false);
    case ShellLocation::Kind::Trash:
    case ShellLocation::Kind::None:
    case ShellLocation::Kind::FileSystem:
        break;
    }
    return {};
}

QString ShellDisplayName(const ShellLocation& folder) {
    switch (folder.kind()) {
    case ShellLocation::Kind::None:
        return {};
    case ShellLocation::Kind::Desktop:
        return QStringLiteral("Desktop");
    case ShellLocation::Kind::Computer:
        return QStringLiteral("Computer");
    case ShellLocation::Kind::Trash:
        return QStringLiteral("Trash");
    case ShellLocation::Kind::FileSystem:
        break;
    }
    // Tested before Home, so a user whose home folder is "/" sees "/".
    if (folder.path() == "/")
        return QStringLiteral("/");
    if (folder.path() == HomeFolder())
        return QStringLiteral("Home");
    return QString::fromUtf8(folder.name());
}
