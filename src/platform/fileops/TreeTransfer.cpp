/*
 * Copies or moves items into a target folder, one for each transfer() call. top() opens both ends
 * and hands the item to entry(), which settles name conflicts, tries a rename when moving, and
 * otherwise copies a leaf or pushes a Frame for a folder; walk() then works through the frames
 * until none is left. Small files may be queued in copies_, which settleCopies() empties before
 * their folder ends. A move queues its sources in pending_ for removal, and recordFinished() sorts
 * items into the result only after flushing that, so finish() has to follow the last transfer().
 */
#include "TreeTransfer.h"

#include "CopyNames.h"
#include "ExtendedAttributes.h"
#include "FileDataCopy.h"
#include "FileSystemCalls.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// Threads that copy small files beside the job's own: a few keep the file system busy; more
// mostly contend for its journal, and a desktop has other work to do.
constexpr int kSideThreads = 3;

ConflictSide sideOf(const QByteArray& path, const struct stat& st) {
    ConflictSide side;
    side.path = path;
    side.isFolder = S_ISDIR(st.st_mode);
    side.isSymlink = S_ISLNK(st.st_mode);
    side.size = side.isFolder ? 0 : qint64(st.st_size);
    // Milliseconds since the epoch: 12 s and 345678901 ns become 12345.
    side.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return side;
}

// Folders near the top and near the bottom of a long chain stay open; those between are
// closed and opened again on the way back up, so a deep tree needs few descriptors.
constexpr size_t kOpenNearTop = 16;
constexpr size_t kOpenNearBottom = 32;
// Copies of hard-linked files held open for their other names.
constexpr size_t kMostLinkedCopies = 256;

// The path of a folder one level down, made in place at the end of trail.
qsizetype ExtendTrail(QByteArray& trail, qsizetype parentLength, const QByteArray& name) {
    // Cutting back first drops the sibling visited before: with the trail /a/b/x, a parentLength
    // of 4 and the name y, the trail becomes /a/b/y and 6 is returned. The parent / already ends
    // in a slash and gets no second one.
    trail.truncate(parentLength);
    if (!trail.endsWith('/'))
        trail.append('/');
    trail.append(name);
    return trail.size();
}

// Whether two looks at one file saw it unchanged between them.
bool Unchanged(const struct stat& a, const struct stat& b) {
    // The change time is compared too, because a program can set the modification time back after
    // writing but not the change time.
    return SameInode(a, b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
           SameTime(a.st_ctim, b.st_ctim);
}

// fsync of a file we just wrote, by name (its descriptor is closed by then).
int syncFile(int dirFd, const QByteArray& name) {
    // fsync flushes the file, not just what one descriptor wrote, so a read-only descriptor opened
    // anew will do.
    UniqueFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

} // namespace

TreeTransfer::TreeTransfer(OperationContext& context, bool move)
    : context_(context)
    , move_(move) {}

void TreeTransfer::transfer(const QByteArray& source, const QByteArray& targetFolder,
                            const QByteArray& targetName, int targetFolderFd) {
    TopLevel item;
    item.source = source;
    // The tag ties the item to its queued copies and removals. While the item is being worked on,
    // the other methods find its tag as nextTag_ - 1.
    item.tag = nextTag_++;
    item.outcome = top(source, targetFolder, targetName, targetFolderFd, item.created);
    awaiting_.append(item);
    // Renames need no flush; record at once what does not wait for removals.
    if (!pending_.needsSync() || pending_.isDue())
        recordFinished();
}

// Runs one item to its end and reads its outcome back from the result lists. finish() comes first
// because a moved item is listed only after its removals were tried. The comparison uses source as
// the caller spelled it, which is also how transfer() stores it.
Outcome TreeTransfer::transferNow(const QByteArray& source, const QByteArray& targetFolder,
                                  const QByteArray& targetName, int targetFolderFd) {
    const qsizetype failedBefore = context_.result().failed.size();
    transfer(source, targetFolder, targetName, targetFolderFd);
    finish();
    const FileOperationResult& result = context_.result();
    // Both are asked: a failure recorded for something inside the item makes failed grow even when
    // the item itself ends the done list.
    if (!result.done.isEmpty() && result.done.last() == source &&
        result.failed.size() == failedBefore)
        return Outcome::Done;
    if (context_.cancelled())
        return Outcome::Cancelled;
    return !result.skipped.isEmpty() && result.skipped.last() == source ? Outcome::Skipped
                                                                        : Outcome::Failed;
}

void TreeTransfer::finish() {
    recordFinished();
}

// May also run in the middle of an item, from walk() or endFrame(). That item is not in awaiting_
// yet, so only its removals are flushed; failedTags_ is not cleared here, so a tag put there early
// still counts when the item is sorted. Tags only grow, so an old one cannot match a later item.
void TreeTransfer::recordFinished() {
    pending_.flush(context_, failedTags_);
    FileOperationResult& result = context_.result();
    for (const TopLevel& item : std::as_const(awaiting_)) {
        if (!item.created.isEmpty())
            result.created.append(item.created);
        if (!item.created.isEmpty() && item.outcome != Outcome::Done)
            result.partial.append(item.created);
        if (failedTags_.contains(item.tag))
            continue; // its failure is recorded already
        // A failed or cancelled item goes to neither list.
        if (item.outcome == Outcome::Done)
            result.done.append(item.source);
        else if (item.outcome == Outcome::Skipped)
            result.skipped.append(item.source);
    }
    awaiting_.clear();
}

Outcome TreeTransfer::top(const QByteArray& rawSource, const QByteArray& rawTargetFolder,
                          const QByteArray& targetName, int targetFolderFd, QByteArray& created) {
    // The next item may lie on another device than the last, so what was learned about renames
    // does not carry over.
    renameCrossesDevices_ = false;
    const QByteArray source = CleanPath(rawSource);
    const QByteArray targetFolder = CleanPath(rawTargetFolder);
    const QByteArray name = BaseName(source);
    const QByteArray parentPath = ParentPath(source);
    if (name.isEmpty() || name == "." || name == ".." || !source.startsWith('/'))
        return context_.refuse(source, tr("This item cannot be copied or moved"));

    int error = 0;
    UniqueFd parent;
    Outcome outcome = context_.attempt(parentPath, tr("Could not open the folder"), [&] {
        parent = OpenFolderAnchor(AT_FDCWD, parentPath, false, error);
        return error;
    });
    if (outcome != Outcome::Done)
        return outcome;
    struct stat st;
    outcome = context_.attempt(source, tr("Could not read"),
                               [&] { return StatAt(parent.get(), name, st); });
    if (outcome != Outcome::Done)
        return outcome;
    UniqueFd target;
    outcome = context_.attempt(targetFolder, tr("Could not open the folder"), [&] {
        // A descriptor from the caller wins over the path. Opening . from it gives target a
        // descriptor of its own to close, and the caller keeps the one it passed.
        target = targetFolderFd >= 0 ? OpenFolderAnchor(targetFolderFd, ".", false, error)
                                     : OpenFolderAnchor(AT_FDCWD, targetFolder, false, error);
        return error;
    });
    if (outcome != Outcome::Done) {
        context_.addLeftOut(totalsOf(source, st), outcome);
        return outcome;
    }
    struct stat parentSt, targetSt;
    if (::fstat(parent.get(), &parentSt) != 0 || ::fstat(target.get(), &targetSt) != 0)
        return context_.reportError(source, tr("Could not read"), SystemText(errno), false);

    // Copying /a into /a/b would go on meeting its own output, so the target is checked against
    // the source folder before anything is written.
    if (S_ISDIR(st.st_mode) && IsAtOrBelow(target.get(), st)) {
        const Outcome refused =
            context_.refuse(source, move_ ? tr("A folder cannot be moved into itself")
                                          : tr("A folder cannot be copied into itself"));
        context_.addLeftOut(totalsOf(source, st), refused);
        return refused;
    }

    QByteArray placedName = targetName.isEmpty() ? name : targetName;
    // The same folder by any path (a symbolic link or bind mount to it): a copy beside the
    // item, not onto it.
    if (SameInode(targetSt, parentSt) && placedName == name) {
        if (move_) {
            // Already where it is asked to go: nothing to do, nothing to report.
            context_.addDone(totalsOf(source, st));
            return Outcome::Skipped;
        }
        // The copy takes a new name chosen in the same folder, so the original beside it is not
        // met as a conflict.
        placedName = FreeName(parent.get(), name, S_ISDIR(st.st_mode), NameStyle::CopyOf);
        if (placedName.isEmpty())
            return context_.reportError(source, tr("Could not find a free name for the copy of"),
                                        SystemText(EEXIST), false);
    }

    // What a killed copy left here goes before this one writes; from then on the lock keeps
    // every other copy's clean-up away from this one's temporary names.
    if (!swept_.contains({targetSt.st_dev, targetSt.st_ino})) {
        // Remembered by device and inode, so the same folder reached by another path is not swept
        // again.
        swept_.insert({targetSt.st_dev, targetSt.st_ino});
        RemoveStaleTemporaries(target.get());
    }
    const UniqueFd targetLock = LockFolderForWriting(target.get());
    targets_.insert({targetSt.st_dev, targetSt.st_ino});
    sourceTrail_ = parentPath;
    targetTrail_ = targetFolder;
    // Both borrow the descriptors of parent and target, which close when this method returns; they
    // are emptied before that.
    topSource_ = {parent.get(), parentPath.size(), false, parentSt.st_dev, parentSt.st_ino};
    topTarget_ = {target.get(), targetFolder.size(), true, targetSt.st_dev, targetSt.st_ino};
    QByteArray placed;
    outcome = entry(topSource_, name, st, topTarget_, placedName, &placed);
    // A frame on the stack means that entry() only entered a folder and its Done says nothing
    // about the contents. walk() copies those and gives the real outcome.
    if (!frames_.empty()) {
        // Read before walk(), which destroys the frame.
        const bool madeFolder = frames_.back()->created;
        outcome = walk(0);
        // A folder made and partly filled is there all the same: the caller selects it.
        if (outcome != Outcome::Done && !madeFolder)
            placed.clear();
    }
    topSource_ = topTarget_ = {};
    if (!placed.isEmpty())
        created = JoinPath(targetFolder, placed);
    return outcome;
}

// A Folder stores only a length into the shared trail: with the trail /a/b/c, a length of 4 gives
// /a/b. This holds while the folder is on the current way down, as the trail changes only behind
// its parent's part.
QByteArray TreeTransfer::pathOf(const Folder& folder) const {
    return (folder.isTarget ? targetTrail_ : sourceTrail_).left(folder.pathLength);
}

QByteArray TreeTransfer::pathIn(const Folder& folder, const QByteArray& name) const {
    return JoinPath(pathOf(folder), name);
}

// A file's size comes from st, since the scan keeps slots only for the items added and for
// folders, and answers one item of no bytes for a file further down. Without a scan a folder
// counts as one item.
ScanTotals TreeTransfer::totalsOf(const QByteArray& path, const struct stat& st) const {
    if (S_ISDIR(st.st_mode) && context_.scan())
        return context_.scan()->at(path);
    return {1, S_ISREG(st.st_mode) ? qint64(st.st_size) : 0};
}

// Decides how the item may take targetName: New when the name is free, otherwise whatever
// conflict() settles, which may also change targetName.
TreeTransfer::Placement TreeTransfer::place(const Folder& target, QByteArray& targetName,
                                            const QByteArray& sourcePath, const struct stat& st) {
    for (;;) {
        struct stat existing;
        const int error = StatAt(target.fd, targetName, existing);
        if (error == ENOENT)
            return {Outcome::Done, Mode::New};
        if (error == 0)
            return conflict(target, targetName, sourcePath, st, existing);
        // Done from reportError() asks for another try, here and in the loops below; another
        // outcome is final.
        const Outcome outcome = context_.reportError(pathIn(target, targetName),
                                                     tr("Could not read"), SystemText(error));
        if (outcome != Outcome::Done)
            return {outcome, Mode::New};
    }
}

TreeTransfer::Placement TreeTransfer::conflict(const Folder& target, QByteArray& targetName,
                                               const QByteArray& sourcePath, const struct stat& st,
                                               const struct stat& existing) {
    const QByteArray existingPath = pathIn(target, targetName);
    // The name may be another hard link of the source. A rename between two links of one file does
    // nothing and leaves both names, so a move would seem done without being so.
    if (SameInode(existing, st))
        return {context_.refuse(sourcePath, move_ ? tr("An item cannot be moved onto itself")
                                                  : tr("An item cannot be copied onto itself")),
                Mode::New};
    const bool sourceIsFolder = S_ISDIR(st.st_mode);
    const bool existingIsFolder = S_ISDIR(existing.st_mode);
    ConflictQuestion question;
    question.kind = context_.kind();
    question.source = sideOf(sourcePath, st);
    question.existing = sideOf(existingPath, existing);
    // A file and a folder cannot take each other's place. For two folders Replace means a merge:
    // the existing folder stays and is filled.
    question.canReplace = sourceIsFolder == existingIsFolder;
    question.isMerge = sourceIsFolder && existingIsFolder;
    const ConflictAnswer answer = context_.resolveConflict(question, target.fd);
    switch (answer.action) {
    case ConflictAnswer::Replace:
        return {Outcome::Done, question.isMerge ? Mode::Merge : Mode::Replace};
    case ConflictAnswer::KeepBoth: {
        const QByteArray free =
            FreeName(target.fd, targetName, sourceIsFolder, NameStyle::Numbered);
        if (free.isEmpty())
            return {context_.reportError(existingPath, tr("Could not find a free name beside"),
                                         SystemText(EEXIST), false),
                    Mode::New};
        // The name is only free at this moment. Mode::New does not replace, so if it is taken
        // before the item lands, that shows as EEXIST and is settled again.
        targetName = free;
        return {Outcome::Done, Mode::New};
    }
    // Seconds are compared first, then nanoseconds: an existing item of 100.2 s gives way to a
    // source of 100.7 s, while one of 100.7 s or later stays. Two folders are skipped under this
    // answer.
    case ConflictAnswer::ReplaceOlder:
        // An existing item of the same age or newer stays.
        if (!question.isMerge && std::pair(existing.st_mtim.tv_sec, existing.st_mtim.tv_nsec) <
                                     std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec))
            return {Outcome::Done, Mode::Replace};
        return {Outcome::Skipped, Mode::New};
    case ConflictAnswer::Rename: // a free name, as the context made sure
        targetName = answer.name;
        return {Outcome::Done, Mode::New};
    case ConflictAnswer::Skip:
        return {Outcome::Skipped, Mode::New};
    case ConflictAnswer::Cancel:
        break;
    }
    return {Outcome::Cancelled, Mode::New};
}

// Places one item: a rename if it is a move and the devices allow it, otherwise leaf() for a
// non-folder or enterFolder() for a folder. For a folder that is copied, Done means only that its
// frame was pushed. The loop comes round when the target name changed hands and the placement has
// to be settled anew.
Outcome TreeTransfer::entry(const Folder& source, const QByteArray& name, const struct stat& st,
                            const Folder& target, QByteArray targetName, QByteArray* placedName) {
    const QByteArray sourcePath = pathIn(source, name);
    if (context_.cancelled())
        return Outcome::Cancelled;
    context_.setCurrent(sourcePath);
    // A folder this job has just made is empty, so the look-up is spared for each entry in it.
    // Should a name turn up there after all, the steps that take a name report EEXIST.
    Placement placement = target.fresh ? Placement{} : place(target, targetName, sourcePath, st);
    for (;;) {
        if (placement.outcome != Outcome::Done) {
            context_.addLeftOut(totalsOf(sourcePath, st), placement.outcome);
            return placement.outcome;
        }
        // A merge cannot be one rename, since the existing folder has to keep what it holds; its
        // entries are taken one by one.
        if (move_ && !renameCrossesDevices_ && placement.mode != Mode::Merge) {
            int error = 0;
            // RenameNoReplace reports a name taken since the look-up, where a plain renameat would
            // replace it without a question. Plain renameat is kept for a replacement already
            // agreed to.
            if (placement.mode == Mode::New)
                error = RenameNoReplace(source.fd, name, target.fd, targetName);
            else if (::renameat(source.fd, name.constData(), target.fd, targetName.constData()))
                error = errno;
            if (error == 0) {
                context_.addDone(totalsOf(sourcePath, st));
                if (placedName)
                    *placedName = targetName;
                return Outcome::Done;
            }
            if (error == EEXIST || error == ENOTEMPTY) { // appeared meanwhile
                placement = place(target, targetName, sourcePath, st);
                continue;
            }
            if (error == EXDEV) {
                // Remembered so that the remaining entries of this item skip a rename bound to
                // fail; this one falls through to a copy with a later removal.
                renameCrossesDevices_ = true;
            } else {
                const Outcome outcome =
                    context_.reportError(sourcePath, tr("Could not move"), SystemText(error));
                if (outcome == Outcome::Done) {
                    placement = place(target, targetName, sourcePath, st);
                    continue;
                }
                context_.addLeftOut(totalsOf(sourcePath, st), outcome);
                return outcome;
            }
        }
        if (S_ISDIR(st.st_mode)) {
            bool retryPlacement = false;
            bool madeFolder = false;
            const Outcome outcome = enterFolder(source, name, st, target, targetName,
                                                placement.mode, retryPlacement, madeFolder);
            // The name was taken before the folder could be made. enterFolder() returns Done in
            // that case too but has pushed no frame, so the flag is what tells the two apart.
            if (retryPlacement) {
                placement = place(target, targetName, sourcePath, st);
                continue;
            }
            // A folder made but then not entered exists all the same, so its name is handed up for
            // top() to report as created.
            if (placedName && (outcome == Outcome::Done || madeFolder))
                *placedName = targetName;
            return outcome;
        }
        // leaf() may settle a late conflict by changing targetName, so the name is passed on only
        // afterwards. placedName is given by top() alone, outside a folder's batch, so Done here
        // is not that of a file still queued.
        const Outcome outcome = leaf(source, name, st, target, targetName, placement.mode);
        if (placedName && outcome == Outcome::Done)
            *placedName = targetName;
        return outcome;
    }
}

Outcome TreeTransfer::enterFolder(const Folder& source, const QByteArray& name,
                                  const struct stat& st, const Folder& target,
                                  const QByteArray& targetName, Mode mode, bool& retryPlacement,
                                  bool& madeFolder) {
    const QByteArray sourcePath = pathIn(source, name);
    const QByteArray targetPath = pathIn(target, targetName);
    // A folder given up gets no frame, so nothing will count its contents later: the whole subtree
    // is booked as left out here.
    auto giveUp = [&](Outcome outcome) {
        context_.addLeftOut(totalsOf(sourcePath, st), outcome);
        return outcome;
    };
    // A folder on another device than the one holding it is a mount point. It cannot be removed
    // from its parent, so a move refuses it, while a copy goes on into it.
    if (move_ && st.st_dev != source.device)
        return giveUp(context_.refuse(sourcePath, tr("A mounted volume cannot be moved")));
    // targets_ holds the folders opened for writing so far, those of earlier items too. A source
    // folder among them could be read while it is being filled.
    if (targets_.contains({st.st_dev, st.st_ino}))
        return giveUp(context_.refuse(sourcePath, tr("A folder cannot be copied into itself")));

    int error = 0;
    UniqueFd from;
    Outcome outcome = context_.attempt(sourcePath, tr("Could not open the folder"), [&] {
        from = OpenFolderForReading(source.fd, name, error);
        return error;
    });
    if (outcome != Outcome::Done)
        return giveUp(outcome);
    // The source is opened and listed before the target is made, so a folder that cannot be read
    // leaves no empty one behind.
    QList<FolderEntryName> names;
    outcome = context_.attempt(sourcePath, tr("Could not read the folder"),
                               [&] { return ListFolder(from.get(), names); });
    if (outcome != Outcome::Done)
        return giveUp(outcome);

    const bool created = mode == Mode::New;
    if (created) {
        for (;;) {
            // Owner-only while it fills: a read-only source folder would refuse its own
            // entries otherwise. Its own permissions come last.
            if (::mkdirat(target.fd, targetName.constData(), 0700) == 0) {
                madeFolder = true;
                break;
            }
            // Nothing has been made or pushed yet, so entry() can ask again what to do with the
            // name.
            if (errno == EEXIST) {
                retryPlacement = true;
                return Outcome::Done;
            }
            outcome = context_.reportError(targetPath, tr("Could not create the folder"),
                                           SystemText(errno));
            if (outcome != Outcome::Done)
                return giveUp(outcome);
        }
    }
    UniqueFd to;
    outcome = context_.attempt(targetPath, tr("Could not open the folder"), [&] {
        to = OpenFolderForReading(target.fd, targetName, error);
        return error;
    });
    struct stat targetSt;
    if (outcome == Outcome::Done && ::fstat(to.get(), &targetSt) != 0)
        outcome = context_.reportError(targetPath, tr("Could not read"), SystemText(errno), false);
    if (outcome != Outcome::Done)
        return giveUp(outcome);
    // Recorded before any entry is copied, so a later source folder that is this very one is
    // refused above.
    targets_.insert({targetSt.st_dev, targetSt.st_ino});
    // A folder that was there may hold what a killed copy left; a new one holds nothing.
    if (!created && !swept_.contains({targetSt.st_dev, targetSt.st_ino})) {
        swept_.insert({targetSt.st_dev, targetSt.st_ino});
        RemoveStaleTemporaries(to.get());
    }
    // reopenParent() has to take this lock again when it gives a folder a new descriptor.
    LockOpenFolderForWriting(to.get());

    // Frames are held by pointer because entry() works with references to the current frame's
    // folders while this pushes another; growing frames_ must not move them.
    auto frame = std::make_unique<Frame>();
    frame->source = {from.get(), ExtendTrail(sourceTrail_, source.pathLength, name), false,
                     st.st_dev, st.st_ino};
    frame->target = {to.get(),
                     ExtendTrail(targetTrail_, target.pathLength, targetName),
                     true,
                     targetSt.st_dev,
                     targetSt.st_ino,
                     created};
    // source.fd and target.fd repeat the numbers that these owners hold. Moving an owner keeps the
    // number; closing one means setting the other to -1, as closeFrame() does.
    frame->sourceFd = std::move(from);
    frame->targetFd = std::move(to);
    frame->name = name;
    frame->st = st;
    frame->names = std::move(names);
    frame->created = created;
    frames_.push_back(std::move(frame));
    const size_t depth = frames_.size();
    // At depth 49 this closes index 16: the first 16 frames stay open, and so do the last 32, the
    // new one among them. Each further push closes the next index.
    if (depth > kOpenNearTop + kOpenNearBottom)
        closeFrame(*frames_[depth - 1 - kOpenNearBottom]);
    return Outcome::Done;
}

// Works on the topmost frame until the stack is back at base. Subfolders become frames of their
// own, so a deep tree does not use up the call stack. Returns the outcome of the last frame ended,
// which is the one just above base.
Outcome TreeTransfer::walk(size_t base) {
    Outcome last = Outcome::Done;
    while (frames_.size() > base) {
        Frame& frame = *frames_.back();
        // A lost or cancelled frame ends with its remaining names untouched.
        if (frame.lost || frame.worst == Outcome::Cancelled || frame.next >= frame.names.size()) {
            last = endFrame(base);
            continue;
        }
        if (context_.cancelled()) {
            // Marked instead of returning at once, so that endFrame() still settles and pops each
            // frame on the way out.
            frame.worst = Outcome::Cancelled;
            continue;
        }
        // leaf() queues a file only when its source folder is the one named here, and
        // settleCopies() carries out what is queued against both. Set on each turn, as endFrame()
        // clears them.
        batchSource_ = &frame.source;
        batchTarget_ = &frame.target;
        // next moves on before the entry is tried, so an entry that fails is not met again.
        const QByteArray name = frame.names[frame.next++].name;
        struct stat childSt;
        const int statError = StatAt(frame.source.fd, name, childSt);
        if (statError == ENOENT)
            continue; // gone since the folder was read
        if (statError != 0) {
            frame.worst = Worse(frame.worst, context_.reportError(pathIn(frame.source, name),
                                                                  tr("Could not read"),
                                                                  SystemText(statError), false));
            continue;
        }
        // The side threads copy this folder's files only: a subfolder waits for them.
        if (S_ISDIR(childSt.st_mode))
            frame.worst = Worse(frame.worst, settleCopies(true));
        const size_t depth = frames_.size();
        frame.worst =
            Worse(frame.worst, entry(frame.source, name, childSt, frame.target, name, nullptr));
        if (frames_.size() > depth)
            continue; // a subfolder, whose outcome comes when it ends
        // Without waiting, this runs the queue only when it is full; a smaller rest stays for a
        // later turn or for endFrame().
        frame.worst = Worse(frame.worst, settleCopies(false));
        // Flushes in the middle of a large folder too, so removals do not pile up until its end.
        if (pending_.isDue())
            recordFinished();
    }
    batchSource_ = batchTarget_ = nullptr;
    return last;
}

// Finishes the topmost folder, in an order that matters. Queued files are settled while both
// descriptors are open; metadata comes after them, since each new entry would change the folder's
// times and a read-only mode could refuse it; the parent is opened again through this folder; and
// only then is the frame popped, which closes its descriptors.
Outcome TreeTransfer::endFrame(size_t base) {
    const size_t index = frames_.size() - 1;
    Frame& frame = *frames_[index];
    batchSource_ = &frame.source;
    batchTarget_ = &frame.target;
    Outcome worst = Worse(frame.worst, settleCopies(true));
    // A lost frame has no descriptors to copy metadata with. A folder that was there before keeps
    // its own metadata, so only one made here gets the source's.
    if (frame.lost)
        worst = Worse(worst, Outcome::Failed);
    else if (frame.created && !context_.abandoned())
        CopyMetadata(frame.source.fd, frame.target.fd, frame.st, context_.attributeRefusals());
    // The entries were counted one by one; this adds the folder itself.
    context_.addItems(1);
    if (index > 0)
        reopenParent(index);
    const Folder& parent = index > 0 ? frames_[index - 1]->source : topSource_;
    // Only a folder that went over whole is queued for removal, after its files. A lost parent has
    // no descriptor to remove it from, so the folder stays.
    if (move_ && worst == Outcome::Done && parent.fd >= 0)
        pending_.addFolder({parent.fd, parent.device, parent.inode}, frame.name,
                           pathOf(frame.source), frame.st, nextTag_ - 1);
    frames_.pop_back();
    // They pointed into the frame just destroyed.
    batchSource_ = batchTarget_ = nullptr;
    if (frames_.size() > base) {
        Frame& above = *frames_.back();
        // The folder above takes on the worst outcome, so in a move it is not queued for removal
        // while something below it stays behind.
        above.worst = Worse(above.worst, worst);
        if (pending_.isDue())
            recordFinished();
    }
    return worst;
}

// Path length, device, inode and the position in the names stay, so that reopenParent() can
// recognise the folder and walk() can go on where it was.
void TreeTransfer::closeFrame(Frame& frame) {
    frame.sourceFd.reset();
    frame.targetFd.reset();
    frame.source.fd = frame.target.fd = -1;
}

// Opens the frame above again, if closeFrame() closed it, before the frame at index goes. It
// climbs through .. from the open child, so neither a long path nor a renamed folder further up
// gets in the way.
void TreeTransfer::reopenParent(size_t index) {
    Frame& frame = *frames_[index];
    Frame& parent = *frames_[index - 1];
    if (parent.source.fd >= 0 || parent.lost)
        return;
    // A lost child has no descriptors to climb from, so the loss passes to the parent as well. It
    // stops at a frame that is still open, at the latest among the first 16, which are not closed
    // early.
    if (!frame.lost) {
        int error = 0;
        UniqueFd source = OpenFolderForReading(frame.source.fd, "..", error);
        UniqueFd target = OpenFolderForReading(frame.target.fd, "..", error);
        struct stat sourceSt, targetSt;
        // Both sides must lead back to the very folders left before. If either was moved, its ..
        // is another folder, and going on would copy into or out of the wrong place.
        if (source.valid() && target.valid() && ::fstat(source.get(), &sourceSt) == 0 &&
            ::fstat(target.get(), &targetSt) == 0 && sourceSt.st_dev == parent.source.device &&
            sourceSt.st_ino == parent.source.inode && targetSt.st_dev == parent.target.device &&
            targetSt.st_ino == parent.target.inode) {
            parent.source.fd = source.get();
            parent.target.fd = target.get();
            parent.sourceFd = std::move(source);
            parent.targetFd = std::move(target);
            LockOpenFolderForWriting(parent.target.fd);
            return;
        }
        // Moved elsewhere meanwhile: what it still holds is left where it is.
        context_.reportError(pathOf(parent.source), tr("Could not go on copying"),
                             tr("It changed while it was being copied"), false);
    }
    parent.lost = true;
}

// Runs the queued copies and books their results. With wait false it does so only when the queue
// is full. The return value covers only files that had to be redone or were cancelled; a file
// copied at the first try leaves it Done.
Outcome TreeTransfer::settleCopies(bool wait) {
    if (!copies_ || copies_->isEmpty() || (!wait && !copies_->isFull()))
        return Outcome::Done;
    const Folder* source = batchSource_;
    const Folder* target = batchTarget_;
    batchSource_ = nullptr; // what comes back is redone here, on this thread
    Outcome worst = Outcome::Done;
    for (ParallelCopies::Task& task : copies_->run()) {
        const qint64 size = qint64(task.st.st_size);
        if (task.error == 0) {
            context_.addBytes(size);
            context_.addItems(1);
            if (move_)
                removeLater(*source, task.name, task.st, task.copied, *target);
            continue;
        }
        // After a cancel a failed file is not tried again, while files already copied are still
        // counted and, in a move, queued for removal.
        if (context_.cancelled()) {
            worst = Outcome::Cancelled;
            continue;
        }
        // The refusal would meet the next files too, so leaf() queues nothing more once this is
        // set.
        if (task.error == EOPNOTSUPP)
            copiesRefused_ = true;
        // The second try goes through leaf(), which can ask about a conflict or report an error;
        // the side threads only hand back an error number.
        worst =
            Worse(worst, leaf(*source, task.name, task.st, *target, task.targetName, Mode::New));
    }
    // The walk goes on in the same folder and may fill the queue again.
    batchSource_ = source;
    return worst;
}

void TreeTransfer::removeLater(const Folder& source, const QByteArray& name,
                               const struct stat& before, const struct stat& copied,
                               const Folder& target) {
    const QByteArray path = pathIn(source, name);
    // before was taken before the data was read and copied after it. A change between the two may
    // be missing from the copy, so the source must not be queued for removal.
    if (!Unchanged(before, copied)) {
        context_.recordFailure(path, tr("Changed during the move, kept in both places"));
        return;
    }
    pending_.addFile({source.fd, source.device, source.inode}, name, path, copied, target.fd,
                     target.device, nextTag_ - 1);
}

// Gives a further name of a hard-linked file a link to the copy already made, so the names stay
// one file at the target. False means that nothing was placed and leaf() has to copy the data;
// true means that outcome holds the result.
bool TreeTransfer::linkToCopy(const Folder& source, const QByteArray& name, const struct stat& st,
                              const Folder& target, QByteArray& targetName, Mode mode,
                              Outcome& outcome) {
    const auto it = linkedCopies_.find({st.st_dev, st.st_ino});
    // A hard link cannot cross file systems, so a copy on another device is of no use here.
    if (it == linkedCopies_.end() || it->second.device != target.device)
        return false;
    LinkedCopy& copy = it->second;
    // The change time is left out of the comparison below: adding or removing any name of the file
    // alters it, and a move removes them one after another.
    struct stat now;
    // Written to since its first name was copied: its copy no longer holds what it holds.
    if (StatAt(source.fd, name, now) != 0 || !SameInode(now, st) ||
        now.st_size != copy.copied.st_size || !SameTime(now.st_mtim, copy.copied.st_mtim))
        return false;
    QByteArray temporary;
    if (LinkUnnamedFileAsTemporary(copy.copy.get(), target.fd, temporary, &journal_) != 0)
        return false;
    // The link takes a temporary name first and then goes through commit(), so conflicts and
    // replacements are handled as for a copy.
    outcome = commit(target, -1, temporary, targetName, mode, pathIn(source, name), st);
    // A file of three names starts with 2 left after its first copy; the second link brings this
    // to 0 and lets the held descriptor go. A name that was skipped counts as well.
    if (--copy.namesLeft == 0)
        linkedCopies_.erase(it);
    // now has just been found to match the copy, so it serves as both looks.
    if (outcome == Outcome::Done && move_)
        removeLater(source, name, now, now, target);
    return true;
}

void TreeTransfer::rememberLinkedCopy(const Folder& target, const QByteArray& targetName,
                                      ino_t copyInode, const struct stat& copied) {
    if (linkedCopies_.size() >= kMostLinkedCopies)
        return; // its other names become copies of their own
    // O_PATH is enough to link the file later and needs no permission to read it.
    UniqueFd copy(::openat(target.fd, targetName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // The name may lead to another file since commit() gave it, and links to that one would be
    // wrong.
    if (!copy.valid() || ::fstat(copy.get(), &st) != 0 || st.st_ino != copyInode)
        return;
    linkedCopies_[{copied.st_dev, copied.st_ino}] =
        LinkedCopy{std::move(copy), target.device, copied, copied.st_nlink - 1};
}

// Copies one item that is not a folder: by a link to an earlier copy, by the side threads, or here
// into a temporary that commit() then names. A try that fails removes its temporary and takes back
// its progress, so a retry starts from nothing.
Outcome TreeTransfer::leaf(const Folder& source, const QByteArray& name, const struct stat& st,
                           const Folder& target, QByteArray& targetName, Mode mode) {
    const QByteArray sourcePath = pathIn(source, name);
    const qint64 size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    qint64 counted = 0; // bytes of this file counted in the progress so far
    // Evens out the progress: a file listed with 100 bytes of which 90 were read adds the missing
    // 10, and a failed one, whose count was set back to 0, adds all 100.
    auto settle = [&](Outcome outcome) {
        // A skipped or failed file still counts as dealt with.
        if (outcome != Outcome::Cancelled && counted < size)
            context_.addBytes(size - counted);
        if (outcome == Outcome::Done)
            context_.addItems(1);
        else if (outcome != Outcome::Cancelled)
            context_.addLeftOut({1, 0}, outcome);
        return outcome;
    };
    if (S_ISSOCK(st.st_mode))
        return settle(context_.refuse(sourcePath, tr("A socket cannot be copied")));
    const bool hardLinked = S_ISREG(st.st_mode) && st.st_nlink > 1;
    if (hardLinked) {
        Outcome linked = Outcome::Done;
        if (linkToCopy(source, name, st, target, targetName, mode, linked))
            return settle(linked);
    }
    // Comparing addresses tells whether the file belongs to the folder walk() is in. Top-level
    // items and files redone by settleCopies() meet a null batchSource_ and stay on this thread.
    // Hard-linked files stay too, because their copy has to be remembered for the other names.
    if (&source == batchSource_ && mode == Mode::New && !copiesRefused_ && !hardLinked &&
        ParallelCopies::suits(st)) {
        if (!copies_)
            copies_ = std::make_unique<ParallelCopies>(context_.cancelFlag(),
                                                       context_.attributeRefusals(), kSideThreads);
        copies_->add({source.fd, name, target.fd, targetName, st, {}, nextTag_ - 1, 0});
        return Outcome::Done; // settled in settleCopies
    }

    for (;;) {
        QByteArray temporary;
        int error = 0;
        if (S_ISREG(st.st_mode)) {
            // O_NONBLOCK keeps the open from waiting for a writer, should a FIFO have taken the
            // name since the listing.
            UniqueFd in(::openat(source.fd, name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat now;
            if (!in.valid())
                error = errno;
            else if (::fstat(in.get(), &now) != 0)
                error = errno;
            if (error == 0 && !S_ISREG(now.st_mode)) {
                // Replaced by something else since the folder was read.
                const Outcome outcome = context_.reportError(
                    sourcePath, tr("Could not copy"), tr("It changed while it was being copied"));
                if (outcome == Outcome::Done)
                    continue;
                return settle(outcome);
            }
            if (error != 0) {
                const Outcome outcome =
                    context_.reportError(sourcePath, tr("Could not open"), SystemText(error));
                if (outcome == Outcome::Done)
                    continue;
                return settle(outcome);
            }
            UniqueFd out = CreateTemporaryFile(target.fd, now.st_mode, temporary, error, &journal_);
            if (!out.valid()) {
                const Outcome outcome = context_.reportError(
                    pathOf(target), tr("Could not create a file in"), SystemText(error));
                if (outcome == Outcome::Done)
                    continue;
                return settle(outcome);
            }
            // Returning false from the callback stops the copy between two portions, and it then
            // ends as ECANCELED below.
            error = CopyFileData(in.get(), out.get(), [&](qint64 bytes) {
                counted += bytes;
                context_.addBytes(bytes);
                return !context_.cancelled();
            });
            struct stat copied, copy;
            // The source is looked at again after the last byte, for removeLater() to compare with
            // now. The copy's inode lets rememberLinkedCopy() check that it opens the right file.
            if (error == 0 && (::fstat(in.get(), &copied) != 0 || ::fstat(out.get(), &copy) != 0))
                error = errno;
            if (error == 0)
                CopyMetadata(in.get(), out.get(), now, context_.attributeRefusals());
            // A named file is closed before it takes its name: some file systems report a
            // failed write-back only here. An unnamed one needs its descriptor to get a name.
            if (error == 0 && !temporary.isEmpty())
                error = out.close();
            if (error != 0) {
                out.reset();
                if (!temporary.isEmpty())
                    ::unlinkat(target.fd, temporary.constData(), 0);
                // Takes back what this try had added to the progress; a retry counts from 0 again.
                context_.addBytes(-counted);
                counted = 0;
                if (error == ECANCELED)
                    return Outcome::Cancelled;
                const Outcome outcome =
                    context_.reportError(sourcePath, tr("Could not copy"), SystemText(error));
                if (outcome == Outcome::Done)
                    continue;
                return settle(outcome);
            }
            const Outcome outcome =
                commit(target, out.get(), temporary, targetName, mode, sourcePath, st);
            // Comes after commit(), which may have changed targetName while settling a conflict.
            if (outcome == Outcome::Done && hardLinked)
                rememberLinkedCopy(target, targetName, copy.st_ino, copied);
            if (outcome == Outcome::Done && move_)
                removeLater(source, name, now, copied, target);
            return settle(outcome);
        } else {
            if (S_ISLNK(st.st_mode)) {
                QByteArray linkTarget;
                // The link's own text is copied; what it points to is not opened.
                error = ReadLinkAt(source.fd, name, linkTarget);
                if (error == 0)
                    error = CreateTemporarySymlink(target.fd, linkTarget, temporary, &journal_);
            } else {
                // Regular files, links and sockets are dealt with above and folders do not come
                // here, so this is a FIFO or a device node.
                error = CreateTemporaryNode(target.fd, st, temporary, &journal_);
            }
            if (error != 0) {
                const Outcome outcome =
                    context_.reportError(sourcePath, tr("Could not copy"), SystemText(error));
                if (outcome == Outcome::Done)
                    continue;
                return settle(outcome);
            }
            // Links and nodes are not opened, so their metadata is copied by name, and before
            // commit(), so that the final name appears with it in place.
            CopyMetadataAt(source.fd, name, target.fd, temporary, st, context_.attributeRefusals());
        }

        const Outcome outcome = commit(target, -1, temporary, targetName, mode, sourcePath, st);
        struct stat copied;
        if (outcome == Outcome::Done && move_) {
            // A link or node replaced since it was read shows as another inode.
            if (StatAt(source.fd, name, copied) != 0)
                copied = st;
            removeLater(source, name, st, copied, target);
        }
        return settle(outcome);
    }
}

// Gives a finished copy its final name in one step, so that no half-written file shows under it.
// The copy is either the unnamed file behind fd or the entry called temporary. A retry or a
// conflict repeats only the naming, not the copy, and targetName is changed for the caller when
// another name is settled on.
Outcome TreeTransfer::commit(const Folder& target, int fd, QByteArray temporary,
                             QByteArray& targetName, Mode mode, const QByteArray& sourcePath,
                             const struct stat& st) {
    // An unnamed file (fd open, no temporary name) vanishes with its descriptor.
    auto dropTemporary = [&](Outcome outcome) {
        if (!temporary.isEmpty())
            ::unlinkat(target.fd, temporary.constData(), 0);
        return outcome;
    };
    for (;;) {
        // Nobody waits for the job any more: its copy takes no name, nor replaces anything.
        if (context_.abandoned())
            return dropTemporary(Outcome::Cancelled);
        int error = 0;
        // Only regular files have data to flush; links and nodes go straight to the rename.
        if (mode == Mode::Replace) {
            // The old file goes only when its replacement is whole and on disk.
            if (S_ISREG(st.st_mode))
                error = fd >= 0 ? (::fsync(fd) == 0 ? 0 : errno) : syncFile(target.fd, temporary);
            // A name cannot be linked over another: the unnamed file takes a temporary name
            // first, then the rename replaces in one step.
            if (error == 0 && temporary.isEmpty())
                error = LinkUnnamedFileAsTemporary(fd, target.fd, temporary, &journal_);
            if (error == 0 && ::renameat(target.fd, temporary.constData(), target.fd,
                                         targetName.constData()) != 0)
                error = errno;
        } else {
            // Both calls fail with EEXIST rather than replace, so a name taken meanwhile comes
            // back as a question.
            error = temporary.isEmpty()
                        ? LinkUnnamedFile(fd, target.fd, targetName)
                        : RenameNoReplace(target.fd, temporary, target.fd, targetName);
            if (error == EEXIST) {
                // Something took the name while the copy was written.
                struct stat existing;
                // The name is probably free again, so taking it is simply tried once more.
                if (StatAt(target.fd, targetName, existing) != 0)
                    continue;
                const Placement placement = conflict(target, targetName, sourcePath, st, existing);
                if (placement.outcome != Outcome::Done)
                    return dropTemporary(placement.outcome);
                // Only non-folders come here, so this is Replace, or New under a name that may
                // have changed. The next turn applies it to the copy already written.
                mode = placement.mode;
                continue;
            }
        }
        if (error == 0)
            return Outcome::Done;
        const Outcome outcome = context_.reportError(pathIn(target, targetName),
                                                     tr("Could not write"), SystemText(error));
        // On a retry the temporary is kept, since it holds the finished copy; any other outcome
        // removes it.
        if (outcome != Outcome::Done)
            return dropTemporary(outcome);
    }
}
