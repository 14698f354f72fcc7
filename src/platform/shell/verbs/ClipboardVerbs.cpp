#include "ShellClipboard.h"
#include "VerbActions.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TFileOperationProgress.h" // FileOperation's QPointer needs the type

#include <cerrno>
#include <cstring>

namespace {

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

VerbResult putOnClipboard(const VerbSubject& subject, bool cut) {
    ShellClipboard::instance().setFiles({subject.paths(), cut});
    return {};
}

} // namespace

VerbResult RunCut(const VerbSubject& subject, const VerbHost&) {
    return putOnClipboard(subject, true);
}

VerbResult RunCopy(const VerbSubject& subject, const VerbHost&) {
    return putOnClipboard(subject, false);
}

VerbResult RunPaste(const VerbSubject& subject, const VerbHost& host) {
    const std::optional<ClipboardFiles> files = ShellClipboard::instance().files();
    if (!files)
        return {VerbResult::Outcome::Refused, QString::fromLocal8Bit(std::strerror(ENODATA))};
    const QByteArray target = subject.items.first().location.path();
    QList<QByteArray> sources = files->paths;
    // Cut files pasted back where they are stay as they are (and stay on the clipboard).
    if (files->cut)
        sources.removeIf([&](const QByteArray& path) { return parentOf(path) == target; });
    if (sources.isEmpty())
        return {};
    FileOperation* operation =
        StartFileOperation(files->cut ? FileOperationKind::Move : FileOperationKind::Copy, sources,
                           target, host.owner);
    const ClipboardFiles pasted = *files;
    // Told through the clipboard object, which outlives any pane the paste came from.
    QObject::connect(operation, &FileOperation::finished, &ShellClipboard::instance(),
                     [pasted](const FileOperationResult& result) {
                         if (pasted.cut)
                             ShellClipboard::instance().forgetMoved(pasted, result.done);
                     });
    if (host.changed)
        QObject::connect(operation, &FileOperation::finished, operation,
                         [changed = host.changed] { changed(); });
    return {};
}
