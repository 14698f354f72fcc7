#pragma once

#include <QByteArray>

// Renames the entry from to to inside folder (raw names, one path component each) without
// ever replacing an entry that already has the new name, even one another program creates
// meanwhile: renameat2 with RENAME_NOREPLACE. Where the file system refuses that flag, a
// file is linked under the new name and then unlinked (which cannot replace either); a
// folder, which cannot be linked, is renamed after a check that the name is free. A change
// of letter case alone on a file system that ignores case is a plain rename.
//
// A few system calls, none growing with the folder. Returns 0 or the errno.
int RenameNoReplace(const QByteArray& folder, const QByteArray& from, const QByteArray& to);
