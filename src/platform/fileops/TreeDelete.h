#pragma once

#include "FileSystemCalls.h"
#include "FolderDescent.h"
#include "OperationContext.h"

#include <QByteArray>
#include <sys/stat.h>
#include <vector>

// Deletes trees for good: every entry is removed relative to its open parent folder, and
// only while it is still the entry listed; links are removed, never followed, and a mounted
// volume inside a tree is left alone (removing its contents is never what deleting a folder
// means). Neither the depth of a tree nor the length of its paths matters.
//
// Blocking I/O proportional to the trees: worker threads only. Not thread-safe.
class TreeDelete {
public:
    explicit TreeDelete(OperationContext& context);

    // Deletes the item at path and everything below it. Records nothing in the result: the
    // caller decides what the outcome means (a delete, or a trash that fell back to it).
    Outcome remove(const QByteArray& path);

private:
    struct Level {
        Outcome worst = Outcome::Done;
        struct stat st {}; // the folder as listed
    };
    Outcome removeTree(FolderDescent& walk, const QByteArray& name, const struct stat& st);
    // Takes on the entry name of the current folder: removes what is not a folder, enters a
    // folder (Done) or says why it cannot.
    Outcome start(FolderDescent& walk, const QByteArray& name, const struct stat& st,
                  std::vector<Level>& levels);
    // Opens and lists the folder name of dirFd, still the one of st and on device.
    Outcome open(int dirFd, const QByteArray& path, dev_t device, const QByteArray& name,
                 const struct stat& st, UniqueFd& folder, QList<FolderEntryName>& names);
    // Removes name from dirFd when worst is Done and it is still the entry of st, and counts
    // it as done.
    Outcome finish(int dirFd, const QByteArray& path, const QByteArray& name, const struct stat& st,
                   Outcome worst);

    OperationContext& context_;
};
