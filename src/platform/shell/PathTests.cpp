#include "PathTests.h"

#include <sys/stat.h>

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
