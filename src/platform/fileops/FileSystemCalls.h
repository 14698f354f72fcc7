#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/stat.h>

// Thin wrappers over the POSIX calls the file operations need, on raw path bytes. Every call
// is a system call or a few: blocking I/O, for worker threads. Thread-safe. Functions that
// can fail return 0 or the errno of the failure.

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);
    // Closes now and returns 0 or the errno of close (a late write error on some file systems).
    int close();

private:
    int fd_ = -1;
};

// The system's text for an errno value, in the user's language.
QString SystemText(int error);

// "/a/b" + "c" -> "/a/b/c"; "/" + "c" -> "/c".
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);
// Collapses repeated "/" and drops a trailing "/" ("/" stays "/"). No "." or ".." handling:
// the bytes are what the caller named.
QByteArray CleanPath(const QByteArray& path);
// The last component of a cleaned path; empty for "/".
QByteArray BaseName(const QByteArray& path);
// The folder holding a cleaned path; "/" for "/x" and for "/".
QByteArray ParentPath(const QByteArray& path);

inline bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// lstat relative to a folder (AT_FDCWD for a path). 0 or errno.
int StatAt(int dirFd, const QByteArray& name, struct stat& st);

// Opens a folder as an anchor for *at calls (O_PATH: needs search permission only), or for
// reading its entries. Never follows a final symbolic link when noFollow is set. Sets error.
UniqueFd OpenFolderAnchor(int dirFd, const QByteArray& name, bool noFollow, int& error);
UniqueFd OpenFolderForReading(int dirFd, const QByteArray& name, int& error);
// Whether the folder open as folderFd is the one st describes, or lies below it. Walks up
// through ".." (the real parent, whatever path led here), so a symbolic link or a bind mount
// on the way cannot hide it. One open and fstat a level.
bool IsAtOrBelow(int folderFd, const struct stat& ancestor);

struct FolderEntryName {
    QByteArray name;
    unsigned char type = 0; // DT_* from the folder; DT_UNKNOWN when the file system gives none
};

// The names in an open folder, "." and ".." left out, read in full before returning (the
// caller may then change the folder). 0 or errno.
int ListFolder(int dirFd, QList<FolderEntryName>& names);

// Renames within or between folders, never replacing: renameat2(RENAME_NOREPLACE), and where
// the file system refuses the flag, link() then unlink(), which cannot replace either. Only
// where neither exists (a folder on such a file system) a test before a plain rename, which is
// the best such a file system allows. EEXIST when the target exists.
int RenameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to);

// Told before a temporary name is made in a folder, where a killed copy would leave it
// (TemporaryJournalScope notes the folder). Called on the thread that makes the name.
class NamedTemporaryObserver {
public:
    virtual void beforeNamedTemporary(int dirFd) = 0;

protected:
    ~NamedTemporaryObserver() = default;
};

// An unnamed file in the folder (O_TMPFILE), which a crash or kill leaves nowhere; open for
// writing. EOPNOTSUPP in error where the file system or kernel has none, and always when the
// environment held DYRAFOLD_NAMED_TEMPORARIES=1 at the first call (tests of the fallback).
UniqueFd CreateUnnamedFile(int dirFd, mode_t mode, int& error);
// Creates a file that gets its name only when complete: an unnamed file, or, where there is
// none, a file of a fresh temporary name (".dyrafold-XXXXXX.part", O_EXCL) that name
// receives (it stays empty for an unnamed file). mode is the file's permissions (before the
// umask). Returns the descriptor, open for writing; sets error on failure. observer, when
// given, hears of every temporary name before it is made, here and below.
UniqueFd CreateTemporaryFile(int dirFd, mode_t mode, QByteArray& name, int& error,
                             NamedTemporaryObserver* observer = nullptr);
// Gives an unnamed file its name in the folder, never replacing: EEXIST when it is taken.
int LinkUnnamedFile(int fd, int toDir, const QByteArray& name);
// The same under a fresh temporary name, which name receives.
int LinkUnnamedFileAsTemporary(int fd, int toDir, QByteArray& name,
                               NamedTemporaryObserver* observer = nullptr);
// The same for a symbolic link holding target, or a FIFO or device node of st's kind.
int CreateTemporarySymlink(int dirFd, const QByteArray& target, QByteArray& name,
                           NamedTemporaryObserver* observer = nullptr);
int CreateTemporaryNode(int dirFd, const struct stat& st, QByteArray& name,
                        NamedTemporaryObserver* observer = nullptr);
// Whether a name is one of our temporary names: exactly ".dyrafold-", six letters or digits,
// ".part".
bool IsTemporaryName(const QByteArray& name);

// A running copy holds a shared lock on every folder it writes temporary names into (flock
// on an open descriptor, so it goes with the process however it ends). Returns the locked
// descriptor, or an invalid one where the file system has no locks or another holder keeps
// it locked for over a second.
UniqueFd LockFolderForWriting(int dirFd);
// The same on a folder already open for reading (the lock goes when fd is closed).
void LockOpenFolderForWriting(int fd);
// Removes temporary names left in the folder by copies that were killed or crashed: only
// when no running copy holds the folder (an exclusive lock can be had at once), and only
// entries of exactly our temporary form that are files, links or nodes owned by this user.
// Never touches anything else. Lists the folder: worker threads. Returns how many went.
int RemoveStaleTemporaries(int dirFd);
// The same, telling how it went: Cleared (none left; removed says how many went), Busy (a
// running copy holds the folder), or Failed (no lock to be had, the folder unreadable, or a
// leftover that would not go).
enum class StaleTemporarySweep { Cleared, Busy, Failed };
StaleTemporarySweep SweepStaleTemporaries(int dirFd, int& removed);

// Gives an open file or folder the permissions and dates of st, and its owner when running
// as root; owner and permissions only where they differ already. Failures are ignored: a file
// system that cannot keep them (FAT, some network shares) still gets the data, as cp -p does.
void CopyAttributes(int fd, const struct stat& st);
// The same for an entry by name, never following a link (links keep owner and dates only).
void CopyAttributesAt(int dirFd, const QByteArray& name, const struct stat& st);

// Reads a symbolic link's target. 0 or errno.
int ReadLinkAt(int dirFd, const QByteArray& name, QByteArray& target);
