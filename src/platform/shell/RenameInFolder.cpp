/*
 * Renames a folder's entry and turns every refusal into a Failure carrying text for the user.
 * RenameInFolder checks the new name, opens the folder, then goes from the atomic rename to link
 * and unlink, and to a checked plain rename where links are refused. RenameInFolderBriefly runs
 * the same steps through CallBriefly, carrying the refusal back as a string and raising it again
 * for its caller.
 */
#include "RenameInFolder.h"

#include "PathTests.h"
#include "platform/errors/Failure.h"
#include "platform/process/DetachedWork.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QByteArray& oldName, const QByteArray& newName,
                         const QString& reason) {
    throw Failure(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")
                      .arg(QString::fromUtf8(oldName), QString::fromUtf8(newName), reason));
}

// Takes the error as a value, so callers can save errno before further system calls change it.
// strerror gives text in the locale's encoding, hence the local decoding.
[[noreturn]] void refuseErrno(const QByteArray& oldName, const QByteArray& newName, int error) {
    refuse(oldName, newName, QString::fromLocal8Bit(std::strerror(error)));
}

// Owns the folder's descriptor and closes it on every way out, including the throws of refuse. A
// copy would close the same descriptor twice, so copying is disabled. The descriptor is negative
// when the folder could not be opened, which the caller must check.
class FolderHandle {
public:
    explicit FolderHandle(const QByteArray& path)
        : fd_(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Both names lead to one file: only the letter case differs on a file system that ignores it.
bool sameEntry(int dirFd, const QByteArray& a, const QByteArray& b) {
    struct stat sa, sb;
    return ::fstatat(dirFd, a.constData(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(dirFd, b.constData(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

void RenameInFolder(const QByteArray& folderPath, const QByteArray& oldName,
                    const QByteArray& newName) {
    // The name checks come before any system call, so a bad name is refused even when the file
    // system does not answer.
    if (newName.isEmpty())
        refuse(oldName, newName, QStringLiteral("A name cannot be empty"));
    if (newName == "." || newName == "..")
        refuse(oldName, newName, QStringLiteral("That name is reserved"));
    if (newName.contains('/') || newName.contains('\0'))
        refuse(oldName, newName, QStringLiteral("A name cannot contain \"/\""));
    // An unchanged name counts as success without looking whether the entry exists.
    if (oldName == newName)
        return;

    const FolderHandle folder(folderPath);
    if (folder.fd() < 0)
        refuseErrno(oldName, newName, errno);
    const int dirFd = folder.fd();
    const char* from = oldName.constData();
    const char* to = newName.constData();

    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return;
    // Saved at once, since the calls in sameEntry may overwrite errno.
    int error = errno;
    if (error == EEXIST && sameEntry(dirFd, oldName, newName)) {
        // "readme" to "README" where case does not count: the target is the file itself.
        if (::renameat(dirFd, from, dirFd, to) == 0)
            return;
        refuseErrno(oldName, newName, errno);
    }
    // Only EINVAL goes on to the fallback. If "b" is another file, renaming "a" to "b" gives
    // EEXIST, fails sameEntry and is refused here with "File exists".
    if (error != EINVAL)
        refuseErrno(oldName, newName, error);

    // The file system refuses the flag. A hard link cannot replace anything either.
    struct stat st;
    if (::fstatat(dirFd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        refuseErrno(oldName, newName, errno);
    // From here until the unlink below, the file has both names, so a failure in between loses no
    // data.
    if (::linkat(dirFd, from, dirFd, to, 0) != 0) {
        error = errno;
        // A change of case alone meets its own entry here too, because linkat reports the new name
        // as taken.
        if (error == EEXIST && sameEntry(dirFd, oldName, newName)) {
            if (::renameat(dirFd, from, dirFd, to) == 0)
                return;
            error = errno;
        } else if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            // No hard links here (a folder, or a file system without them). Refuse rather
            // than risk replacing: check, then rename, as closely as the system allows.
            struct stat target;
            // A plain rename can replace its target, so a name already in use must be refused
            // before it.
            if (::fstatat(dirFd, to, &target, AT_SYMLINK_NOFOLLOW) == 0)
                refuseErrno(oldName, newName, EEXIST);
            if (::renameat(dirFd, from, dirFd, to) == 0)
                return;
            error = errno;
        }
        refuseErrno(oldName, newName, error);
    }
    if (::unlinkat(dirFd, from, 0) != 0) {
        // Keeps the reason the old name could not be removed, which the undo might overwrite.
        error = errno;
        ::unlinkat(dirFd, to, 0); // leave things as they were: one name, the old one
        refuseErrno(oldName, newName, error);
    }
}

void RenameInFolderBriefly(const QByteArray& folderPath, const QByteArray& oldName,
                           const QByteArray& newName) {
    // An empty message: renamed.
    const std::optional<QString> refusal = CallBriefly<QString>(
        [folderPath, oldName, newName] {
            // The Failure is caught inside the work and returned as text, because an exception
            // cannot pass from one thread to its caller on another by itself.
            try {
                RenameInFolder(folderPath, oldName, newName);
            } catch (const Failure& failure) {
                return failure.message();
            }
            return QString();
        },
        kBriefWaitMs, {});
    // No value means the wait ran out with the outcome unknown, so the text does not say that the
    // rename failed.
    if (!refusal)
        throw Failure(NotRespondingText(folderPath) +
                      QCoreApplication::translate("RenameInFolder",
                                                  ": the item may be renamed once it answers"));
    if (!refusal->isEmpty())
        throw Failure(*refusal);
}
