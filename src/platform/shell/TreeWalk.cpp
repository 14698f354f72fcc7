/*
 * Walks a directory tree depth first in a loop instead of by recursion: a FolderDescent holds the
 * open folders, and each name it yields is wrapped in a WalkEntry and handed to the visitor. An
 * entry asks for its stat data on demand and remembers the answer, so the visitor and the walk's
 * own folder test share one fstatat call. A set of device and inode pairs records which folders
 * were read already.
 */
#include "TreeWalk.h"

#include "platform/fileops/FileSystemCalls.h"
#include "platform/fileops/FolderDescent.h"

#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId& other) const { return dev == other.dev && ino == other.ino; }
};

size_t qHash(const FolderId& id, size_t seed = 0) {
    return qHashMulti(seed, quint64(id.dev), quint64(id.ino));
}

qint64 millis(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// The folder is held by reference and the name by pointer, so an entry is valid only during the
// visit it was made for; a visitor that needs them later must copy them.
WalkEntry::WalkEntry(int folderFd, const QByteArray& folder, const char* name, unsigned char type)
    : folderFd_(folderFd)
    , folder_(folder)
    , name_(name)
    , type_(type) {}

QByteArray WalkEntry::path() const {
    return JoinPath(folder_, QByteArray(name_));
}

// loaded_ is set before the call, so a failure is remembered too and later calls do not ask the
// file system again.
bool WalkEntry::load() const {
    if (loaded_)
        return !gone_;
    loaded_ = true;
    struct stat st;
    if (::fstatat(folderFd_, name_, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        gone_ = true;
        return false;
    }
    stat_.mode = st.st_mode;
    stat_.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    stat_.modified = millis(st.st_mtim);
    // Three types are told apart here: a socket, pipe or device becomes DT_REG, whatever readdir
    // said.
    type_ = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    return true;
}

bool WalkEntry::isFolder() const {
    if (type_ == DT_UNKNOWN)
        load();
    return type_ == DT_DIR && !gone_;
}

bool WalkEntry::isSymlink() const {
    if (type_ == DT_UNKNOWN)
        load();
    return type_ == DT_LNK;
}

// On failure out keeps its old contents.
bool WalkEntry::stat(WalkStat& out) const {
    if (!load())
        return false;
    out = stat_;
    return true;
}

bool WalkTree(const QByteArray& root, const WalkOptions& options, const std::atomic<bool>& stop,
              const std::function<void(const WalkEntry&)>& visit, WalkStats& stats) {
    QSet<FolderId> seen;
    // Reads a folder just opened; false when it was read already (a bind mount of an
    // ancestor) or cannot be told apart.
    const auto read = [&](int fd, struct stat& st, QList<FolderEntryName>& names) {
        if (::fstat(fd, &st) != 0 || seen.contains({st.st_dev, st.st_ino}))
            return false;
        seen.insert({st.st_dev, st.st_ino});
        if (ListFolder(fd, names) == 0)
            ++stats.foldersRead;
        else
            ++stats.foldersUnreadable; // what was read before the failure is still walked
        return true;
    };
    if (stop.load(std::memory_order_relaxed))
        return false;
    UniqueFd rootFd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    QList<FolderEntryName> names;
    // A root that cannot be opened still counts as a finished walk, since false is kept for a
    // stop; the caller sees the failure in stats.
    if (!rootFd.valid()) {
        ++stats.foldersUnreadable;
        return true;
    }
    if (!read(rootFd.get(), st, names))
        return true;
    FolderDescent walk(std::move(rootFd), st, root, std::move(names));
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const FolderEntryName* name = walk.next();
        if (!name) {
            if (walk.depth() == 0)
                return true;
            // Folders moved away meanwhile are left unread from there on.
            stats.foldersUnreadable += walk.leave();
            continue;
        }
        const WalkEntry entry(walk.fd(), walk.path(), name->name.constData(), name->type);
        // A folder is visited before its contents.
        visit(entry);
        if (!options.subfolders || !entry.isFolder())
            continue;
        // O_NOFOLLOW keeps a folder swapped for a link meanwhile from leading the walk
        // elsewhere.
        int error = 0;
        UniqueFd sub = OpenFolderForReading(walk.fd(), name->name, error);
        if (!sub.valid())
            ++stats.foldersUnreadable;
        else if (read(sub.get(), st, names))
            walk.enter(std::move(sub), st, name->name, std::move(names));
    }
}
