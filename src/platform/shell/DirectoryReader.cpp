/*
 * Turns folder entries into DirectoryEntry records through one open directory descriptor, so that
 * names are looked up relative to that folder even if its path changes meanwhile. ReadDirectory
 * walks a whole folder and hands batches to its sink; StatEntriesIn looks up given names;
 * StatEntry takes a single path. The first two ask the mount probes once, before their loop, and
 * then fill an entry from its probe's answer where there is one and from statx otherwise. That
 * order matters: a plain statx on a dead mount would block the thread. Failures come back as errno
 * values, while entries that vanished are left out.
 */
#include "DirectoryReader.h"

#include "MountProbes.h"
#include "Volumes.h"
#include "platform/process/Heartbeat.h"

#include <QHash>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

// Drops what is below a millisecond: 5 s and 250,999,999 ns give 5250.
qint64 milliseconds(const struct statx_timestamp& t) {
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A folder gets size 0 rather than the size of its own directory data, which leaves -1 free to
// mean unknown.
void fillFromStat(const struct statx& st, DirectoryEntry& entry) {
    entry.isFolder = S_ISDIR(st.stx_mode);
    entry.size = entry.isFolder ? 0 : qint64(st.stx_size);
    entry.modified = milliseconds(st.stx_mtime);
    entry.mode = st.stx_mode;
}

// One statx of name in the folder open as dirFd; never mounts what an automount point hides.
bool statxAt(int dirFd, const char* name, int flags, struct statx& st) {
    return ::statx(dirFd, name, flags | AT_NO_AUTOMOUNT, kStatMask, &st) == 0;
}

// Fills entry for name inside the folder open as dirFd; false when it vanished meanwhile.
bool statAt(int dirFd, const char* name, unsigned char type, DirectoryEntry& entry) {
    struct statx st;
    // When readdir already gave a type other than a link, this look at the entry itself is skipped
    // and one statx is enough. A link, or a type the file system did not tell, needs it.
    if (type == DT_LNK || type == DT_UNKNOWN) {
        if (!statxAt(dirFd, name, AT_SYMLINK_NOFOLLOW, st))
            return false;
        entry.isSymlink = S_ISLNK(st.stx_mode);
        if (!entry.isSymlink) {
            fillFromStat(st, entry);
            return true;
        }
    }
    // Follows a link to its target. For an entry that is no link this is the first and only
    // lookup.
    if (statxAt(dirFd, name, 0, st)) {
        fillFromStat(st, entry);
        return true;
    }
    if (!entry.isSymlink)
        return false;
    // A dangling link: listed, with no size.
    entry.isBrokenLink = true;
    entry.size = -1;
    // The date and mode are the link's own here, as there is no target to take them from. If this
    // lookup fails too, the entry is still listed, with the defaults.
    if (statxAt(dirFd, name, AT_SYMLINK_NOFOLLOW, st)) {
        entry.modified = milliseconds(st.stx_mtime);
        entry.mode = st.stx_mode;
    }
    return true;
}

// A "/" would let a lookup leave the folder, and a null byte would cut the name short once it is
// passed as a C string.
bool isEntryName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

// The folder open as dirFd as the kernel names it (links resolved), as the mount table does.
QByteArray canonicalFolder(int dirFd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link, path.data(), size_t(path.size()));
    // readlink adds no terminator and cuts a long path without an error, so a completely filled
    // buffer counts as a failure. The empty result means that no mounts are looked for.
    if (n <= 0 || n >= path.size())
        return {};
    path.truncate(n);
    return path;
}

// The probes' answers for the entries of the folder open as dirFd that have a file system
// mounted on them (of those in only, when given), by name; all asked at once, so that several
// dead mounts cost one deadline.
QHash<QByteArray, MountAnswer> askMountedEntries(int dirFd,
                                                 const QList<QByteArray>* only = nullptr) {
    QHash<QByteArray, MountAnswer> answers;
    const QByteArray folder = canonicalFolder(dirFd);
    if (folder.isEmpty())
        return answers;
    QSet<QByteArray> names = MountedEntriesIn(folder);
    if (only && !names.isEmpty())
        names.intersect(QSet<QByteArray>(only->begin(), only->end()));
    if (names.isEmpty())
        return answers;
    // Fixes the set's order in a list, since answers are matched to names by position.
    const QList<QByteArray> ordered(names.begin(), names.end());
    QList<QByteArray> paths;
    for (const QByteArray& name : ordered)
        paths << (folder.endsWith('/') ? folder : folder + '/') + name;
    const QList<MountAnswer> asked = AskMounts(paths);
    for (qsizetype i = 0; i < ordered.size(); ++i)
        answers.insert(ordered[i], asked[i]);
    return answers;
}

// Fills entry for a mount point from its probe's answer; false when it is gone.
bool fromAnswer(const MountAnswer& answer, DirectoryEntry& entry) {
    switch (answer.state) {
    case MountAnswer::State::Answered:
        entry.isFolder = S_ISDIR(answer.st.st_mode);
        entry.size = entry.isFolder ? 0 : qint64(answer.st.st_size);
        entry.modified =
            qint64(answer.st.st_mtim.tv_sec) * 1000 + answer.st.st_mtim.tv_nsec / 1000000;
        entry.mode = answer.st.st_mode;
        return true;
    case MountAnswer::State::Failed:
        return false;
    // A probe still pending at the deadline is treated like one that gave up. The entry becomes a
    // folder with a bare type in its mode, no permission bits, and -1 as its date.
    case MountAnswer::State::Pending:
    case MountAnswer::State::NotResponding:
        break;
    }
    entry.isFolder = true;
    entry.mode = S_IFDIR;
    entry.size = 0;
    entry.modified = -1;
    entry.notResponding = true;
    return true;
}

} // namespace

int ReadDirectory(const QByteArray& path, const DirectoryReadOptions& options,
                  const std::function<bool(QList<DirectoryEntry>&&)>& sink) {
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Beat();
    if (dirFd < 0)
        return errno;
    // From here on the stream owns dirFd and closedir closes it; only when this call fails must it
    // be closed by hand, with errno saved first because close may change it.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        const int error = errno;
        ::close(dirFd);
        return error;
    }
    const QHash<QByteArray, MountAnswer> mounted = askMountedEntries(dirFd);
    const int batchSize = qMax(1, options.batchSize);
    QList<DirectoryEntry> batch;
    batch.reserve(batchSize);
    int error = 0;
    bool stopped = false;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // must be zero before each call.
        errno = 0;
        const dirent* d = ::readdir(dir);
        Beat();
        if (!d) {
            error = errno;
            break;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Drops plain files before they cost a statx. Links and unknown types may still prove to
        // be folders, so the check after the lookup decides on those.
        if (options.foldersOnly && d->d_type != DT_DIR && d->d_type != DT_LNK &&
            d->d_type != DT_UNKNOWN)
            continue;
        DirectoryEntry entry;
        // Without mounts the lookup is skipped, which spares building a QByteArray for each entry.
        const auto answer =
            mounted.isEmpty() ? mounted.constEnd() : mounted.constFind(QByteArray(name));
        const bool found = answer != mounted.constEnd() ? fromAnswer(*answer, entry)
                                                        : statAt(dirFd, name, d->d_type, entry);
        Beat();
        if (!found)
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
            // The old list was moved into the sink, so a new one is set up with its own room.
            batch = {};
            batch.reserve(batchSize);
        }
    }
    ::closedir(dir);
    // Delivers the remainder, also after a read error: 5000 entries at 2048 a batch come as 2048,
    // 2048 and 904.
    if (!stopped && !batch.isEmpty())
        sink(std::move(batch));
    return error;
}

bool StatEntry(const QByteArray& path, DirectoryEntry& entry) {
    const qsizetype slash = path.lastIndexOf('/');
    entry.name = slash >= 0 ? path.mid(slash + 1) : path;
    // AT_FDCWD lets the whole path serve as the name, and DT_UNKNOWN makes statAt find out by
    // itself whether it is a link.
    return statAt(AT_FDCWD, path.constData(), DT_UNKNOWN, entry);
}

int StatEntriesIn(const QByteArray& folder, const QList<QByteArray>& names,
                  std::vector<std::optional<DirectoryEntry>>& entries) {
    // Sized before the folder is opened, so that entries matches names in length even when opening
    // fails.
    entries.assign(size_t(names.size()), std::nullopt);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Beat();
    if (dirFd < 0)
        return errno;
    const QHash<QByteArray, MountAnswer> mounted = askMountedEntries(dirFd, &names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!isEntryName(names[i]))
            continue;
        DirectoryEntry entry;
        const auto answer = mounted.constFind(names[i]);
        const bool found = answer != mounted.constEnd()
                               ? fromAnswer(*answer, entry)
                               : statAt(dirFd, names[i].constData(), DT_UNKNOWN, entry);
        Beat();
        if (!found)
            continue;
        entry.name = names[i];
        entries[size_t(i)] = std::move(entry);
    }
    ::close(dirFd);
    return 0;
}
