#pragma once

#include <QtGlobal>
#include <functional>

// Copies the contents of one open file into another, from their current offsets to the end
// of the source: copy_file_range first (the kernel copies without a trip through user space,
// and shares the blocks on file systems with reflinks), read/write with a 256 KiB buffer
// where the kernel refuses it (other file systems, old kernels, special files). A file with
// holes copied from its start keeps them: only its data extents (SEEK_DATA, SEEK_HOLE) are
// written, and the copy is given the source's size at the end, so a 2 GiB file holding 1 MiB
// takes 1 MiB at the target too.
//
// Blocking I/O proportional to the file's data: worker threads only. step(bytes) is called
// after each chunk of at most a few MiB, and once for each hole (its bytes count as copied),
// and returns false to stop; the copy then returns ECANCELED.
// Returns 0 or the errno of the failing read or write (ENOSPC on a full disk).
int CopyFileData(int from, int to, const std::function<bool(qint64 bytes)>& step);
