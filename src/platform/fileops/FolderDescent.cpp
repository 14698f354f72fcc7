#include "FolderDescent.h"

#include <fcntl.h>
#include <utility>

namespace {

// Only to make calls relative to: the entries were read on the way down.
constexpr int ReopenFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isFolder(int fd, dev_t dev, ino_t ino) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

} // namespace

FolderDescent::FolderDescent(UniqueFd root, const struct stat& st, const QByteArray& path,
                             QList<FolderEntryName> names)
    : path_(path) {
    Level level;
    level.fd = std::move(root);
    level.dev = st.st_dev;
    level.ino = st.st_ino;
    level.pathSize = path_.size();
    level.names = std::move(names);
    levels_.push_back(std::move(level));
}

const FolderEntryName* FolderDescent::next() {
    Level& level = levels_.back();
    if (level.nextName >= level.names.size())
        return nullptr;
    return &std::as_const(level.names)[level.nextName++];
}

void FolderDescent::enter(UniqueFd folder, const struct stat& st, const QByteArray& name,
                          QList<FolderEntryName> names) {
    Level level;
    level.fd = std::move(folder);
    level.dev = st.st_dev;
    level.ino = st.st_ino;
    level.name = name; // before the levels move: name may be one of their entries
    level.names = std::move(names);
    if (!path_.endsWith('/'))
        path_ += '/';
    path_ += name;
    level.pathSize = path_.size();
    levels_.push_back(std::move(level));
    // The root stays open; of the rest, the deepest.
    const int closing = depth() - (OpenLimit - 1);
    if (closing >= 1)
        levels_[size_t(closing)].fd.reset();
}

int FolderDescent::leave() {
    Q_ASSERT(depth() > 0);
    givenUp_.clear();
    // The folder left stays open until the one above is.
    const Level left = std::move(levels_.back());
    levels_.pop_back();
    int lost = 0;
    if (!levels_.back().fd.valid() && !reopenThroughParentLink(left.fd.get(), levels_.back()))
        lost = reopenByNames(depth());
    path_.truncate(levels_.back().pathSize);
    return lost;
}

bool FolderDescent::reopenThroughParentLink(int childFd, Level& level) {
    UniqueFd parent(::openat(childFd, "..", ReopenFlags));
    if (!parent.valid() || !isFolder(parent.get(), level.dev, level.ino))
        return false;
    level.fd = std::move(parent);
    return true;
}

int FolderDescent::reopenByNames(int depth) {
    int open = depth - 1;
    while (!levels_[size_t(open)].fd.valid())
        --open; // the root at the latest
    // One descriptor at a time: only the folder reached is kept.
    UniqueFd reached;
    int reachedFd = levels_[size_t(open)].fd.get();
    for (int at = open + 1; at <= depth; ++at) {
        Level& level = levels_[size_t(at)];
        UniqueFd folder(::openat(reachedFd, level.name.constData(), ReopenFlags));
        if (!folder.valid() || !isFolder(folder.get(), level.dev, level.ino)) {
            givenUp_ = path_.left(level.pathSize);
            if (reached.valid())
                levels_[size_t(at - 1)].fd = std::move(reached);
            levels_.resize(size_t(at));
            return depth - at + 1;
        }
        reached = std::move(folder);
        reachedFd = reached.get();
    }
    levels_[size_t(depth)].fd = std::move(reached);
    return 0;
}
