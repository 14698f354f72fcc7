/*
 * Reads identities and permissions with system calls and packs them into the plain values that
 * DecideDrop compares. Sources are looked up by path, and their holding folders are remembered for
 * the length of the call; the target is walked upwards by descriptor. A failed call shows as a
 * missing identity or a shorter chain, not as an error.
 */
#include "DropFacts.h"

#include <QHash>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both numbers are needed, as inode numbers repeat across file systems.
FileIdentity identityOf(const struct stat& st) {
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// The folder part of an absolute path ("/a" -> "/", "/a/b" -> "/a"); empty for "/".
QByteArray holdingFolder(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || path == "/")
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

struct FolderFacts {
    bool readable = false;
    struct stat st = {};
    bool writable = false; // entries can be removed from it
};

} // namespace

QList<DropSource> DescribeDropSources(const QList<QByteArray>& paths) {
    QHash<QByteArray, FolderFacts> folders;
    const uid_t user = ::geteuid();
    QList<DropSource> sources;
    sources.reserve(paths.size());
    for (const QByteArray& path : paths) {
        DropSource source;
        source.path = path;
        struct stat st;
        // A relative or unreadable path stays in the list without an identity, which makes copying
        // the preferred action for the whole drop.
        if (!path.startsWith('/') || ::lstat(path.constData(), &st) != 0) {
            sources.append(source);
            continue;
        }
        source.identity = identityOf(st);
        const QByteArray folderPath = holdingFolder(path);
        if (!folderPath.isEmpty()) {
            auto it = folders.find(folderPath);
            if (it == folders.end()) {
                // Stored even when stat fails, so a hundred files from one folder cost one
                // attempt.
                FolderFacts facts;
                facts.readable = ::stat(folderPath.constData(), &facts.st) == 0;
                facts.writable =
                    facts.readable && ::access(folderPath.constData(), W_OK | X_OK) == 0;
                it = folders.insert(folderPath, facts);
            }
            if (it->readable) {
                source.folder = identityOf(it->st);
                const bool mountPoint = st.st_dev != it->st.st_dev;
                // In a sticky folder such as /tmp, owned by root, user 1000 cannot remove a file
                // of user 1001, though the folder is writable to both.
                const bool stickyRefuses = (it->st.st_mode & S_ISVTX) && user != 0 &&
                                           st.st_uid != user && it->st.st_uid != user;
                source.removable = it->writable && !mountPoint && !stickyRefuses;
            }
        }
        sources.append(source);
    }
    return sources;
}

DropTarget DescribeDropTarget(const QByteArray& folder) {
    DropTarget target;
    target.folder = folder;
    if (!folder.startsWith('/'))
        return target;
    // O_PATH needs no read permission on the folder itself.
    int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The bound only guards against a file system whose ".." never reaches a root.
    for (int level = 0; fd >= 0 && level < 4096; ++level) {
        struct stat st;
        const bool known = ::fstat(fd, &st) == 0;
        // The parent is opened relative to fd, so fd may be closed only afterwards.
        const int up = known ? ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = up;
        if (!known)
            break;
        const FileIdentity here = identityOf(st);
        if (!target.chain.isEmpty() && target.chain.last() == here)
            break; // ".." of the root is the root itself
        target.chain.append(here);
        // When the folders above cannot be searched, those known so far are kept.
    }
    // Leaving the loop at the root or at the bound leaves one descriptor open.
    if (fd >= 0)
        ::close(fd);
    return target;
}
