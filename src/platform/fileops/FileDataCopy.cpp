#include "FileDataCopy.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t kKernelChunk = 8 << 20;  // copy_file_range per call: cancel stays prompt
constexpr size_t kBufferSize = 256 << 10; // read/write fallback

bool kernelCopyRefused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF || error == ETXTBSY;
}

int copyWithBuffer(int from, int to, const std::function<bool(qint64)>& step) {
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    for (;;) {
        const ssize_t n = ::read(from, buffer.get(), kBufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer.get() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += w;
        }
        if (!step(n))
            return ECANCELED;
    }
}

} // namespace

int CopyFileData(int from, int to, const std::function<bool(qint64)>& step) {
    bool copiedAny = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kKernelChunk, 0);
        if (n > 0) {
            copiedAny = true;
            if (!step(n))
                return ECANCELED;
            continue;
        }
        if (n == 0) {
            // Some special files (procfs, sysfs) answer 0 at once although they have content.
            if (copiedAny)
                return 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (!kernelCopyRefused(errno))
            return errno;
        break;
    }
    // Both calls use the descriptors' offsets, so the buffer copy goes on where the kernel
    // copy stopped.
    return copyWithBuffer(from, to, step);
}
