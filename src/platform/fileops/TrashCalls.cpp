#include "TrashCalls.h"

#include "FileSystemCalls.h"
#include "TreeDelete.h"
#include "TreeTransfer.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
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
    if (!original.startsWith('/') || BaseName(original).isEmpty())
        return context.refuse(item.trashedPath, tr("The Trash does not tell where this item was"));
    const QByteArray folder = ParentPath(original);
    Outcome outcome = context.attempt(folder, tr("Could not make the folder"),
                                      [&] { return makeFolders(folder); });
    if (outcome != Outcome::Done)
        return outcome;
    outcome = transfer.transferNow(item.trashedPath, folder, BaseName(original));
    if (outcome != Outcome::Done)
        return outcome;
    // Only now: until the item is back, its info file is what lets the Trash list it.
    return context.attempt(
        item.infoPath, tr("Could not remove the Trash's record of"),
        [&] { return ::unlink(item.infoPath.constData()) == 0 || errno == ENOENT ? 0 : errno; },
        OperationContext::AfterCancel::Run);
}
