#pragma once

#include "OperationContext.h"

#include <QByteArray>
#include <sys/stat.h>

// Deletes trees for good: every entry is removed relative to its open parent folder, links
// are removed, never followed, and a mounted volume inside a tree is left alone (removing
// its contents is never what deleting a folder means).
//
// Blocking I/O proportional to the trees: worker threads only. Not thread-safe.
class TreeDelete {
public:
    explicit TreeDelete(OperationContext& context);

    // Deletes the item at path and everything below it. Records nothing in the result: the
    // caller decides what the outcome means (a delete, or a trash that fell back to it).
    Outcome remove(const QByteArray& path);

private:
    Outcome entry(int dirFd, const QByteArray& dirPath, dev_t device, const QByteArray& name,
                  const struct stat& st);

    OperationContext& context_;
};
