#pragma once

#include "FileSystemCalls.h"

#include <QByteArray>
#include <QList>
#include <sys/stat.h>
#include <vector>

// The way down a tree of folders and back up, depth first, every call made relative to an
// open folder: neither the depth of the tree nor the length of its paths matters, and no
// recursion grows with it. The walker enters each folder it opened and listed and leaves it
// once done; the entries of each folder on the way are read in full on entering.
//
// Few descriptors stay open, however deep the walk: the root's and those of the deepest
// folders, at most OpenLimit in all. A folder above them is opened again through ".." of the
// one below on the way back up, and taken only when it is still the folder left (device and
// inode). When it is not (moved meanwhile), it is opened again by name from the nearest
// open folder above, checked the same way at every level; the folders that fail that check
// too are given up with all they hold, so a walk never goes on in a folder it never entered.
//
// Paths are kept for showing and reporting only; they may be longer than PATH_MAX.
// Blocking I/O: worker threads only. Not thread-safe.
class FolderDescent {
public:
    static constexpr int OpenLimit = 64;

    // Starts in root, an open folder (O_PATH will do) of the identity in st, holding names.
    FolderDescent(UniqueFd root, const struct stat& st, const QByteArray& path,
                  QList<FolderEntryName> names);

    int depth() const { return int(levels_.size()) - 1; } // folders entered below the root
    int fd() const { return levels_.back().fd.get(); }    // the current folder, open
    dev_t device() const { return levels_.back().dev; }
    const QByteArray& path() const { return path_; }
    QByteArray pathOf(const QByteArray& name) const { return JoinPath(path_, name); }

    // The next entry of the current folder; nullptr once every one has been given.
    const FolderEntryName* next();

    // Enters folder, the entry name of the current folder, open, of the identity in st and
    // holding names.
    void enter(UniqueFd folder, const struct stat& st, const QByteArray& name,
               QList<FolderEntryName> names);

    // Leaves the current folder for the one above (never the root). Returns how many folders
    // above it were given up as well, because they could not be reached again as they were
    // left: 0 normally. The walk then stands in the folder holding the last one given up,
    // and givenUpPath() names the highest one given up.
    int leave();
    const QByteArray& givenUpPath() const { return givenUp_; }

private:
    struct Level {
        UniqueFd fd; // closed while out of the window
        dev_t dev = 0;
        ino_t ino = 0;
        QByteArray name;        // in the folder above
        qsizetype pathSize = 0; // of path_ in this folder
        QList<FolderEntryName> names;
        qsizetype nextName = 0;
    };

    bool reopenThroughParentLink(int childFd, Level& level);
    int reopenByNames(int depth);

    std::vector<Level> levels_;
    QByteArray path_;
    QByteArray givenUp_;
};
