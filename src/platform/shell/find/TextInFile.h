#pragma once

#include <QByteArray>
#include <atomic>

// Whether the regular file at path contains text (its bytes, as typed: UTF-8), read in
// chunks and stopping at the first hit. Without matchCase, ASCII letters match either case;
// other characters match exactly. Anything that is not a regular file, or cannot be opened
// or read, does not contain it; a link is followed to a regular file but a pipe or device is
// never opened for reading. An empty text is contained in every readable file.
//
// Blocking I/O that grows with the file: worker threads only. Gives up (false) once stop is
// set.
bool FileContainsText(const QByteArray& path, const QByteArray& text, bool matchCase,
                      const std::atomic<bool>& stop);

// The same for a file named relative to an open folder (openat).
bool FileContainsTextAt(int folderFd, const char* name, const QByteArray& text, bool matchCase,
                        const std::atomic<bool>& stop);
