#pragma once

#include "ScratchDir.h"

#include <QByteArray>
#include <sys/resource.h>

// Walks over trees deeper than a thread's stack or the path limit allows: the case a test
// walks and what it may hold open meanwhile.

// How many descriptors the process has open now.
int OpenDescriptorCount();

// Lowers the soft limit of open files (as a desktop session's 1024) for the object's lifetime.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t soft);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    struct rlimit saved_ {};
    bool changed_ = false;
};

// The rows of a table of deep chains (columns levels and name): 10,000 levels of "d", and a
// path past PATH_MAX of 20 names of 250 bytes, every folder of it within a walk's open few.
void AddDeepChainRows();

// The chain of the current row of such a table (MakeDeepTree: the deepest folder holds
// "bottom", "needle") in the folder top of a scratch folder, and the soft limit of open files
// a desktop session gives (1024) while it lives.
class DeepChainCase {
public:
    DeepChainCase();

    bool made() const { return made_; }
    int levels() const { return levels_; }
    const QByteArray& top() const { return top_; }
    QByteArray deepest() const; // the path of the deepest folder, far past PATH_MAX
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
    int levels_;
    QByteArray name_;
    QByteArray top_;
    bool made_;
    OpenFileLimit limit_;
};
