/*
 * Renames an entry relative to one open folder descriptor, so both names are looked up in the same
 * folder even if its path changes meanwhile. RenameNoReplace tries the atomic call first; EEXIST
 * leads to the same-entry test, EINVAL or ENOSYS to renameWithoutFlag. Results travel as errno
 * values, with 0 for success.
 */
#include "NamespaceRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameEntry(int dirFd, const char* a, const char* b) {
    struct stat first;
    struct stat second;
    return ::fstatat(dirFd, a, &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(dirFd, b, &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int renameWithoutFlag(int dirFd, const char* from, const char* to) {
    struct stat st;
    if (::fstatat(dirFd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        // Between linkat and unlinkat the file has both names, so it stays reachable if the second
        // step fails.
        if (::linkat(dirFd, from, dirFd, to, 0) != 0)
            return errno;
        if (::unlinkat(dirFd, from, 0) != 0) {
            // Kept before the undo, since that call may change errno.
            const int error = errno;
            ::unlinkat(dirFd, to, 0); // leave things as they were
            return error;
        }
        return 0;
    }
    // renameat would replace an empty folder of the new name, so a taken name ends here.
    if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(dirFd, from, dirFd, to) == 0 ? 0 : errno;
}

} // namespace

int RenameNoReplace(const QByteArray& folder, const QByteArray& from, const QByteArray& to) {
    if (from.isEmpty() || to.isEmpty() || from.contains('/') || to.contains('/'))
        return EINVAL;
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    int error = 0;
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error == EEXIST && sameEntry(dirFd, from.constData(), to.constData()))
            error = ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
        else if (error == EINVAL || error == ENOSYS)
            error = renameWithoutFlag(dirFd, from.constData(), to.constData());
    }
    ::close(dirFd);
    return error;
}
