#pragma once

#include "DropDecision.h"

// The facts about the files of a drop that DecideDrop needs, read from the file system.
// A few system calls each, which wait on a file system that does not answer; paths are raw
// bytes. Once at the start of a drag and on each new target, not for every mouse move.

// For each path: its own identity (lstat), that of the folder holding it, and whether a
// move could take it from there: the folder is writable and searchable, the entry is not a
// mount point, and a sticky folder lets this user remove it. One lstat per source, one
// stat and access per distinct holding folder.
QList<DropSource> DescribeDropSources(const QList<QByteArray>& paths);

// The folder and its ancestors as the file system links them (through "..", so that a
// path through a symbolic link or a bind mount still finds the folders really above).
// An empty chain when folder is no folder that can be opened. One open and fstat a level.
DropTarget DescribeDropTarget(const QByteArray& folder);
