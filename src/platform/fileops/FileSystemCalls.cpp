#include "FileSystemCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close() {
    if (fd_ < 0)
        return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    // EINTR still closed the descriptor on Linux; it is not a failure of the data.
    return result == 0 || errno == EINTR ? 0 : errno;
}

QString SystemText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name) {
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray CleanPath(const QByteArray& path) {
    QByteArray clean;
    clean.reserve(path.size());
    for (const char c : path) {
        if (c == '/' && clean.endsWith('/'))
            continue;
        clean.append(c);
    }
    if (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    return clean;
}

QByteArray BaseName(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray ParentPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

int StatAt(int dirFd, const QByteArray& name, struct stat& st) {
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

UniqueFd OpenFolderAnchor(int dirFd, const QByteArray& name, bool noFollow, int& error) {
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    const int fd = ::openat(dirFd, name.constData(), flags);
    error = fd < 0 ? errno : 0;
    return UniqueFd(fd);
}

bool IsAtOrBelow(int folderFd, const struct stat& ancestor) {
    int error = 0;
    UniqueFd current = OpenFolderAnchor(folderFd, ".", false, error);
    struct stat st;
    if (!current.valid() || ::fstat(current.get(), &st) != 0)
        return false;
    // Bounded only against a file system whose ".." never reaches a root.
    for (int depth = 0; depth < (1 << 20); ++depth) {
        if (SameInode(st, ancestor))
            return true;
        UniqueFd up = OpenFolderAnchor(current.get(), "..", false, error);
        struct stat upSt;
        if (!up.valid() || ::fstat(up.get(), &upSt) != 0 || SameInode(upSt, st))
            return false; // the root, or no way further up
        current = std::move(up);
        st = upSt;
    }
    return false;
}

UniqueFd OpenFolderForReading(int dirFd, const QByteArray& name, int& error) {
    const int fd =
        ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    return UniqueFd(fd);
}

int ListFolder(int dirFd, QList<FolderEntryName>& names) {
    names.clear();
    // fdopendir takes the descriptor over; give it its own so the caller's stays open.
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return errno;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        const int error = errno;
        ::close(own);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            error = errno;
            break;
        }
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.append({QByteArray(n, qsizetype(std::strlen(n))), d->d_type});
    }
    ::closedir(dir);
    return error;
}

int RenameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // EINVAL also means "a folder into its own subfolder"; callers refuse that beforehand,
    // and the plain rename below gives EINVAL again for it.
    struct stat st;
    if (const int e = StatAt(fromDir, from, st))
        return e;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
            if (::unlinkat(fromDir, from.constData(), 0) == 0)
                return 0;
            const int unlinkError = errno;
            // Both names are the same file: dropping the new one restores the old state.
            ::unlinkat(toDir, to.constData(), 0);
            return unlinkError;
        }
        const int linkError = errno;
        if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS &&
            linkError != EMLINK)
            return linkError;
    }
    struct stat existing;
    const int statError = StatAt(toDir, to, existing);
    if (statError == 0)
        return EEXIST;
    if (statError != ENOENT)
        return statError;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

namespace {

constexpr char kTemporaryPrefix[] = ".dyrafold-";
constexpr char kTemporarySuffix[] = ".part";

QByteArray randomTemporaryName() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once per thread; O_EXCL, not the randomness, is what makes the name safe.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    QByteArray name(kTemporaryPrefix);
    std::uint64_t bits = generator();
    for (int i = 0; i < 6; ++i) {
        name.append(alphabet[bits % 62]);
        bits /= 62;
    }
    name.append(kTemporarySuffix);
    return name;
}

// Tries fresh names until create() does not answer EEXIST.
template <class Create>
int withFreshName(int dirFd, NamedTemporaryObserver* observer, QByteArray& name, Create create) {
    if (observer)
        observer->beforeNamedTemporary(dirFd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = randomTemporaryName();
        if (create(name.constData()) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

UniqueFd CreateUnnamedFile(int dirFd, mode_t mode, int& error) {
    static const bool namedOnly = qgetenv("DYRAFOLD_NAMED_TEMPORARIES") == "1";
    if (namedOnly) {
        error = EOPNOTSUPP;
        return UniqueFd();
    }
    const int fd = ::openat(dirFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode & 0777);
    error = fd >= 0 ? 0 : errno;
    // EISDIR or EINVAL: a kernel without unnamed files, which callers treat as a file system
    // without them.
    if (error == EISDIR || error == EINVAL)
        error = EOPNOTSUPP;
    return UniqueFd(fd);
}

UniqueFd CreateTemporaryFile(int dirFd, mode_t mode, QByteArray& name, int& error,
                             NamedTemporaryObserver* observer) {
    name.clear();
    UniqueFd unnamed = CreateUnnamedFile(dirFd, mode, error);
    if (unnamed.valid() || error != EOPNOTSUPP)
        return unnamed;
    int fd = -1;
    error = withFreshName(dirFd, observer, name, [&](const char* n) {
        fd = ::openat(dirFd, n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        return fd < 0 ? -1 : 0;
    });
    if (error != 0)
        name.clear();
    return UniqueFd(error == 0 ? fd : -1);
}

namespace {
// linkat with AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH on the kernels of the day; the
// descriptor's entry in /proc does the same for everyone else.
std::atomic<bool> emptyPathRefused{false};

int linkUnnamed(int fd, int toDir, const char* name) {
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", toDir, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return -1;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, procPath, toDir, name, AT_SYMLINK_FOLLOW);
}
} // namespace

int LinkUnnamedFile(int fd, int toDir, const QByteArray& name) {
    return linkUnnamed(fd, toDir, name.constData()) == 0 ? 0 : errno;
}

int LinkUnnamedFileAsTemporary(int fd, int toDir, QByteArray& name,
                               NamedTemporaryObserver* observer) {
    return withFreshName(toDir, observer, name,
                         [&](const char* n) { return linkUnnamed(fd, toDir, n); });
}

int CreateTemporarySymlink(int dirFd, const QByteArray& target, QByteArray& name,
                           NamedTemporaryObserver* observer) {
    return withFreshName(dirFd, observer, name,
                         [&](const char* n) { return ::symlinkat(target.constData(), dirFd, n); });
}

int CreateTemporaryNode(int dirFd, const struct stat& st, QByteArray& name,
                        NamedTemporaryObserver* observer) {
    // Created without permissions; CopyAttributesAt sets them once it is in place.
    return withFreshName(dirFd, observer, name, [&](const char* n) {
        return ::mknodat(dirFd, n, st.st_mode & S_IFMT, st.st_rdev);
    });
}

bool IsTemporaryName(const QByteArray& name) {
    constexpr qsizetype prefix = sizeof kTemporaryPrefix - 1;
    constexpr qsizetype suffix = sizeof kTemporarySuffix - 1;
    if (name.size() != prefix + 6 + suffix || !name.startsWith(kTemporaryPrefix) ||
        !name.endsWith(kTemporarySuffix))
        return false;
    for (qsizetype i = prefix; i < prefix + 6; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

namespace {
// A clean-up holds its exclusive lock only while it lists one folder. Waiting without end
// would leave a job that cannot be cancelled should another program hold a lock there; after
// a second the copy goes on without one.
bool lockShared(int fd) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(20000);
    }
    return false;
}
} // namespace

UniqueFd LockFolderForWriting(int dirFd) {
    UniqueFd fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || !lockShared(fd.get()))
        return UniqueFd();
    return fd;
}

void LockOpenFolderForWriting(int fd) {
    (void)lockShared(fd);
}

int RemoveStaleTemporaries(int dirFd) {
    int removed = 0;
    SweepStaleTemporaries(dirFd, removed);
    return removed;
}

StaleTemporarySweep SweepStaleTemporaries(int dirFd, int& removed) {
    removed = 0;
    UniqueFd fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return StaleTemporarySweep::Failed;
    // Held by a running copy (this process's or another's), or no locks to tell: leave it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? StaleTemporarySweep::Busy : StaleTemporarySweep::Failed;
    QList<FolderEntryName> names;
    if (ListFolder(fd.get(), names) != 0)
        return StaleTemporarySweep::Failed;
    const uid_t self = ::geteuid();
    bool cleared = true;
    for (const FolderEntryName& entry : std::as_const(names)) {
        if (!IsTemporaryName(entry.name))
            continue;
        struct stat st;
        if (StatAt(fd.get(), entry.name, st) != 0 || S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode) ||
            st.st_uid != self)
            continue;
        if (::unlinkat(fd.get(), entry.name.constData(), 0) == 0)
            ++removed;
        else if (errno != ENOENT)
            cleared = false;
    }
    // The lock goes with the descriptor.
    return cleared ? StaleTemporarySweep::Cleared : StaleTemporarySweep::Failed;
}

namespace {
bool runningAsRoot() {
    static const bool root = ::geteuid() == 0;
    return root;
}
} // namespace

void CopyAttributes(int fd, const struct stat& st) {
    // Most copies are made with the right owner and permissions already; an fstat costs far
    // less than the calls that change them.
    struct stat now;
    const bool known = ::fstat(fd, &now) == 0;
    bool chowned = false;
    // Owner first: chown clears the set-user-ID and set-group-ID bits.
    if (runningAsRoot() && (!known || now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
        (void)::fchown(fd, st.st_uid, st.st_gid);
        chowned = true;
    }
    if (chowned || !known || (now.st_mode & 07777) != (st.st_mode & 07777))
        (void)::fchmod(fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(fd, times);
}

void CopyAttributesAt(int dirFd, const QByteArray& name, const struct stat& st) {
    if (runningAsRoot())
        (void)::fchownat(dirFd, name.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    if (!S_ISLNK(st.st_mode))
        (void)::fchmodat(dirFd, name.constData(), st.st_mode & 07777, 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::utimensat(dirFd, name.constData(), times, AT_SYMLINK_NOFOLLOW);
}

int ReadLinkAt(int dirFd, const QByteArray& name, QByteArray& target) {
    qsizetype size = 256;
    for (;;) {
        target.resize(size);
        const ssize_t n = ::readlinkat(dirFd, name.constData(), target.data(), size_t(size));
        if (n < 0)
            return errno;
        if (n < size) {
            target.resize(n);
            return 0;
        }
        size *= 2;
        if (size > 1 << 20)
            return ENAMETOOLONG;
    }
}
