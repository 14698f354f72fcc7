#pragma once

#include <QByteArray>

// Small raw-byte file helpers of the namespace code. Blocking I/O on small files: fine on a
// worker thread, and on the GUI thread only for a file known to be local and small.

// The first limit bytes of the file at path (raw bytes, never decoded). Sets *ok (when
// given) to whether the file could be read.
QByteArray ReadSmallFile(const QByteArray& path, qsizetype limit, bool* ok = nullptr);
