/*
 * Reads the start of a file in pieces of up to 4096 bytes, stopping at the limit, the end of the
 * file or the first error other than an interrupted call.
 */
#include "NamespaceFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QByteArray ReadSmallFile(const QByteArray& path, qsizetype limit, bool* ok) {
    if (ok)
        *ok = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    bool failed = false;
    while (data.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        // With a limit of 5000, the second read may bring 4096 bytes, but only 904 of them are
        // kept.
        data.append(buffer, qMin<qsizetype>(got, limit - data.size()));
    }
    ::close(fd);
    if (ok)
        *ok = !failed;
    return data;
}
