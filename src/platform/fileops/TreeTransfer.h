#pragma once

#include "OperationContext.h"
#include "ParallelCopies.h"
#include "PendingRemovals.h"
#include "TemporaryJournal.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <memory>
#include <sys/stat.h>

// Copies or moves trees of files, never losing one:
// - a file is written under a temporary name in the target folder and renamed into place
//   when complete; a new name is taken with a rename that cannot replace, and an existing
//   file is replaced only after its replacement is whole and flushed;
// - links are copied as links, never followed; FIFOs and device nodes are made anew as the
//   same kind (devices only where the system allows it); sockets are refused;
// - permissions and dates are kept, and the owner when running as root;
// - a move renames where it can; across file systems it copies and removes each source only
//   once its copy is on disk (PendingRemovals), a folder only when all it held was moved;
// - a copy or move onto itself (an item of another folder that is a hard link to it) and a
//   folder into itself (by any path) are refused before anything is written.
//
// Blocking I/O proportional to the trees: worker threads only. Not thread-safe.
class TreeTransfer {
public:
    TreeTransfer(OperationContext& context, bool move);

    // Copies or moves the item at source into targetFolder, named targetName (its own name
    // when empty). A copy into the folder it is in, by whatever path, gets a "(copy)" name;
    // a move there does nothing. The item's outcome
    // is recorded in the context's result once its sources are removed (see finish()).
    void transfer(const QByteArray& source, const QByteArray& targetFolder,
                  const QByteArray& targetName = {});
    // The same, finishing at once; returns the item's final outcome.
    Outcome transferNow(const QByteArray& source, const QByteArray& targetFolder,
                        const QByteArray& targetName = {});
    // Removes the sources still waiting and records the remaining outcomes. Call at the end.
    void finish();

private:
    enum class Mode { New, Replace, Merge };
    struct Placement {
        Outcome outcome = Outcome::Done;
        Mode mode = Mode::New;
    };
    struct Folder {
        int fd = -1;
        QByteArray path;
        dev_t device = 0;
        // Made by this job: nothing to look for in it first. A name another program takes
        // meanwhile still shows, as the no-replace rename or link that would take it fails.
        bool fresh = false;
    };
    struct TopLevel {
        QByteArray source;
        Outcome outcome = Outcome::Done;
        QByteArray created;
        int tag = 0;
    };

    Outcome top(const QByteArray& source, const QByteArray& targetFolder,
                const QByteArray& targetName, QByteArray& created);
    Outcome entry(const Folder& source, const QByteArray& name, const struct stat& st,
                  const Folder& target, QByteArray targetName, QByteArray* placedName);
    Outcome folder(const Folder& source, const QByteArray& name, const struct stat& st,
                   const Folder& target, const QByteArray& targetName, Mode mode,
                   bool& retryPlacement, bool& madeFolder);
    Outcome leaf(const Folder& source, const QByteArray& name, const struct stat& st,
                 const Folder& target, QByteArray& targetName, Mode mode);
    // Gives a finished copy its name: the unnamed file open as fd, or the entry named
    // temporary (fd -1 when closed).
    Outcome commit(const Folder& target, int fd, QByteArray temporary, QByteArray& targetName,
                   Mode mode, const QByteArray& sourcePath, const struct stat& st);
    Placement place(const Folder& target, QByteArray& targetName, const QByteArray& sourcePath,
                    const struct stat& st);
    Placement conflict(const Folder& target, QByteArray& targetName, const QByteArray& sourcePath,
                       const struct stat& st, const struct stat& existing);
    // Runs the gathered batch of small files (a part-full one only with wait) and redoes the
    // ordinary way what came back undone.
    Outcome settleCopies(bool wait);
    ScanTotals totalsOf(const QByteArray& path, const struct stat& st) const;
    void recordFinished();

    OperationContext& context_;
    const bool move_;
    bool renameCrossesDevices_ = false; // the current item's rename answered EXDEV
    PendingRemovals pending_;
    QList<TopLevel> awaiting_;          // items whose sources are not all removed yet
    QSet<QPair<dev_t, ino_t>> targets_; // folders written into: never read them as sources
    QSet<QPair<dev_t, ino_t>> swept_;   // target folders cleared of stale temporary names
    QSet<int> failedTags_;              // items some of whose sources could not be removed
    int nextTag_ = 0;
    // The folder whose small files go to the side threads while its entries are copied.
    const Folder* batchSource_ = nullptr;
    const Folder* batchTarget_ = nullptr;
    std::unique_ptr<ParallelCopies> copies_; // made at the first small file
    bool copiesRefused_ = false;             // the target cannot take unnamed files
    // Folders given temporary names, noted for the clean-up at the next start should this job
    // be killed; the notes of folders it left clean go with it.
    TemporaryJournalScope journal_;
};
