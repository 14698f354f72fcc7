#pragma once

#include "FileSystemCalls.h"
#include "OperationContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <map>
#include <sys/stat.h>
#include <sys/types.h>

// The sources of a move whose copies are complete but not yet known to be on disk. They are
// removed in batches: one syncfs of each target file system, then the removals in the order
// they were added (a folder after everything it held). One syncfs per batch instead of one
// fsync per file keeps moving many small files fast.
//
// A source is removed only if it is still what was copied: the same object (device, inode)
// in the same state (size, dates) as when its copy was complete, looked at through its
// folder's descriptor just before the unlinkat. One that changed meanwhile (written to,
// replaced by another file or a link, a file added to a folder) is kept, and the job reports
// it as kept in both places. Every call is relative to a folder descriptor, so neither the
// depth of a tree nor the length of its paths matters.
//
// Worker thread only.
class PendingRemovals {
public:
    // The source folder holding an entry: open, and who it is.
    struct SourceFolder {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // A source (file, link or node) named name in folder, shown as path, whose copy sits in
    // the folder open as targetFolderFd. copied is the source as it was once its copy was
    // complete. tag names the top-level item it belongs to.
    void addFile(const SourceFolder& folder, const QByteArray& name, const QByteArray& path,
                 const struct stat& copied, int targetFolderFd, dev_t targetDevice, int tag);
    // A source folder that was emptied (every entry moved): removed after its entries.
    void addFolder(const SourceFolder& folder, const QByteArray& name, const QByteArray& path,
                   const struct stat& st, int tag);
    bool isEmpty() const { return entries_.isEmpty(); }
    bool needsSync() const { return !syncTargets_.empty() || syncEverything_; }
    // Whether the batch is big enough to flush now (or holds many folders open).
    bool isDue() const {
        return entries_.size() >= 2000 || bytes_ >= (qint64(512) << 20) || folders_.size() >= 256;
    }

    // Flushes the targets and removes the sources. The tags of items that could not be
    // removed fully are added to failedTags. Removals go on after a cancel: what was copied
    // is complete, and leaving its source would leave the user two of it. They stop once the
    // job is abandoned: the user was told it ended, with what it had left in both places.
    void flush(OperationContext& context, QSet<int>& failedTags);

private:
    using Identity = std::pair<dev_t, ino_t>;
    struct Entry {
        int folderFd = -1; // one of folders_
        QByteArray name;
        QByteArray path;
        struct stat copied {};
        int removalsBefore = 0; // of other names of its inode by this job, when it was added
        bool isFolder = false;
        int tag = 0;
    };
    int folderFd(const SourceFolder& folder);
    // Removes the entry if it is still what was copied: 0 (removed, or gone already),
    // kChanged, or the errno of the failure.
    static constexpr int kChanged = -1;
    int removeIfUnchanged(const Entry& entry);
    void keepAncestors(const QByteArray& path);

    QList<Entry> entries_;
    std::map<Identity, UniqueFd> folders_; // source folders of the batch, held open
    std::map<dev_t, UniqueFd> syncTargets_;
    // Names of hard-linked files this job removed, by inode: each lowers the link count
    // and changes the times of the names still to go.
    QHash<QPair<dev_t, ino_t>, int> removedNames_;
    QSet<QByteArray> keptFolders_; // folders that still hold something that was not moved
    qint64 bytes_ = 0;
    bool syncEverything_ = false; // no descriptor left for a target: sync() instead
};
