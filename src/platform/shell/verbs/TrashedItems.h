#pragma once

#include "platform/fileops/FileOperationTypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

// The trash entries behind items of the Trash folder, which the list knows only by their
// paths inside a trash's files/ folder.

// The entry of trashedPath (<trash>/files/<name>): its info file and, read from it, its
// original path (none when it leads off a mount's volume: the restore refuses such an item).
// false when the info file cannot be read or names no path. One small read:
// call it off the GUI thread for many items.
bool ReadTrashedItem(const QByteArray& trashedPath, TrashedItem& item);

// Reads the entries of trashedPaths on a worker thread, then calls done on the GUI thread
// with those that could be read and the paths of those that could not, unless context is
// gone by then.
void ReadTrashedItemsLater(
    const QList<QByteArray>& trashedPaths, QObject* context,
    std::function<void(const QList<TrashedItem>& items, const QList<QByteArray>& unreadable)> done);
