#pragma once

#include <QtGlobal>
#include <functional>

// Copies the contents of one open file into another, from their current offsets to the end
// of the source: copy_file_range first (the kernel copies without a trip through user space,
// and shares the blocks on file systems with reflinks), read/write with a 256 KiB buffer
// where the kernel refuses it (other file systems, old kernels, special files).
//
// Blocking I/O proportional to the file: worker threads only. step(bytes) is called after
// each chunk of at most a few MiB and returns false to stop; the copy then returns ECANCELED.
// Returns 0 or the errno of the failing read or write (ENOSPC on a full disk).
int CopyFileData(int from, int to, const std::function<bool(qint64 bytes)>& step);
