#include "TemporaryJournal.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kKeepUnreachable = 30 * 24 * 3600;

QByteArray stateFolder() {
    // Per the base directory rules a relative XDG_STATE_HOME is to be ignored.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return JoinPath(CleanPath(state), "dyrafold");
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return JoinPath(CleanPath(home), ".local/state/dyrafold");
    return {};
}

// The journal's lock, held for the length of one read, append or rewrite.
class JournalLock {
public:
    explicit JournalLock(const QByteArray& journal, bool create) {
        if (journal.isEmpty())
            return;
        if (create && !QDir().mkpath(QFile::decodeName(ParentPath(journal))))
            return;
        const QByteArray lockPath = journal + ".lock";
        fd_.reset(::open(lockPath.constData(),
                         O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
        while (fd_.valid() && ::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                fd_.reset();
        }
    }
    bool held() const { return fd_.valid(); }

private:
    UniqueFd fd_;
};

int writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

// The whole file, or an empty array for none; false when it exists but cannot be read.
bool readWhole(const QByteArray& path, QByteArray& contents) {
    contents.clear();
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return errno == ENOENT;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        contents.append(buffer, n);
    }
}

// Lines without their ends; a last one without an end (cut short) is kept as it is.
QList<QByteArray> splitLines(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TemporaryJournalEntry parseLine(const QByteArray& line, bool complete) {
    TemporaryJournalEntry entry;
    entry.line = line;
    const qsizetype space = line.indexOf(' ');
    if (!complete || space <= 0)
        return entry;
    bool ok = false;
    const qint64 written = line.left(space).toLongLong(&ok);
    const QByteArray folder = QByteArray::fromPercentEncoding(line.mid(space + 1));
    if (!ok || !folder.startsWith('/') || folder.contains('\0'))
        return entry;
    entry.folder = folder;
    entry.written = written;
    return entry;
}

// Every line is written whole by one write(); one without its end was cut short by a kill
// or a full disk, and would swallow the next. Cuts it off.
bool dropCutLine(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0)
        return size == 0;
    off_t end = size;
    char buffer[4096];
    while (end > 0) {
        const off_t start = end > off_t(sizeof buffer) ? end - off_t(sizeof buffer) : 0;
        const ssize_t n = ::pread(fd, buffer, size_t(end - start), start);
        if (n != end - start)
            return false;
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (buffer[i] == '\n') {
                const off_t keep = start + i + 1;
                return keep == size || ::ftruncate(fd, keep) == 0;
            }
        }
        end = start;
    }
    return ::ftruncate(fd, 0) == 0;
}

// The path of an open folder, as the kernel knows it now.
QByteArray pathOf(int dirFd) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", dirFd);
    QByteArray path;
    if (ReadLinkAt(AT_FDCWD, procPath, path) != 0 || !path.startsWith('/') ||
        path.endsWith(" (deleted)"))
        return {};
    return path;
}

enum class FolderState { Cleared, Busy, Unreachable };

// Clears folder of stale temporary names if it still is the folder of device and inode (any
// folder when device and inode are 0).
FolderState clearFolder(const QByteArray& folder, int& removed, dev_t device = 0, ino_t inode = 0) {
    removed = 0;
    int error = 0;
    const UniqueFd fd = OpenFolderAnchor(AT_FDCWD, folder, false, error);
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return FolderState::Unreachable;
    if ((device != 0 || inode != 0) && (st.st_dev != device || st.st_ino != inode))
        return FolderState::Unreachable;
    switch (SweepStaleTemporaries(fd.get(), removed)) {
    case StaleTemporarySweep::Cleared:
        return FolderState::Cleared;
    case StaleTemporarySweep::Busy:
        return FolderState::Busy;
    case StaleTemporarySweep::Failed:
        break;
    }
    return FolderState::Unreachable;
}

} // namespace

QByteArray TemporaryJournalPath() {
    const QByteArray folder = stateFolder();
    return folder.isEmpty() ? QByteArray() : JoinPath(folder, "temporaries");
}

QByteArray AppendToTemporaryJournal(const QByteArray& folder) {
    const QByteArray journal = TemporaryJournalPath();
    if (!folder.startsWith('/'))
        return {};
    const JournalLock lock(journal, true);
    if (!lock.held())
        return {};
    const UniqueFd fd(
        ::open(journal.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return {};
    const QByteArray line =
        QByteArray::number(qint64(std::time(nullptr))) + ' ' + folder.toPercentEncoding("/");
    if (!dropCutLine(fd.get()))
        return {};
    // What write() handed over survives a kill of this process, which is what the journal is
    // for; after a power cut the next copy into the folder still cleans it.
    return writeAll(fd.get(), line + '\n') == 0 ? line : QByteArray();
}

QList<TemporaryJournalEntry> ReadTemporaryJournal() {
    const QByteArray journal = TemporaryJournalPath();
    QList<TemporaryJournalEntry> entries;
    if (journal.isEmpty() || ::access(journal.constData(), F_OK) != 0)
        return entries;
    const JournalLock lock(journal, true);
    QByteArray contents;
    if (!lock.held() || !readWhole(journal, contents))
        return entries;
    const QList<QByteArray> lines = splitLines(contents);
    for (qsizetype i = 0; i < lines.size(); ++i)
        entries.append(parseLine(lines[i], i + 1 < lines.size() || contents.endsWith('\n')));
    return entries;
}

bool DropFromTemporaryJournal(const QList<QByteArray>& lines) {
    if (lines.isEmpty())
        return true;
    const QByteArray journal = TemporaryJournalPath();
    const JournalLock lock(journal, true);
    QByteArray contents;
    if (!lock.held() || !readWhole(journal, contents))
        return false;
    QList<QByteArray> remaining = splitLines(contents);
    bool changed = false;
    for (const QByteArray& line : lines)
        changed = remaining.removeOne(line) || changed;
    if (!changed)
        return true;
    if (remaining.isEmpty())
        return ::unlink(journal.constData()) == 0 || errno == ENOENT;
    QByteArray bytes;
    for (const QByteArray& line : std::as_const(remaining))
        bytes += line + '\n';
    const QByteArray fresh = journal + ".new";
    UniqueFd fd(
        ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    if (writeAll(fd.get(), bytes) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0 ||
        ::rename(fresh.constData(), journal.constData()) != 0) {
        ::unlink(fresh.constData());
        return false;
    }
    return true;
}

void TemporaryJournalScope::beforeNamedTemporary(int dirFd) {
    struct stat st;
    if (::fstat(dirFd, &st) != 0 || seen_.contains({st.st_dev, st.st_ino}))
        return;
    seen_.insert({st.st_dev, st.st_ino});
    Noted noted;
    noted.device = st.st_dev;
    noted.inode = st.st_ino;
    noted.folder = pathOf(dirFd);
    if (!noted.folder.isEmpty())
        noted.line = AppendToTemporaryJournal(noted.folder);
    if (!noted.line.isEmpty())
        noted_.append(noted);
}

void TemporaryJournalScope::close() {
    QList<QByteArray> clean;
    for (const Noted& noted : std::as_const(noted_)) {
        int removed = 0;
        if (clearFolder(noted.folder, removed, noted.device, noted.inode) == FolderState::Cleared)
            clean.append(noted.line);
    }
    DropFromTemporaryJournal(clean);
    noted_.clear();
    seen_.clear();
}

TemporarySweepResult SweepTemporaryJournal() {
    TemporarySweepResult result;
    QList<QByteArray> done;
    QHash<QByteArray, FolderState> states;
    const qint64 now = qint64(std::time(nullptr));
    for (const TemporaryJournalEntry& entry : ReadTemporaryJournal()) {
        if (entry.folder.isEmpty()) {
            ++result.unreadable;
            done.append(entry.line);
            continue;
        }
        ++result.folders;
        // Jobs that wrote into one folder each left an entry; one look serves them all.
        auto known = states.constFind(entry.folder);
        if (known == states.cend()) {
            int removed = 0;
            known = states.insert(entry.folder, clearFolder(entry.folder, removed));
            result.removed += removed;
        }
        const FolderState state = known.value();
        if (state == FolderState::Cleared ||
            (state == FolderState::Unreachable && now - entry.written > kKeepUnreachable))
            done.append(entry.line);
        else
            ++result.kept;
    }
    DropFromTemporaryJournal(done);
    return result;
}

void StartTemporarySweep() {
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Detached: a folder on a share that hangs must hold up neither the start nor the exit.
    std::thread([] { SweepTemporaryJournal(); }).detach();
}
