#include "PaneTotals.h"

#include "FormatByteSize.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

PaneItemCount CountPaneItems(const TPTShellTree& tree, const TPTShellList& list, bool all) {
    PaneItemCount count;
    QList<int> counted;
    if (!all)
        counted = list.selectedIndices();
    const qint64 items = all ? list.count() : counted.size();
    const bool fileSystem = IsExistingFolder(tree.selectedLocation().path());
    count.objects = items;
    if (!fileSystem)
        return count;
    for (qint64 i = 0; i < items; ++i) {
        const ShellItemData item = list.ItemData(all ? int(i) : counted.at(i));
        if (IsFolder(item) || !item.location.isFileSystem())
            continue;
        const qint64 size = FileSize(item.location.path());
        if (size > 0)
            count.bytes += size;
    }
    return count;
}

QString ObjectCountText(qint64 objects, bool selection) {
    if (objects == 0)
        return {};
    return QString::number(objects) +
           (selection ? QStringLiteral(" Object(s) selected") : QStringLiteral(" Object(s)"));
}

QString FolderBytesText(qint64 bytes, bool hasFileSystemFolder, qint64 freeSpace) {
    if (bytes == 0 || !hasFileSystemFolder)
        return {};
    return FormatByteSize(bytes) + QStringLiteral(" (Disk Free : ") + FormatByteSize(freeSpace) +
           u')';
}
