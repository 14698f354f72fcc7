#include "TextInFile.h"

#include <QByteArrayMatcher>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype ChunkSize = 256 * 1024;

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArray foldedAscii(QByteArray bytes) {
    for (char& c : bytes)
        c = foldAscii(c);
    return bytes;
}

bool searchOpenFile(int fd, const QByteArray& text, bool matchCase, const std::atomic<bool>& stop) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (text.isEmpty())
        return true;
    const QByteArray needle = matchCase ? text : foldedAscii(text);
    const QByteArrayMatcher matcher(needle);
    // Each chunk is searched after the tail of the one before, so a hit across the
    // boundary is found too.
    const qsizetype keep = needle.size() - 1;
    // Small files get a small buffer: a chunk-sized one per file would cost an mmap each.
    const qsizetype chunk = qBound<qsizetype>(4096, qsizetype(st.st_size) + 1, ChunkSize);
    QByteArray buffer(keep + chunk, Qt::Uninitialized);
    qsizetype held = 0;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const ssize_t n = ::read(fd, buffer.data() + held, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false; // unreadable: skipped
        }
        if (n == 0)
            return false;
        if (!matchCase)
            for (char* c = buffer.data() + held; c < buffer.data() + held + n; ++c)
                *c = foldAscii(*c);
        const qsizetype filled = held + n;
        if (matcher.indexIn(buffer.constData(), filled) >= 0)
            return true;
        held = qMin(keep, filled);
        std::memmove(buffer.data(), buffer.constData() + filled - held, size_t(held));
    }
}

bool searchAt(int folderFd, const char* name, const QByteArray& text, bool matchCase,
              const std::atomic<bool>& stop) {
    // Devices are never opened (opening one can act on it); O_NONBLOCK keeps a pipe that
    // slipped past this check from holding the search.
    struct stat st;
    if (::fstatat(folderFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool found = searchOpenFile(fd, text, matchCase, stop);
    ::close(fd);
    return found;
}

} // namespace

bool FileContainsText(const QByteArray& path, const QByteArray& text, bool matchCase,
                      const std::atomic<bool>& stop) {
    return searchAt(AT_FDCWD, path.constData(), text, matchCase, stop);
}

bool FileContainsTextAt(int folderFd, const char* name, const QByteArray& text, bool matchCase,
                        const std::atomic<bool>& stop) {
    return searchAt(folderFd, name, text, matchCase, stop);
}
