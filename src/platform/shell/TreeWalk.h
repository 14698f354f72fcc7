#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <functional>

// The facts of one entry, from lstat: a symbolic link is described as itself.
struct WalkStat {
    quint32 mode = 0;    // st_mode
    qint64 size = 0;     // st_size (for a link, the length of its target text)
    qint64 modified = 0; // milliseconds since the epoch
};

// One entry met by WalkTree. The stat data is read on first use only, so a walk that looks
// at names alone costs one readdir per folder and no stat per entry.
class WalkEntry {
public:
    WalkEntry(int folderFd, const QByteArray& folder, const char* name, unsigned char type);

    const QByteArray& folder() const { return folder_; } // raw path of the folder holding it
    QByteArray name() const { return QByteArray(name_); }
    QByteArray path() const;
    bool isFolder() const; // a real folder; a link to one is not
    bool isSymlink() const;
    // False when the entry vanished before it could be read.
    bool stat(WalkStat& out) const;
    // The folder the entry is read from, open for reading: for openat() on the name.
    int folderFd() const { return folderFd_; }
    const char* rawName() const { return name_; }

private:
    bool load() const;

    int folderFd_;
    const QByteArray& folder_;
    const char* name_;
    mutable unsigned char type_;
    mutable bool loaded_ = false;
    mutable bool gone_ = false;
    mutable WalkStat stat_;
};

struct WalkOptions {
    bool subfolders = true; // read the folders found below the root too
};

struct WalkStats {
    qint64 foldersRead = 0;       // folders whose entries were read, the root included
    qint64 foldersUnreadable = 0; // folders that could not be opened or read to the end
};

// Walks the folder at root (raw path; a link there is followed, as the user named it),
// depth first, calling visit for every entry but "." and "..". Symbolic links are never
// followed below the root, and a folder met twice (a bind mount of an ancestor) is read
// once, so every walk ends. Folders that cannot be read are counted and skipped. Every call
// is relative to an open folder: neither depth nor path length matters.
//
// Blocking I/O that grows with the tree: worker threads only. Stops before the next entry
// once stop is set; returns false then, true when the walk ran to its end.
bool WalkTree(const QByteArray& root, const WalkOptions& options, const std::atomic<bool>& stop,
              const std::function<void(const WalkEntry&)>& visit, WalkStats& stats);
