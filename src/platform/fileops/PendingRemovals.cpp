#include "PendingRemovals.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}
} // namespace

void PendingRemovals::addFile(const QByteArray& path, int targetFolderFd, dev_t targetDevice,
                              qint64 bytes, int tag) {
    if (syncTargets_.find(targetDevice) == syncTargets_.end()) {
        // syncfs needs a descriptor that is open for real, not an O_PATH anchor.
        const int fd = ::openat(targetFolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            syncTargets_.emplace(targetDevice, UniqueFd(fd));
        else
            syncEverything_ = true;
    }
    entries_.append({path, false, tag});
    bytes_ += bytes;
}

void PendingRemovals::addFolder(const QByteArray& path, int tag) {
    entries_.append({path, true, tag});
}

void PendingRemovals::flush(OperationContext& context, QSet<int>& failedTags) {
    if (entries_.isEmpty())
        return;
    bool synced = true;
    for (auto it = syncTargets_.begin(); it != syncTargets_.end() && synced; ++it) {
        const int fd = it->second.get();
        // syncfs reports write-back errors of the file system since Linux 5.8.
        const Outcome outcome = context.attempt(
            entries_.first().path, tr("Could not save the moved items to disk"),
            [fd] { return ::syncfs(fd) == 0 ? 0 : errno; }, OperationContext::AfterCancel::Run);
        synced = outcome == Outcome::Done;
    }
    if (synced && syncEverything_)
        ::sync(); // cannot fail, and returns once the data is written
    if (!synced) {
        // Whether the copies reached the disk is unknown: every source of the batch stays.
        for (const Entry& entry : std::as_const(entries_))
            failedTags.insert(entry.tag);
    } else {
        for (const Entry& entry : std::as_const(entries_)) {
            if (entry.isFolder && keptFolders_.contains(entry.path))
                continue;
            const int flags = entry.isFolder ? AT_REMOVEDIR : 0;
            const QByteArray path = entry.path;
            // After a cancel the questions answer Cancel at once; the source then stays.
            const Outcome outcome = context.attempt(
                path, tr("Could not remove the moved item"),
                [&] {
                    const int result = ::unlinkat(AT_FDCWD, path.constData(), flags);
                    return result == 0 || errno == ENOENT ? 0 : errno;
                },
                OperationContext::AfterCancel::Run);
            if (outcome != Outcome::Done) {
                failedTags.insert(entry.tag);
                keepAncestors(path);
            }
        }
    }
    entries_.clear();
    syncTargets_.clear();
    syncEverything_ = false;
    bytes_ = 0;
}

void PendingRemovals::keepAncestors(const QByteArray& path) {
    QByteArray folder = path;
    while (folder.size() > 1) {
        folder = ParentPath(folder);
        keptFolders_.insert(folder);
    }
}
