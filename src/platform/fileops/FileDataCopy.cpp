#include "FileDataCopy.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kKernelChunk = 8 << 20;  // copy_file_range per call: cancel stays prompt
constexpr size_t kBufferSize = 256 << 10; // read/write fallback

bool kernelCopyRefused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF || error == ETXTBSY;
}

constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();

// Copies through a buffer from offset up to end (or the source's end, if sooner) at the same
// offsets of both files; offset -1: from the descriptors' own offsets to the source's end.
int copyWithBuffer(int from, int to, off_t offset, off_t end,
                   const std::function<bool(qint64)>& step) {
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    const bool ownOffsets = offset < 0;
    while (ownOffsets || offset < end) {
        const size_t wanted =
            ownOffsets ? kBufferSize : size_t(std::min<off_t>(end - offset, kBufferSize));
        const ssize_t n = ownOffsets ? ::read(from, buffer.get(), wanted)
                                     : ::pread(from, buffer.get(), wanted, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t written = 0; written < n;) {
            const char* bytes = buffer.get() + written;
            const size_t left = size_t(n - written);
            const ssize_t w =
                ownOffsets ? ::write(to, bytes, left) : ::pwrite(to, bytes, left, offset + written);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += w;
        }
        if (!ownOffsets)
            offset += n;
        if (!step(n))
            return ECANCELED;
    }
    return 0;
}

// Copies the bytes [offset, end) between the same offsets of both files, or fewer should the
// source end sooner. Sets kernelRefused when copy_file_range is refused, and then (and for
// the rest of the file) uses the buffer.
int copyRange(int from, int to, off_t offset, off_t end, bool& kernelRefused,
              const std::function<bool(qint64)>& step) {
    while (offset < end && !kernelRefused) {
        off_t in = offset, out = offset;
        const ssize_t n = ::copy_file_range(from, &in, to, &out,
                                            size_t(std::min<off_t>(end - offset, kKernelChunk)), 0);
        if (n == 0)
            return 0; // the source got shorter
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!kernelCopyRefused(errno))
                return errno;
            kernelRefused = true;
            break;
        }
        offset += n;
        if (!step(n))
            return ECANCELED;
    }
    return copyWithBuffer(from, to, offset, end, step);
}

// Copies only the data of a file with holes, from the start, and gives the copy the source's
// size: what lies between stays a hole. The holes count as copied in step.
int copySparse(int from, int to, const std::function<bool(qint64)>& step) {
    bool kernelRefused = false;
    off_t offset = 0;
    for (;;) {
        const off_t data = ::lseek(from, offset, SEEK_DATA);
        if (data < 0 && errno != ENXIO)
            return errno;
        if (data < 0) { // nothing but a hole up to the end
            const off_t end = ::lseek(from, 0, SEEK_END);
            if (end < 0)
                return errno;
            if (end > offset && !step(end - offset))
                return ECANCELED;
            return ::ftruncate(to, end) == 0 ? 0 : errno;
        }
        if (data > offset && !step(data - offset))
            return ECANCELED;
        offset = data;
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            if (errno == ENXIO)
                continue; // it got shorter meanwhile
            return errno;
        }
        if (const int error = copyRange(from, to, data, hole, kernelRefused, step))
            return error;
        offset = hole;
    }
}

} // namespace

int CopyFileData(int from, int to, const std::function<bool(qint64)>& step) {
    // Fewer blocks than bytes: holes (or compression), whose extents tell where the data is,
    // where the file system can tell (SEEK_DATA).
    struct stat st;
    if (::fstat(from, &st) == 0 && S_ISREG(st.st_mode) && st.st_blocks * 512 < st.st_size &&
        ::lseek(from, 0, SEEK_CUR) == 0 && ::lseek(to, 0, SEEK_CUR) == 0 &&
        (::lseek(from, 0, SEEK_DATA) >= 0 || errno == ENXIO))
        return copySparse(from, to, step);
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
    return copyWithBuffer(from, to, -1, kToTheEnd, step);
}
