/*
 * Reads a settings file into a RegistryDocument, caches it, and replaces the file as a whole on a
 * change. document() compares a stat of the path with the identity of the cached version and calls
 * Load only when they differ. update() tries the edit on a copy of the cache, then takes the lock,
 * loads again, repeats the edit on the fresh contents, and goes through temporary file, fsync,
 * rename and folder fsync in that order. remember() keeps document, identity and open descriptor
 * in step.
 */
#include "StoreFile.h"

#include "RegeditFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A store is a few kilobytes; anything this large is not one, and is not read into memory.
constexpr off_t kLargestStore = 16 * 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

using Problem = StoreFile::Problem;

Problem SystemError(const QString& what, int error) {
    return {what, QString::fromLocal8Bit(std::strerror(error))};
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// What Load found. fd is set only when Load returns true for an existing file, so a failure leaves
// the caller nothing to close. When damaged is set, callers use an empty document instead of this
// one.
struct Loaded {
    RegistryDocument document;
    bool exists = false;
    bool damaged = false;
    QString problem;
    struct stat status {};
    int fd = -1; // owned by the caller
};

// Reads and parses the file at path. A missing file is an empty store; false means the file
// exists but cannot be read, so nothing may replace it.
bool Load(const QByteArray& path, Loaded& out, Problem* error) {
    // Non-blocking, so that a FIFO put in its place cannot hang the program.
    Descriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = SystemError(QStringLiteral("cannot open the store"), errno);
        return false;
    }
    // The status comes from the open descriptor, so it describes the very file that is read. It is
    // taken before the reading, so a later write in place shows as a different identity at the
    // next stat.
    if (::fstat(fd.get(), &out.status) != 0 || !S_ISREG(out.status.st_mode)) {
        if (error)
            *error = S_ISDIR(out.status.st_mode)
                         ? SystemError(QStringLiteral("the store is a folder"), EISDIR)
                         : Problem{QStringLiteral("the store is not a regular file"),
                                   QStringLiteral("Not a regular file")};
        return false;
    }
    out.exists = true;
    QByteArray bytes;
    char buffer[16384];
    // The limit applies to the bytes read, so a file that grows meanwhile is caught too: reading
    // ends at most one buffer, 16384 bytes, past 16 MiB. A file of exactly 16 MiB is still parsed.
    while (bytes.size() <= kLargestStore) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = SystemError(QStringLiteral("cannot read the store"), errno);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    out.fd = fd.release();
    if (bytes.size() > kLargestStore) {
        out.damaged = true;
        out.problem = QStringLiteral("far too large for a settings store");
        return true;
    }
    Regedit::ParseResult parsed = Regedit::Parse(bytes);
    out.document = std::move(parsed.document);
    out.damaged = parsed.damaged;
    out.problem = parsed.problem;
    return true;
}

// write may take fewer bytes than offered: if 4096 of 10000 are taken, the next call offers the
// remaining 5904. A return of zero counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Creates the folder and its missing parents, each 0700 as the XDG rules ask.
bool MakeFolders(const QString& folder, Problem* error) {
    struct stat st {};
    if (::stat(Native(folder).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *error = SystemError(QStringLiteral("cannot create %1").arg(folder), ENOTDIR);
        return false;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !MakeFolders(parent, error))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above.
    if (::mkdir(Native(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *error = SystemError(QStringLiteral("cannot create %1").arg(folder), errno);
        return false;
    }
    return true;
}

// Removes temporary files left by a writer that died before renaming its file into place.
// Only a writer holding the lock has a temporary file, so under the lock every one is stale.
void RemoveStaleTemporaries(const QString& folder, const QByteArray& prefix) {
    DIR* dir = ::opendir(Native(folder).constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::closedir(dir);
}

// Keeps a damaged store under a name of its own; a hard link, so that the store's path never
// stops naming it before its replacement is in place.
bool SetAside(const QByteArray& path, Problem* error) {
    const QByteArray stem =
        path + ".damaged-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    // link fails rather than replace a file, so stores set aside in the same second get the stem,
    // then the stem with "-2", "-3" and so on up to "-999".
    for (int n = 1; n < 1000; ++n) {
        const QByteArray name = n == 1 ? stem : stem + '-' + QByteArray::number(n);
        if (::link(path.constData(), name.constData()) == 0) {
            qWarning("The settings store could not be read; it was kept as %s", name.constData());
            return true;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links: move it, never replacing an older copy.
        struct stat st {};
        // rename would silently replace an existing file, so a taken name is skipped first; lstat
        // counts a dangling link as taken too. After such a move the store's path names nothing
        // until update() renames the new file onto it.
        if (::lstat(name.constData(), &st) == 0)
            continue;
        if (::rename(path.constData(), name.constData()) == 0) {
            qWarning("The settings store could not be read; it was kept as %s", name.constData());
            return true;
        }
        break;
    }
    *error = SystemError(QStringLiteral("cannot keep the damaged store"), errno);
    return false;
}

// The rename changes the folder, and flushing the file alone need not make that durable. File
// systems that cannot fsync a folder answer EINVAL, which counts as success.
bool SyncFolder(const QString& folder, Problem* error) {
    Descriptor fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL)) {
        *error = SystemError(QStringLiteral("cannot flush %1").arg(folder), errno);
        return false;
    }
    return true;
}

} // namespace

QString UserStorePath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/korvane/dyrafold.reg"));
}

StoreFile::StoreFile(QString path)
    : path_(std::move(path)) {}

StoreFile::~StoreFile() {
    if (anchor_ >= 0)
        ::close(anchor_);
}

// exists sets a real file apart from the default Identity, which stands for a missing one. The
// change time catches a rewrite that kept the size and put the modification time back. Times
// become one count of nanoseconds: 2 s and 5 ns give 2000000005.
StoreFile::Identity StoreFile::identityOf(const struct stat& st) {
    Identity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

// Takes ownership of anchor, -1 meaning none. The old anchor is closed only now, after the new
// identity was taken, so a replacement file cannot have got the old one's inode number.
void StoreFile::remember(RegistryDocument document, const Identity& identity, int anchor) {
    if (anchor_ >= 0)
        ::close(anchor_);
    document_ = std::move(document);
    identity_ = identity;
    anchor_ = anchor;
    loaded_ = true;
}

const RegistryDocument& StoreFile::document() {
    struct stat st {};
    const Identity now = ::stat(Native(path_).constData(), &st) == 0 ? identityOf(st) : Identity{};
    if (loaded_ && now == identity_)
        return document_;
    Loaded loaded;
    if (!Load(Native(path_), loaded, nullptr)) {
        remember(RegistryDocument(), now, -1); // retried when the file changes
        return document_;
    }
    if (loaded.damaged)
        qWarning("The settings store %s cannot be read (%s); it will be kept aside",
                 qPrintable(path_), qPrintable(loaded.problem));
    // The identity is that of the file actually loaded, as the path may have been replaced since
    // the stat above. A damaged version is remembered as empty, so the warning is not repeated
    // until the file changes.
    remember(loaded.damaged ? RegistryDocument() : std::move(loaded.document),
             loaded.exists ? identityOf(loaded.status) : Identity{}, loaded.fd);
    return document_;
}

bool StoreFile::update(const Editor& edit, Problem* error) {
    Problem reason;
    if (!error)
        error = &reason;
    // What would change nothing now needs no lock and no write: a store that cannot be
    // written (read-only, full) then still takes the same values again without a failure.
    RegistryDocument current = document();
    // The edit works on a copy, so it never touches document_. Any other answer, a refusal
    // included, is decided again below on the contents read under the lock.
    if (edit(current) == Edit::Unchanged)
        return true;

    // Writing through a link keeps the link (a user may keep the file elsewhere).
    const QFileInfo info(path_);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray nativeTarget = Native(target);
    if (!MakeFolders(folder, error))
        return false;

    // The lock is a file of its own because each rename gives the store a new inode, and a lock on
    // the old one would not stop a writer that opens the new one. It is left in place for the same
    // reason; closing the descriptor at return releases it.
    Descriptor lock(
        ::open((nativeTarget + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) {
        *error = SystemError(QStringLiteral("cannot open the lock file"), errno);
        return false;
    }
    // The lock belongs to this open descriptor, so two objects in one process exclude each other
    // too. An edit that itself updated the same store here would wait for itself.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            *error = SystemError(QStringLiteral("cannot lock the store"), errno);
            return false;
        }
    }

    Loaded loaded;
    if (!Load(nativeTarget, loaded, error))
        return false;
    Descriptor oldVersion(loaded.fd);
    // A copy, so that loaded.document still matches the file and can be remembered when the edit
    // changes nothing or refuses.
    RegistryDocument document = loaded.damaged ? RegistryDocument() : loaded.document;
    const Edit result = edit(document);
    if (result != Edit::Changed) {
        remember(loaded.damaged ? RegistryDocument() : std::move(loaded.document),
                 loaded.exists ? identityOf(loaded.status) : Identity{}, oldVersion.release());
        // The empty cause marks a refusal; TRegistry tells it from a file failure by that.
        if (result == Edit::Refused)
            *error = {QStringLiteral("the change was refused"), QString()};
        return result == Edit::Unchanged;
    }

    RemoveStaleTemporaries(folder, QFile::encodeName(QFileInfo(target).fileName()) + ".tmp-");
    QByteArray name = nativeTarget + ".tmp-XXXXXX";
    // mkostemp fills in the X's within name itself, so discard and rename see the real name.
    // Sharing the target's folder keeps the rename within one file system.
    Descriptor temporary(::mkostemp(name.data(), O_CLOEXEC));
    if (temporary.get() < 0) {
        *error = SystemError(QStringLiteral("cannot create a file in %1").arg(folder), errno);
        return false;
    }
    const auto discard = [&](const QString& what, int code) {
        *error = SystemError(what, code);
        ::unlink(name.constData());
        return false;
    };
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file. errno is passed by value, so the unlink in discard cannot alter it.
    if (::fchmod(temporary.get(), 0600) != 0 ||
        !WriteAll(temporary.get(), Regedit::Format(document)) || ::fsync(temporary.get()) != 0)
        return discard(QStringLiteral("cannot write the store"), errno);
    // Done only once the replacement is fully written, so a full disk leaves the damaged file
    // where it was.
    if (loaded.damaged && !SetAside(nativeTarget, error)) {
        ::unlink(name.constData());
        return false;
    }
    if (::rename(name.constData(), nativeTarget.constData()) != 0)
        return discard(QStringLiteral("cannot replace the store"), errno);

    struct stat st {};
    // Taken after the rename, which can update the change time; an earlier identity would cause a
    // needless re-read. If fstat fails, the default identity makes the next document() load the
    // file again.
    const Identity written = ::fstat(temporary.get(), &st) == 0 ? identityOf(st) : Identity{};
    remember(std::move(document), written, temporary.release());
    return SyncFolder(folder, error);
}
