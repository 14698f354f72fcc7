#pragma once

#include "FileSystemCalls.h"
#include "OperationContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <map>
#include <sys/types.h>

// The sources of a move whose copies are complete but not yet known to be on disk. They are
// removed in batches: one syncfs of each target file system, then the removals in the order
// they were added (a folder after everything it held). One syncfs per batch instead of one
// fsync per file keeps moving many small files fast.
//
// Worker thread only.
class PendingRemovals {
public:
    // A source (file, link or node) whose copy sits in the folder open as targetFolderFd.
    // tag names the top-level item it belongs to.
    void addFile(const QByteArray& path, int targetFolderFd, dev_t targetDevice, qint64 bytes,
                 int tag);
    // A source folder that was emptied (every entry moved): removed after its entries.
    void addFolder(const QByteArray& path, int tag);
    bool isEmpty() const { return entries_.isEmpty(); }
    bool needsSync() const { return !syncTargets_.empty() || syncEverything_; }
    // Whether the batch is big enough to flush now.
    bool isDue() const { return entries_.size() >= 2000 || bytes_ >= (qint64(512) << 20); }

    // Flushes the targets and removes the sources. The tags of items that could not be
    // removed fully are added to failedTags. Removals go on after a cancel: what was copied
    // is complete, and leaving its source would leave the user two of it.
    void flush(OperationContext& context, QSet<int>& failedTags);

private:
    struct Entry {
        QByteArray path;
        bool isFolder = false;
        int tag = 0;
    };
    void keepAncestors(const QByteArray& path);

    QList<Entry> entries_;
    std::map<dev_t, UniqueFd> syncTargets_;
    QSet<QByteArray> keptFolders_; // folders that still hold something that was not moved
    qint64 bytes_ = 0;
    bool syncEverything_ = false; // no descriptor left for a target: sync() instead
};
