/*
 * Whole-file reading and writing over POSIX calls, which take the path's bytes as they are.
 */
#include "RawFiles.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFile(const QByteArray& path, const QByteArray& content, mode_t mode) {
    // The umask narrows the mode given to open, and an existing file keeps its old one, so fchmod
    // sets the exact mode after writing.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        qWarning("cannot write %s: %s", path.constData(), strerror(errno));
        return false;
    }
    qsizetype done = 0;
    // write may take fewer bytes than asked; the loop goes on from done, and stopping early makes
    // the size comparison below false.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    return done == content.size();
}

QByteArray ReadFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<missing>");
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        content.append(buffer, n);
    }
    ::close(fd);
    return content;
}
