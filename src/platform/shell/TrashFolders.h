#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

// What the freedesktop trash folders hold, read straight from their files/ and info/ folders
// (raw bytes: names that are not UTF-8 are listed too).

// One trash folder: the home trash, or one of a mount's.
struct TrashFolder {
    QByteArray path;   // holds files/ and info/
    QByteArray topDir; // the mount that relative Path= values start from; empty for the home trash
};

// What a .trashinfo file says.
struct TrashInfo {
    QByteArray recordedPath; // Path=, percent-decoded: absolute, or relative to the top folder
    // Where it was, absolute, raw bytes. Empty when recordedPath leads off the volume of a
    // mount's trash: such an entry is listed but never restored (a volume's trash is written
    // by whoever had the volume, and must not send anything elsewhere).
    QByteArray originalPath;
    QDateTime deletionDate; // local time; invalid when the info file gives none
};

// One trashed file or folder.
struct TrashEntry : TrashInfo {
    QByteArray trashedPath; // <trash>/files/<name>
    QByteArray infoPath;    // <trash>/info/<name>.trashinfo
};

// The home trash ($XDG_DATA_HOME/Trash, ~/.local/share/Trash when unset), whether or not it
// exists yet. Cheap.
TrashFolder HomeTrashFolder();

// The trash folders that exist: the home trash, then for each top folder of a mount
// $topdir/.Trash/$uid (only when .Trash is a real folder, not a link, with the sticky bit
// set, and $uid a real folder) and $topdir/.Trash-$uid (only when it is a real folder owned
// by the user). A folder reached twice is listed once. A few stats per mount: worker thread.
QList<TrashFolder> FindTrashFolders(const QList<QByteArray>& topDirs);

// FindTrashFolders over the local mounted volumes that answer their probes (network mounts
// are not asked). Blocking, at most kMountDeadlineMs for the probes: worker thread.
QList<TrashFolder> FindAllTrashFolders();

// The entries of one trash folder: each info/<name>.trashinfo whose files/<name> exists.
// Info files that cannot be read or have no Path= are left out; those whose Path leads off
// the volume are listed without an original path. Blocking I/O that grows
// with the trash: worker thread.
QList<TrashEntry> ListTrashFolder(const TrashFolder& trash);

// The entries of every trash folder. Blocking: worker thread.
QList<TrashEntry> ListTrash();

// Reads a .trashinfo text: Path= percent-decoded to raw bytes and placed by
// TrashOriginalPath, DeletionDate= as local time. Returns false when there is no
// [Trash Info] group or no usable Path (none, a NUL byte, relative in the home trash). Pure.
bool ParseTrashInfo(const QByteArray& text, const QByteArray& topDir, TrashInfo& info);

// Where the item of a trash whose relative paths start from topDir was, by its recorded
// path. The home trash (empty topDir): the path itself when absolute. A mount's trash: a
// relative path joined to topDir, or an absolute one that lies below topDir ("." and empty
// components dropped), but empty whenever it has a ".." component or would not lie strictly
// below topDir. Pure.
QByteArray TrashOriginalPath(const QByteArray& recordedPath, const QByteArray& topDir);

// "%E9" -> byte 0xE9; a "%" not followed by two hex digits is kept as it is. Pure.
QByteArray PercentDecode(const QByteArray& text);
