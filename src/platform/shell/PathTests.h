#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The two tests the program makes of a path before it acts on it (raw path bytes; an empty
// path fails both), and the free space of a folder's file system. Each is one or two calls
// that wait on a file system whose server does not answer: worker threads only, or through
// ReadFolderSpace and TPTShellTree::OpenPathIfFolder on the GUI thread.

// The path names an existing folder (or a link to one).
bool IsExistingFolder(const QByteArray& path);

// The path names an existing entry that is not a folder (a dangling link counts as one).
bool IsExistingFile(const QByteArray& path);

// The bytes available to the user on the file system that holds path; -1 when that cannot
// be told. One statvfs call.
qint64 AvailableSpace(const QByteArray& path);

// The size of the file at path, following links; -1 when there is none (gone, or a dangling
// link). One stat call.
qint64 FileSize(const QByteArray& path);

enum class PathKind { Missing, Folder, File };

// What path names now (IsExistingFolder, then IsExistingFile), asked on a thread of its own
// and waited for at most 50 ms: nullopt when its file system did not answer by then (a late
// answer is dropped). For the tests a command makes before it acts. GUI thread.
std::optional<PathKind> ReadPathKind(const QByteArray& path);

// The text for a command refused because the file system of path did not answer in time:
// "name is not responding", of the last name in path. GUI thread.
QString NotRespondingText(const QByteArray& path);

struct FolderSpace {
    bool isFolder = false; // IsExistingFolder
    qint64 available = -1; // AvailableSpace, of a folder only
};

// The folder test and free space of path, read on a thread of its own and waited for at most
// 50 ms: what was read, when it came by then. Otherwise nullopt, and late gets it on the GUI
// thread once it comes (never, when the file system never answers); while a read of path is
// out, asking again waits no more and adds late to those it answers. GUI thread only.
std::optional<FolderSpace> ReadFolderSpace(const QByteArray& path,
                                           std::function<void(const FolderSpace&)> late);
