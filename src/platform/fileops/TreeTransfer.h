#pragma once

#include "OperationContext.h"
#include "ParallelCopies.h"
#include "PendingRemovals.h"
#include "TemporaryJournal.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <vector>

// Copies or moves trees of files, never losing one:
// - a file is written under a temporary name in the target folder and renamed into place
//   when complete; a new name is taken with a rename that cannot replace, and an existing
//   file is replaced only after its replacement is whole and flushed;
// - links are copied as links, never followed; FIFOs and device nodes are made anew as the
//   same kind (devices only where the system allows it); sockets are refused;
// - permissions, dates, extended attributes and ACLs are kept, and the owner when running as
//   root; what a target cannot keep of the attributes is told once per job (a result note);
// - a move renames where it can; across file systems it copies and removes each source only
//   once its copy is on disk and only if it is still as copied (PendingRemovals), a folder
//   only when all it held was moved;
// - names of one file (hard links) stay names of one file within a job;
// - trees are walked without recursion, every call relative to an open folder, so neither
//   depth nor path length matters;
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
    // targetFolderFd, when given, is the target folder already open; its path then only names
    // it (a folder reached step by step, which a link put at its path later cannot change).
    void transfer(const QByteArray& source, const QByteArray& targetFolder,
                  const QByteArray& targetName = {}, int targetFolderFd = -1);
    // The same, finishing at once; returns the item's final outcome.
    Outcome transferNow(const QByteArray& source, const QByteArray& targetFolder,
                        const QByteArray& targetName = {}, int targetFolderFd = -1);
    // Removes the sources still waiting and records the remaining outcomes. Call at the end.
    void finish();

private:
    enum class Mode { New, Replace, Merge };
    struct Placement {
        Outcome outcome = Outcome::Done;
        Mode mode = Mode::New;
    };
    // A folder of the walk. Its path is the first pathLength bytes of the source's or the
    // target's trail (the path of the folder being worked in), so a deep tree costs memory in
    // proportion to its depth, not to its square.
    struct Folder {
        int fd = -1; // -1 while closed, deep in a long chain
        qsizetype pathLength = 0;
        bool isTarget = false;
        dev_t device = 0;
        ino_t inode = 0;
        // Made by this job: nothing to look for in it first. A name another program takes
        // meanwhile still shows, as the no-replace rename or link that would take it fails.
        bool fresh = false;
    };
    // A folder being copied. Its entries are worked through one at a time; a subfolder gets
    // a frame of its own on top, so the depth of a tree never becomes the depth of a call
    // stack. Frames deep in a long chain close their descriptors and open them again through
    // ".." of the folder below on the way back up, checking they found the same folders.
    struct Frame {
        Folder source, target;
        UniqueFd sourceFd, targetFd;
        QByteArray name;   // in the source folder below it
        struct stat st {}; // the source folder, as listed
        QList<FolderEntryName> names;
        qsizetype next = 0;
        Outcome worst = Outcome::Done;
        bool created = false; // the target folder was made by this job
        bool lost = false;    // could not be found again: the rest of it is left as it is
    };
    struct TopLevel {
        QByteArray source;
        Outcome outcome = Outcome::Done;
        QByteArray created;
        int tag = 0;
    };
    // The first copy of a file with more names than one, for its other names to link to.
    struct LinkedCopy {
        UniqueFd copy; // O_PATH
        dev_t device = 0;
        struct stat copied {}; // the source, as copied
        nlink_t namesLeft = 0;
    };

    Outcome top(const QByteArray& source, const QByteArray& targetFolder,
                const QByteArray& targetName, int targetFolderFd, QByteArray& created);
    Outcome entry(const Folder& source, const QByteArray& name, const struct stat& st,
                  const Folder& target, QByteArray targetName, QByteArray* placedName);
    // Opens a source folder and makes or opens its target, then puts them on a new frame;
    // Done once the frame is there, for walk() to fill.
    Outcome enterFolder(const Folder& source, const QByteArray& name, const struct stat& st,
                        const Folder& target, const QByteArray& targetName, Mode mode,
                        bool& retryPlacement, bool& madeFolder);
    // Works through the frames above base until they are all done; the last one's outcome.
    Outcome walk(size_t base);
    Outcome endFrame(size_t base);
    void closeFrame(Frame& frame);
    void reopenParent(size_t index);
    Outcome leaf(const Folder& source, const QByteArray& name, const struct stat& st,
                 const Folder& target, QByteArray& targetName, Mode mode);
    // A later name of a file this job copied already becomes a link to that copy. False when
    // it cannot (another file system, the copy gone, the file changed): copy it then.
    bool linkToCopy(const Folder& source, const QByteArray& name, const struct stat& st,
                    const Folder& target, QByteArray& targetName, Mode mode, Outcome& outcome);
    void rememberLinkedCopy(const Folder& target, const QByteArray& targetName, ino_t copyInode,
                            const struct stat& copied);
    // A move removes a source later, once its copy is on disk, if it is still as copied; one
    // that changed while it was copied stays where it is.
    void removeLater(const Folder& source, const QByteArray& name, const struct stat& before,
                     const struct stat& copied, const Folder& target);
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
    QByteArray pathOf(const Folder& folder) const;
    QByteArray pathIn(const Folder& folder, const QByteArray& name) const;

    OperationContext& context_;
    const bool move_;
    bool renameCrossesDevices_ = false; // the current item's rename answered EXDEV
    PendingRemovals pending_;
    QList<TopLevel> awaiting_; // items whose sources are not all removed yet
    std::vector<std::unique_ptr<Frame>> frames_;
    Folder topSource_, topTarget_; // the folders of the item being transferred
    QByteArray sourceTrail_, targetTrail_;
    std::map<std::pair<dev_t, ino_t>, LinkedCopy> linkedCopies_;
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
