/*
 * Counts items and bytes below each path added, and answers later how much a counted folder held.
 * add() gives the item a slot in trees_, and addFolder() walks below it, giving each subfolder a
 * slot found through named_ by its parent's slot and its name. When the walk leaves a folder, its
 * slot is added to the parent's, so a finished slot holds the totals of its subtree. at() follows
 * the same links down from tops_.
 */
#include "TreeScan.h"

#include "FolderDescent.h"

#include <dirent.h>
#include <fcntl.h>
#include <vector>

bool TreeScan::add(const QByteArray& path, const std::atomic<bool>& cancel,
                   const std::function<void(const ScanTotals&)>& onBatch) {
    onBatch_ = onBatch ? &onBatch : nullptr;
    const QByteArray clean = CleanPath(path);
    // Slots are kept as indexes, not references: trees_ moves its elements as it grows.
    const qsizetype top = qsizetype(trees_.size());
    trees_.push_back({1, 0});
    tops_.insert(clean, top);
    struct stat st;
    bool finished = true;
    if (StatAt(AT_FDCWD, clean, st) == 0) {
        if (S_ISREG(st.st_mode)) {
            trees_[size_t(top)].bytes = st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            int error = 0;
            UniqueFd dir = OpenFolderForReading(AT_FDCWD, clean, error);
            if (dir.valid())
                finished = addFolder(std::move(dir), st, clean, top, cancel);
        }
    }
    const ScanTotals own = trees_[size_t(top)];
    total_.items += own.items;
    total_.bytes += own.bytes;
    seen_ = total_;
    // The pointer leads to the caller's function, which need not outlive this call.
    onBatch_ = nullptr;
    return finished;
}

bool TreeScan::addFolder(UniqueFd root, const struct stat& rootSt, const QByteArray& path,
                         qsizetype rootTree, const std::atomic<bool>& cancel) {
    QList<FolderEntryName> rootNames;
    if (ListFolder(root.get(), rootNames) != 0)
        return true;
    FolderDescent walk(std::move(root), rootSt, path, std::move(rootNames));
    // The folders on the way down, the root's first; each adds up in trees_ as it is counted.
    std::vector<qsizetype> way{rootTree};
    const auto add = [this](qsizetype tree, const ScanTotals& totals) {
        trees_[size_t(tree)].items += totals.items;
        trees_[size_t(tree)].bytes += totals.bytes;
    };
    for (;;) {
        const FolderEntryName* entry = walk.next();
        if (!entry) {
            if (walk.depth() == 0)
                return true;
            // Folders given up on the way back (moved meanwhile) keep what was counted in them.
            for (int finished = 1 + walk.leave(); finished > 0; --finished) {
                // With one folder given up, leave() returns 1 and two slots are folded: the folder
                // just finished into its parent, then that parent into the one above.
                const ScanTotals done = trees_[size_t(way.back())];
                way.pop_back();
                add(way.back(), done);
            }
            continue;
        }
        if (cancel.load(std::memory_order_relaxed))
            return false;
        ScanTotals child{1, 0};
        unsigned char type = entry->type;
        struct stat st;
        // The folder's own type is enough for everything but file sizes.
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (StatAt(walk.fd(), entry->name, st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_REG)
                child.bytes = st.st_size;
        }
        if (type == DT_DIR) {
            const qsizetype tree = qsizetype(trees_.size());
            // The slot is made before the folder is opened, so one that cannot be read is still
            // known to at(), as one item.
            trees_.push_back(child);
            named_.insert({way.back(), entry->name}, tree);
            int error = 0;
            UniqueFd sub = OpenFolderForReading(walk.fd(), entry->name, error);
            QList<FolderEntryName> names;
            if (sub.valid() && ::fstat(sub.get(), &st) == 0 && ListFolder(sub.get(), names) == 0) {
                walk.enter(std::move(sub), st, entry->name, std::move(names));
                way.push_back(tree);
                continue;
            }
        }
        // Reached by non-folders and by folders that could not be entered. A folder that was
        // entered is added when the walk leaves it, so it is not counted twice.
        add(way.back(), child);
        if (type != DT_DIR) {
            ++seen_.items;
            seen_.bytes += child.bytes;
            reportIfDue();
        }
    }
}

void TreeScan::reportIfDue() {
    // In a first tree of many files the reports come at 4096, 8192 and so on.
    if (!onBatch_ || seen_.items - reportedItems_ < 4096)
        return;
    reportedItems_ = seen_.items;
    (*onBatch_)(seen_);
}

ScanTotals TreeScan::at(const QByteArray& path) const {
    const QByteArray clean = CleanPath(path);
    if (const auto top = tops_.constFind(clean); top != tops_.cend())
        return trees_[size_t(*top)];
    // A folder below one of the items added: by its names from there.
    for (auto top = tops_.cbegin(); top != tops_.cend(); ++top) {
        const QByteArray& topPath = top.key();
        // One past the slash that must follow the top's path. For the top /home/ab this is 9, and
        // /home/abc is passed over because its character 8 is c, not a slash.
        const qsizetype start = topPath.endsWith('/') ? topPath.size() : topPath.size() + 1;
        if (!clean.startsWith(topPath) || start > clean.size() || clean.at(start - 1) != '/')
            continue;
        qsizetype tree = *top;
        for (qsizetype from = start; tree >= 0 && from <= clean.size();) {
            qsizetype slash = clean.indexOf('/', from);
            if (slash < 0)
                slash = clean.size();
            // For the top /a and the path /a/b/c this looks up b in the top's slot, then c in the
            // slot of b. An unknown name gives -1, which ends the loop.
            tree = named_.value({tree, clean.sliced(from, slash - from)}, -1);
            from = slash + 1;
        }
        if (tree >= 0)
            return trees_[size_t(tree)];
    }
    return ScanTotals{1, 0};
}
