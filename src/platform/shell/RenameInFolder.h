#pragma once

#include <QByteArray>
#include <QString>

// Renames the entry oldName of the folder at folderPath (raw bytes) to newName, never
// replacing an existing entry: renameat2 with RENAME_NOREPLACE, or, where the file system
// refuses that flag, link then unlink (which cannot replace either; for files only). A change
// of letter case alone on a file system that ignores case is a plain rename.
//
// Raises Failure with the message shown to the user ("Cannot rename "a" to "b": File
// exists") when the entry cannot be renamed, and when newName is empty, "." or "..", or
// holds a "/" or a NUL. A few system calls, each of which waits on a file system that does
// not answer.
void RenameInFolder(const QByteArray& folderPath, const QByteArray& oldName,
                    const QByteArray& newName);

// RenameInFolder on a thread of its own, waited for 50 ms at most: when it has not returned
// by then, raises Failure ("folder is not responding: ..."); the rename may still happen once
// the file system answers. GUI thread.
void RenameInFolderBriefly(const QByteArray& folderPath, const QByteArray& oldName,
                           const QByteArray& newName);
