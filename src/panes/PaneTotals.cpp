/*
 * Turns a pane's counts into status texts and puts them in the details label. Free space may
 * arrive after the label has moved on, so both Show functions first raise a number stored on the
 * label, and a late answer must still match it. Setting the label's text directly would bypass
 * this check.
 */
#include "PaneTotals.h"

#include "FormatByteSize.h"
#include "ListTotals.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/PathTests.h"

#include <QLabel>
#include <QPointer>
#include <QVariant>

PaneItemCount CountPaneItems(const ListTotals& totals, bool all) {
    PaneItemCount count = all ? totals.all() : totals.selected();
    // Outside the file system the objects still count, but the bytes are dropped.
    if (!totals.model()->folder().isFileSystem())
        count.bytes = 0;
    return count;
}

QString ObjectCountText(qint64 objects, bool selection) {
    if (objects == 0)
        return {};
    return QString::number(objects) +
           (selection ? QStringLiteral(" Object(s) selected") : QStringLiteral(" Object(s)"));
}

// A free space of -1 formats as nothing: 1536 and -1 give "1.5 Kb (Disk Free : )" where the
// separator is a point.
QString FolderBytesText(qint64 bytes, bool hasFileSystemFolder, qint64 freeSpace) {
    if (bytes == 0 || !hasFileSystemFolder)
        return {};
    return FormatByteSize(bytes) + QStringLiteral(" (Disk Free : ") + FormatByteSize(freeSpace) +
           u')';
}

namespace {

// Each text shown in a details box takes a new number; figures read for an older one are late.
const char* const kDetailsTicket = "detailsTicket";

// A label without the property reads as 0, so its first ticket is 1.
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
    // The label may be destroyed before the answer comes; the QPointer is then null.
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
