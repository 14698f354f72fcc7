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
    return entry(parent.get(), parentPath, parentSt.st_dev, name, st);
}

Outcome TreeDelete::entry(int dirFd, const QByteArray& dirPath, dev_t device,
                          const QByteArray& name, const struct stat& st) {
    const QByteArray path = JoinPath(dirPath, name);
    if (context_.cancelled())
        return Outcome::Cancelled;
    context_.setCurrent(path);
    Outcome worst = Outcome::Done;
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device) {
            const Outcome outcome =
                context_.refuse(path, tr("A mounted volume is not deleted with its folder"));
            context_.addItems(1);
            return outcome;
        }
        int error = 0;
        UniqueFd folder;
        Outcome outcome = context_.attempt(path, tr("Could not open the folder"), [&] {
            folder = OpenFolderForReading(dirFd, name, error);
            return error;
        });
        QList<FolderEntryName> names;
        if (outcome == Outcome::Done)
            outcome = context_.attempt(path, tr("Could not read the folder"),
                                       [&] { return ListFolder(folder.get(), names); });
        if (outcome != Outcome::Done) {
            context_.addItems(1);
            return outcome;
        }
        for (const FolderEntryName& child : std::as_const(names)) {
            struct stat childSt;
            const int statError = StatAt(folder.get(), child.name, childSt);
            if (statError == ENOENT)
                continue;
            if (statError != 0) {
                worst = Worse(worst,
                              context_.reportError(JoinPath(path, child.name), tr("Could not read"),
                                                   SystemText(statError), false));
            } else {
                worst = Worse(worst, entry(folder.get(), path, st.st_dev, child.name, childSt));
            }
            if (worst == Outcome::Cancelled)
                return worst;
        }
    }
    if (worst == Outcome::Done) {
        const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
        worst = context_.attempt(path, tr("Could not delete"), [&] {
            return ::unlinkat(dirFd, name.constData(), flags) == 0 || errno == ENOENT ? 0 : errno;
        });
    }
    if (worst != Outcome::Cancelled)
        context_.addItems(1);
    return worst;
}
