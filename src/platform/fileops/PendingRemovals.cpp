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

int PendingRemovals::folderFd(const SourceFolder& folder) {
    const Identity identity{folder.device, folder.inode};
    auto it = folders_.find(identity);
    if (it == folders_.end()) {
        // An anchor of its own: the walk closes its descriptors before the batch is flushed.
        UniqueFd anchor(::openat(folder.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        it = folders_.emplace(identity, std::move(anchor)).first;
    }
    return it->second.get();
}

void PendingRemovals::addFile(const SourceFolder& folder, const QByteArray& name,
                              const QByteArray& path, const struct stat& copied, int targetFolderFd,
                              dev_t targetDevice, int tag) {
    if (syncTargets_.find(targetDevice) == syncTargets_.end()) {
        // syncfs needs a descriptor that is open for real, not an O_PATH anchor.
        const int fd = ::openat(targetFolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            syncTargets_.emplace(targetDevice, UniqueFd(fd));
        else
            syncEverything_ = true;
    }
    Entry entry{folderFd(folder), name, path, copied, 0, false, tag};
    if (copied.st_nlink > 1)
        entry.removalsBefore = removedNames_.value({copied.st_dev, copied.st_ino});
    entries_.append(entry);
    bytes_ += S_ISREG(copied.st_mode) ? qint64(copied.st_size) : 0;
}

void PendingRemovals::addFolder(const SourceFolder& folder, const QByteArray& name,
                                const QByteArray& path, const struct stat& st, int tag) {
    entries_.append({folderFd(folder), name, path, st, 0, true, tag});
}

int PendingRemovals::removeIfUnchanged(const Entry& entry) {
    struct stat now;
    if (entry.folderFd < 0)
        return EBADF;
    if (::fstatat(entry.folderFd, entry.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno; // gone already: its copy is all there is
    const struct stat& was = entry.copied;
    if (now.st_dev != was.st_dev || now.st_ino != was.st_ino ||
        (now.st_mode & S_IFMT) != (was.st_mode & S_IFMT))
        return kChanged;
    if (!entry.isFolder) {
        // Removing another name of the same file lowers its link count and sets its ctime.
        const int removedSince =
            was.st_nlink > 1 ? removedNames_.value({was.st_dev, was.st_ino}) - entry.removalsBefore
                             : 0;
        if (now.st_nlink + nlink_t(removedSince) != was.st_nlink || now.st_size != was.st_size ||
            !SameTime(now.st_mtim, was.st_mtim) ||
            (removedSince == 0 && !SameTime(now.st_ctim, was.st_ctim)))
            return kChanged;
    }
    // A folder goes only when empty: whatever was put into it meanwhile keeps it.
    if (::unlinkat(entry.folderFd, entry.name.constData(), entry.isFolder ? AT_REMOVEDIR : 0) != 0)
        return errno == ENOENT                                             ? 0
               : entry.isFolder && (errno == ENOTEMPTY || errno == EEXIST) ? kChanged
                                                                           : errno;
    if (was.st_nlink > 1 && !entry.isFolder)
        ++removedNames_[{was.st_dev, was.st_ino}];
    return 0;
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
            // Once abandoned, the user has been told the job ended: what is left stays.
            if (context.abandoned()) {
                failedTags.insert(entry.tag);
                continue;
            }
            if (entry.isFolder && keptFolders_.contains(entry.path))
                continue;
            int error = removeIfUnchanged(entry);
            // After a cancel no question is asked; the source stays, and the summary says so.
            while (error > 0 && !context.cancelled()) {
                if (context.reportError(entry.path, tr("Could not remove the moved item"),
                                        SystemText(error)) != Outcome::Done)
                    break;
                error = removeIfUnchanged(entry);
            }
            if (error > 0 && context.cancelled())
                context.recordFailure(entry.path, tr("Could not remove the moved item") +
                                                      QStringLiteral(": ") + SystemText(error));
            if (error == kChanged)
                context.recordFailure(entry.path,
                                      tr("Changed during the move, kept in both places"));
            if (error != 0) {
                failedTags.insert(entry.tag);
                keepAncestors(entry.path);
            }
        }
    }
    entries_.clear();
    folders_.clear();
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
