/*
 * Deletes one item and what lies below it without recursion. remove() opens the folder holding the
 * item and looks at the item; removeTree() then drives a FolderDescent beside a stack of levels,
 * one for the holding folder and one for each folder entered. start() sends a non-folder straight
 * to finish(), or opens, lists and enters a folder, which reaches finish() itself once its names
 * have run out. The worst outcome of a level decides whether its folder may go, and is then merged
 * into the level above.
 */
#include "TreeDelete.h"

#include "FileSystemCalls.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// What the count before the job found at path: a folder left alone is left with all it holds.
ScanTotals countedAt(const OperationContext& context, const QByteArray& path) {
    return context.scan() ? context.scan()->at(path) : ScanTotals{1, 0};
}
} // namespace

TreeDelete::TreeDelete(OperationContext& context)
    : context_(context) {}

Outcome TreeDelete::remove(const QByteArray& rawPath) {
    const QByteArray path = CleanPath(rawPath);
    const QByteArray name = BaseName(path);
    const QByteArray parentPath = ParentPath(path);
    if (name.isEmpty() || name == "." || name == ".." || !path.startsWith('/'))
        return context_.refuse(path, tr("This item cannot be deleted"));
    int error = 0;
    UniqueFd parent;
    Outcome outcome = context_.attempt(parentPath, tr("Could not open the folder"), [&] {
        parent = OpenFolderAnchor(AT_FDCWD, parentPath, false, error);
        return error;
    });
    struct stat st, parentSt;
    if (outcome == Outcome::Done)
        outcome = context_.attempt(path, tr("Could not read"),
                                   [&] { return StatAt(parent.get(), name, st); });
    if (outcome == Outcome::Done && ::fstat(parent.get(), &parentSt) != 0)
        outcome = context_.reportError(path, tr("Could not read"), SystemText(errno), false);
    if (outcome != Outcome::Done)
        return outcome;
    // The descent begins with no names to visit, so the other entries of the parent folder are not
    // walked; only the item passed to removeTree() is.
    FolderDescent walk(std::move(parent), parentSt, parentPath, {});
    return removeTree(walk, name, st);
}

Outcome TreeDelete::removeTree(FolderDescent& walk, const QByteArray& name, const struct stat& st) {
    // How each folder on the way down ends so far, from the one holding the item.
    std::vector<Level> levels(1);
    // start() may grow levels, which is fine here: the right side of an assignment is evaluated
    // before levels[0] is looked up. For a non-folder nothing is entered, the depth stays 0 and
    // the loop below does not run.
    levels[0].worst = start(walk, name, st, levels);
    while (walk.depth() > 0 && levels.back().worst != Outcome::Cancelled) {
        Outcome outcome;
        if (const FolderEntryName* child = walk.next()) {
            struct stat childSt;
            const int statError = StatAt(walk.fd(), child->name, childSt);
            // Gone since the folder was listed: there is nothing to delete and no outcome to
            // merge.
            if (statError == ENOENT)
                continue;
            // Done for a folder entered: the folder's own level takes what follows.
            outcome = statError == 0
                          ? start(walk, child->name, childSt, levels)
                          : context_.reportError(walk.pathOf(child->name), tr("Could not read"),
                                                 SystemText(statError), false);
        } else {
            // Level and path are copied out before they go: pop_back() ends the level, and after
            // leave() the walk stands in the folder above, whose descriptor finish() needs to
            // remove this one by name.
            const Level done = levels.back();
            levels.pop_back();
            const QByteArray donePath = walk.path();
            const int givenUp = walk.leave();
            if (givenUp == 0) {
                outcome = finish(walk.fd(), donePath, BaseName(donePath), done.st, done.worst);
            } else {
                // A folder above was moved meanwhile: what is left in it stays as it is.
                levels.resize(levels.size() - size_t(givenUp));
                outcome = context_.refuse(walk.givenUpPath(),
                                          tr("The folder was moved while it was being deleted"));
                // Counts the folder just left and those given up above it: with givenUp at 2,
                // three items are left out.
                context_.addLeftOut({1 + givenUp, 0}, outcome);
            }
        }
        // This is the level the walk stands in now. For a folder just entered that is its own new
        // level, where merging Done changes nothing.
        levels.back().worst = Worse(levels.back().worst, outcome);
    }
    // Cancelled, or back in the folder holding the item.
    return levels.back().worst;
}

Outcome TreeDelete::start(FolderDescent& walk, const QByteArray& name, const struct stat& st,
                          std::vector<Level>& levels) {
    const QByteArray path = walk.pathOf(name);
    // Checked before each entry, so a cancelled job stops between two removals.
    if (context_.cancelled())
        return Outcome::Cancelled;
    context_.setCurrent(path);
    if (!S_ISDIR(st.st_mode))
        return finish(walk.fd(), path, name, st, Outcome::Done);
    UniqueFd folder;
    QList<FolderEntryName> names;
    const Outcome outcome = open(walk.fd(), path, walk.device(), name, st, folder, names);
    if (outcome == Outcome::Done) {
        // The walk and levels grow together; removeTree() counts on one level more than the walk
        // is deep.
        walk.enter(std::move(folder), st, name, std::move(names));
        levels.push_back({Outcome::Done, st});
    }
    return outcome;
}

Outcome TreeDelete::open(int dirFd, const QByteArray& path, dev_t device, const QByteArray& name,
                         const struct stat& st, UniqueFd& folder, QList<FolderEntryName>& names) {
    Outcome outcome = Outcome::Done;
    // Another device number than the walk's marks the root of a mounted file system.
    if (st.st_dev != device) {
        outcome = context_.refuse(path, tr("A mounted volume is not deleted with its folder"));
    } else {
        int error = 0;
        outcome = context_.attempt(path, tr("Could not open the folder"), [&] {
            folder = OpenFolderForReading(dirFd, name, error);
            return error;
        });
        // Swapped for another folder since it was listed: that one may be a mounted volume.
        struct stat opened;
        if (outcome == Outcome::Done &&
            (::fstat(folder.get(), &opened) != 0 || !SameInode(opened, st)))
            outcome = context_.refuse(path, tr("The folder was replaced while it was being "
                                               "deleted"));
        if (outcome == Outcome::Done)
            outcome = context_.attempt(path, tr("Could not read the folder"),
                                       [&] { return ListFolder(folder.get(), names); });
    }
    // The folder was not entered, so nothing below it will be counted later: its whole subtree is
    // booked as left out at once.
    if (outcome != Outcome::Done)
        context_.addLeftOut(countedAt(context_, path), outcome);
    return outcome;
}

Outcome TreeDelete::finish(int dirFd, const QByteArray& path, const QByteArray& name,
                           const struct stat& st, Outcome worst) {
    // worst comes in as the permission to delete and goes out as the result: a folder that still
    // holds something is not tried.
    if (worst == Outcome::Done) {
        const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
        bool replaced = false;
        worst = context_.attempt(path, tr("Could not delete"), [&] {
            // Only what was listed goes: something put in its place meanwhile stays.
            struct stat now;
            const int error = StatAt(dirFd, name, now);
            // An entry already gone counts as deleted, both here and when unlinkat finds it
            // missing.
            if (error != 0)
                return error == ENOENT ? 0 : error;
            if (!SameInode(now, st)) {
                // Returning 0 ends the attempt with no system error to report; the refusal is made
                // below, outside it.
                replaced = true;
                return 0;
            }
            return ::unlinkat(dirFd, name.constData(), flags) == 0 || errno == ENOENT ? 0 : errno;
        });
        if (replaced)
            worst = context_.refuse(path, tr("It was replaced while it was being deleted"));
    }
    // A folder that keeps something it held is left out too.
    if (worst == Outcome::Done)
        context_.addItems(1);
    else if (worst != Outcome::Cancelled)
        context_.addLeftOut({1, 0}, worst);
    return worst;
}
