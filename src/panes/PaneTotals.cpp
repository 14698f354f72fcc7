#include "PaneTotals.h"

#include "FormatByteSize.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QLabel>
#include <QPointer>
#include <QVariant>

PaneItemCount CountPaneItems(const TPTShellTree& tree, const TPTShellList& list, bool all) {
    PaneItemCount count;
    QList<int> counted;
    if (!all)
        counted = list.selectedIndices();
    const qint64 items = all ? list.count() : counted.size();
    const bool fileSystem = tree.selectedLocation().isFileSystem();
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

namespace {

// Each text shown in a details box takes a new number; figures read for an older one are late.
const char* const kDetailsTicket = "detailsTicket";

quint64 nextTicket(QLabel* details) {
    const quint64 ticket = details->property(kDetailsTicket).toULongLong() + 1;
    details->setProperty(kDetailsTicket, ticket);
    return ticket;
}

} // namespace

void ShowDetailsText(QLabel* details, const QString& text) {
    nextTicket(details);
    details->setText(text);
}

void ShowFolderBytes(QLabel* details, qint64 bytes, const ShellLocation& folder) {
    const quint64 ticket = nextTicket(details);
    if (bytes == 0 || !folder.isFileSystem()) {
        details->setText(FolderBytesText(bytes, false, -1));
        return;
    }
    const QPointer<QLabel> box(details);
    const auto show = [box, ticket, bytes](const FolderSpace& space) {
        if (box && box->property(kDetailsTicket).toULongLong() == ticket)
            box->setText(FolderBytesText(bytes, space.isFolder, space.available));
    };
    if (const std::optional<FolderSpace> space = ReadFolderSpace(folder.path(), show)) {
        show(*space);
        return;
    }
    details->setText(FolderBytesText(bytes, true, -1));
}
