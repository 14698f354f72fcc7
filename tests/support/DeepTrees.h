#pragma once

#include "ScratchDir.h"

#include <QByteArray>
#include <sys/resource.h>

// Trees deeper than a thread's stack or the path limit allows. They are made relative to open
// folders (a path to their bottom is far longer than PATH_MAX); ScratchDir removes them.

// The folder top holding a chain of levels folders, each named name, made on construction
// and removed with the object (rm works relative to open folders; nftw stops at PATH_MAX).
// Every folder of the chain, top included, holds a file "f" of one byte; the deepest also
// holds "needle.txt", "needle". So top holds levels folders and levels + 2 files of
// levels + 7 bytes.
class DeepChain {
public:
    DeepChain(const QByteArray& top, int levels, const QByteArray& name);
    ~DeepChain();
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    bool made() const { return made_; } // false, with a warning, when something failed
    // The path of the chain's folder at depth (0: top), longer than PATH_MAX as it may be.
    QByteArray path(int depth) const;
    QByteArray bottom() const { return path(levels_); }

private:
    QByteArray top_;
    QByteArray name_;
    int levels_;
    bool made_ = false;
};

// Removes a tree of any depth without following links.
void RemoveDeepTree(const QByteArray& path);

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

// The chain of the current row of such a table at top in a scratch folder, and the soft limit
// of open files a desktop session gives (1024) while it lives.
class DeepChainCase {
public:
    DeepChainCase();

    int levels() const { return levels_; }
    const QByteArray& top() const { return top_; }
    const DeepChain& chain() const { return chain_; }
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
    int levels_;
    QByteArray top_;
    DeepChain chain_;
    OpenFileLimit limit_;
};
