#include "DirectoryReader.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void fillFromStat(const struct stat& st, DirectoryEntry& entry) {
    entry.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    entry.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entry.mode = st.st_mode;
    entry.isFolder = S_ISDIR(st.st_mode);
}

// Fills entry for name inside the folder open as dirFd; false when it vanished meanwhile.
bool statAt(int dirFd, const char* name, unsigned char type, DirectoryEntry& entry) {
    struct stat st;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        entry.isSymlink = S_ISLNK(st.st_mode);
        if (!entry.isSymlink) {
            fillFromStat(st, entry);
            return true;
        }
    }
    if (::fstatat(dirFd, name, &st, 0) == 0) {
        fillFromStat(st, entry);
        return true;
    }
    if (!entry.isSymlink)
        return false;
    // A dangling link: listed, with no size.
    entry.isBrokenLink = true;
    entry.size = -1;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        entry.mode = st.st_mode;
    }
    return true;
}

} // namespace

int ReadDirectory(const QByteArray& path, const DirectoryReadOptions& options,
                  const std::function<bool(QList<DirectoryEntry>&&)>& sink) {
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        const int error = errno;
        ::close(dirFd);
        return error;
    }
    const int batchSize = qMax(1, options.batchSize);
    QList<DirectoryEntry> batch;
    batch.reserve(batchSize);
    int error = 0;
    bool stopped = false;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            error = errno;
            break;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (options.foldersOnly && d->d_type != DT_DIR && d->d_type != DT_LNK &&
            d->d_type != DT_UNKNOWN)
            continue;
        DirectoryEntry entry;
        if (!statAt(dirFd, name, d->d_type, entry))
            continue;
        if (options.foldersOnly && !entry.isFolder)
            continue;
        entry.name = QByteArray(name, qsizetype(std::strlen(name)));
        batch.append(std::move(entry));
        if (batch.size() >= batchSize) {
            if (!sink(std::move(batch))) {
                stopped = true;
                break;
            }
            batch = {};
            batch.reserve(batchSize);
        }
    }
    ::closedir(dir);
    if (!stopped && !batch.isEmpty())
        sink(std::move(batch));
    return error;
}

bool StatEntry(const QByteArray& path, DirectoryEntry& entry) {
    const qsizetype slash = path.lastIndexOf('/');
    entry.name = slash >= 0 ? path.mid(slash + 1) : path;
    return statAt(AT_FDCWD, path.constData(), DT_UNKNOWN, entry);
}
