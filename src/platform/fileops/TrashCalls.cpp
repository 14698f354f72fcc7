#include "TrashCalls.h"

#include "FileSystemCalls.h"
#include "TreeDelete.h"
#include "TreeTransfer.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// GIO's headers use "signals" as a name, which Qt defines as a keyword; nothing below uses
// the keyword.
#undef signals
// clang-format off
#include <gio/gio.h>
// clang-format on

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

struct GFileRef {
    explicit GFileRef(const QByteArray& path)
        : file(g_file_new_for_path(path.constData())) {}
    ~GFileRef() { g_object_unref(file); }
    GFileRef(const GFileRef&) = delete;
    GFileRef& operator=(const GFileRef&) = delete;
    GFile* file;
};

// Makes path and the folders above it that are missing.
int makeFolders(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    if (path.size() > 1) {
        if (const int error = makeFolders(ParentPath(path)))
            return error;
    }
    return ::mkdir(path.constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

// path's part below top; false when path does not lie strictly below top or, as a record
// from a volume's trash might, steps through "." or "..".
bool pathBelow(const QByteArray& path, const QByteArray& top, QByteArray& below) {
    const QByteArray prefix = top.endsWith('/') ? top : top + '/';
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return false;
    below = path.mid(prefix.size());
    for (const QByteArray& name : below.split('/'))
        if (name.isEmpty() || name == "." || name == "..")
            return false;
    return true;
}

// Makes the folders of below (a path relative to top) that are missing, walking down from
// top one folder at a time and never through a symbolic link, so that nothing is made off
// top's volume whatever the volume holds. ELOOP, with the link's name in link, for a link on
// the way. The last folder stays open in folder.
int makeFoldersBelow(const QByteArray& top, const QByteArray& below, QByteArray& link,
                     UniqueFd& folder) {
    int error = 0;
    folder = OpenFolderAnchor(AT_FDCWD, top, false, error);
    if (!folder.valid())
        return error;
    if (below.isEmpty())
        return 0;
    for (const QByteArray& name : below.split('/')) {
        UniqueFd next = OpenFolderAnchor(folder.get(), name, true, error);
        if (error == ENOENT) {
            if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                return errno;
            next = OpenFolderAnchor(folder.get(), name, true, error);
        }
        if (!next.valid()) {
            struct stat st;
            if (StatAt(folder.get(), name, st) == 0 && S_ISLNK(st.st_mode)) {
                link = name;
                return ELOOP;
            }
            return error;
        }
        folder = std::move(next);
    }
    return 0;
}

} // namespace

Outcome TrashItem(OperationContext& context, TreeDelete& deleter, const QByteArray& path) {
    const GFileRef ref(path);
    for (;;) {
        if (context.cancelled())
            return Outcome::Cancelled;
        GError* error = nullptr;
        if (g_file_trash(ref.file, nullptr, &error))
            return Outcome::Done;
        const QString text = QString::fromUtf8(error->message);
        const bool notSupported = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
        g_error_free(error);
        if (notSupported) {
            const CannotTrashAnswer answer = context.resolveCannotTrash({path, text});
            switch (answer.action) {
            case CannotTrashAnswer::DeleteForGood:
                return deleter.remove(path);
            case CannotTrashAnswer::Skip:
                return Outcome::Skipped;
            case CannotTrashAnswer::Cancel:
                return Outcome::Cancelled;
            }
        }
        const Outcome outcome = context.reportError(path, tr("Could not move to the Trash"), text);
        if (outcome != Outcome::Done)
            return outcome;
    }
}

Outcome RestoreItem(OperationContext& context, TreeTransfer& transfer, const TrashedItem& item) {
    const QByteArray original = CleanPath(item.originalPath);
    const bool onVolume = !item.topDir.isEmpty();
    const QByteArray top = CleanPath(item.topDir);
    QByteArray below;
    if (onVolume && !pathBelow(original, top, below))
        return context.reportError(
            item.trashedPath, tr("Will not restore"),
            tr("its record in the Trash of %1 says it came from \u201c%2\u201d, which is not on "
               "that volume")
                .arg(QString::fromUtf8(item.topDir), QString::fromUtf8(item.recordedPath)),
            false);
    if (!original.startsWith('/') || BaseName(original).isEmpty())
        return context.refuse(item.trashedPath, tr("The Trash does not tell where this item was"));
    const QByteArray folder = ParentPath(original);
    const QByteArray folderBelow = below.left(qMax(below.lastIndexOf('/'), 0));
    QByteArray link;
    UniqueFd folderFd; // on a volume: the folder reached step by step, used as it is
    Outcome outcome = context.attempt(folder, tr("Could not make the folder"), [&] {
        if (!onVolume)
            return makeFolders(folder);
        const int error = makeFoldersBelow(top, folderBelow, link, folderFd);
        return error == ELOOP ? 0 : error; // a link stays a link: nothing to retry
    });
    if (outcome != Outcome::Done)
        return outcome;
    if (!link.isEmpty())
        return context.reportError(
            item.trashedPath, tr("Will not restore"),
            tr("\u201c%1\u201d on the way back to %2 is a symbolic link, which could lead off "
               "the volume")
                .arg(QString::fromUtf8(link), QString::fromUtf8(original)),
            false);
    outcome = transfer.transferNow(item.trashedPath, folder, BaseName(original), folderFd.get());
    if (outcome != Outcome::Done)
        return outcome;
    // Only now: until the item is back, its info file is what lets the Trash list it.
    return context.attempt(
        item.infoPath, tr("Could not remove the Trash's record of"),
        [&] { return ::unlink(item.infoPath.constData()) == 0 || errno == ENOENT ? 0 : errno; },
        OperationContext::AfterCancel::Run);
}
