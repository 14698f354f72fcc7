#include "TreeScan.h"

#include "FileSystemCalls.h"

#include <dirent.h>
#include <fcntl.h>

bool TreeScan::add(const QByteArray& path, const std::atomic<bool>& cancel,
                   const std::function<void(const ScanTotals&)>& onBatch) {
    onBatch_ = onBatch ? &onBatch : nullptr;
    const QByteArray clean = CleanPath(path);
    ScanTotals own{1, 0};
    struct stat st;
    bool finished = true;
    if (StatAt(AT_FDCWD, clean, st) == 0) {
        if (S_ISREG(st.st_mode)) {
            own.bytes = st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            int error = 0;
            UniqueFd dir = OpenFolderForReading(AT_FDCWD, clean, error);
            if (dir.valid())
                finished = addFolder(dir.get(), clean, own, cancel);
        }
    }
    trees_.insert(clean, own);
    total_.items += own.items;
    total_.bytes += own.bytes;
    seen_ = total_;
    onBatch_ = nullptr;
    return finished;
}

bool TreeScan::addFolder(int dirFd, const QByteArray& path, ScanTotals& own,
                         const std::atomic<bool>& cancel) {
    QList<FolderEntryName> names;
    if (ListFolder(dirFd, names) != 0)
        return true;
    for (const FolderEntryName& entry : names) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        ScanTotals child{1, 0};
        unsigned char type = entry.type;
        struct stat st;
        // The folder's own type is enough for everything but file sizes.
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (StatAt(dirFd, entry.name, st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_REG)
                child.bytes = st.st_size;
        }
        if (type == DT_DIR) {
            const QByteArray childPath = JoinPath(path, entry.name);
            int error = 0;
            UniqueFd sub = OpenFolderForReading(dirFd, entry.name, error);
            if (sub.valid() && !addFolder(sub.get(), childPath, child, cancel))
                return false;
            trees_.insert(childPath, child);
        }
        own.items += child.items;
        own.bytes += child.bytes;
        if (type != DT_DIR) {
            ++seen_.items;
            seen_.bytes += child.bytes;
            reportIfDue();
        }
    }
    return true;
}

void TreeScan::reportIfDue() {
    if (!onBatch_ || seen_.items - reportedItems_ < 4096)
        return;
    reportedItems_ = seen_.items;
    (*onBatch_)(seen_);
}

ScanTotals TreeScan::at(const QByteArray& path) const {
    return trees_.value(CleanPath(path), ScanTotals{1, 0});
}
