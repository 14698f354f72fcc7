#include "TreeWalk.h"

#include "platform/fileops/FileSystemCalls.h"

#include <QSet>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

WalkEntry::WalkEntry(int folderFd, const QByteArray& folder, const char* name, unsigned char type)
    : folderFd_(folderFd)
    , folder_(folder)
    , name_(name)
    , type_(type) {}

QByteArray WalkEntry::path() const {
    return JoinPath(folder_, QByteArray(name_));
}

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

bool WalkEntry::stat(WalkStat& out) const {
    if (!load())
        return false;
    out = stat_;
    return true;
}

bool WalkTree(const QByteArray& root, const WalkOptions& options, const std::atomic<bool>& stop,
              const std::function<void(const WalkEntry&)>& visit, WalkStats& stats) {
    QSet<FolderId> seen;
    std::deque<QByteArray> pending{root};
    bool atRoot = true;
    while (!pending.empty()) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const QByteArray folder = std::move(pending.front());
        pending.pop_front();
        // Below the root, O_NOFOLLOW keeps a folder swapped for a link meanwhile from
        // leading the walk elsewhere.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (atRoot ? 0 : O_NOFOLLOW);
        atRoot = false;
        const int fd = ::open(folder.constData(), flags);
        if (fd < 0) {
            ++stats.foldersUnreadable;
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || seen.contains({st.st_dev, st.st_ino})) {
            ::close(fd);
            continue;
        }
        seen.insert({st.st_dev, st.st_ino});
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            ++stats.foldersUnreadable;
            continue;
        }
        bool readToEnd = true;
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) {
                ::closedir(dir);
                return false;
            }
            errno = 0;
            const dirent* d = ::readdir(dir);
            if (!d) {
                readToEnd = errno == 0;
                break;
            }
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const WalkEntry entry(fd, folder, name, d->d_type);
            visit(entry);
            if (options.subfolders && entry.isFolder())
                pending.push_back(entry.path());
        }
        ::closedir(dir);
        if (readToEnd)
            ++stats.foldersRead;
        else
            ++stats.foldersUnreadable;
    }
    return true;
}
