#pragma once

#include <QByteArray>

// The two tests the program makes of a path before it acts on it (raw path bytes; an empty
// path fails both). One or two stat calls each: fine on the GUI thread.

// The path names an existing folder (or a link to one).
bool IsExistingFolder(const QByteArray& path);

// The path names an existing entry that is not a folder (a dangling link counts as one).
bool IsExistingFile(const QByteArray& path);

// The bytes available to the user on the file system that holds path; -1 when that cannot
// be told. One statvfs call (which can wait on a slow network file system).
qint64 AvailableSpace(const QByteArray& path);

// The size of the file at path, following links; -1 when there is none (gone, or a dangling
// link). One stat call.
qint64 FileSize(const QByteArray& path);
