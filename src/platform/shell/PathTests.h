#pragma once

#include <QByteArray>

// The two tests the program makes of a path before it acts on it (raw path bytes; an empty
// path fails both). One or two stat calls each: fine on the GUI thread.

// The path names an existing folder (or a link to one).
bool IsExistingFolder(const QByteArray& path);

// The path names an existing entry that is not a folder (a dangling link counts as one).
bool IsExistingFile(const QByteArray& path);
