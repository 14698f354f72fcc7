#include "PathTests.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

bool IsExistingFolder(const QByteArray& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const QByteArray& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    return !IsExistingFolder(path);
}

qint64 AvailableSpace(const QByteArray& path) {
    struct statvfs fs;
    if (path.isEmpty() || ::statvfs(path.constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

qint64 FileSize(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}
