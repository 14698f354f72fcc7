#pragma once

#include "FileSystemCalls.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

struct ScanTotals {
    qint64 items = 0; // files, links, special files and folders, the folder itself included
    qint64 bytes = 0; // sizes of regular files
};

// The quick count before a job: what lies under each source, by lstat only (links are
// counted, never followed). Keeps each folder's own totals too, so that a folder moved by
// one rename advances the progress by all it holds.
//
// Blocking I/O proportional to the trees: worker threads only. Not thread-safe.
class TreeScan {
public:
    // Adds what lies at path. Unreadable parts count as one item. Returns false when stopped
    // because cancel became true. onBatch is called every few thousand items with the running
    // count of files met so far (over every call).
    bool add(const QByteArray& path, const std::atomic<bool>& cancel,
             const std::function<void(const ScanTotals&)>& onBatch = {});

    ScanTotals total() const { return total_; }
    // The totals of the tree at path as counted; one item of no bytes when it was not seen.
    ScanTotals at(const QByteArray& path) const;

private:
    bool addFolder(UniqueFd root, const struct stat& rootSt, const QByteArray& path,
                   qsizetype rootTree, const std::atomic<bool>& cancel);
    void reportIfDue();

    ScanTotals total_;
    ScanTotals seen_; // running count of files met, for the reports while counting
    // The totals of the items added and of every folder below them, each known by its name in
    // the folder holding it: whole paths as keys would grow with the square of a tree's depth.
    std::vector<ScanTotals> trees_;
    QHash<QByteArray, qsizetype> tops_;                        // item added -> its totals
    QHash<std::pair<qsizetype, QByteArray>, qsizetype> named_; // (folder, name) -> totals
    qint64 reportedItems_ = 0;
    const std::function<void(const ScanTotals&)>* onBatch_ = nullptr;
};
