/*
 * Runs Cut, Copy and Paste against the shared clipboard object. Cut and Copy differ only in the
 * flag stored with the paths. Paste takes one offer, starts a copy or move into the subject's
 * folder and returns without waiting; the rest hangs on the operation's finished signal, which
 * first takes moved files off the clipboard and then tells the host.
 */
#include "ShellClipboard.h"
#include "VerbActions.h"
#include "platform/errors/Failure.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/TFileOperationProgress.h" // FileOperation's QPointer needs the type

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace {

// "/a/b" gives "/a". A slash at 0 ("/a") or none at all (-1) gives "/".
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
    const ClipboardOffer offer = ShellClipboard::instance().offer();
    if (!offer.answered)
        throw Failure(QCoreApplication::translate(
            "ShellVerbs", "The program holding the clipboard did not answer"));
    if (!offer.files)
        return {VerbResult::Outcome::Refused, QString::fromLocal8Bit(std::strerror(ENODATA))};
    const ClipboardFiles& files = *offer.files;
    // first() needs an item. The verb table offers paste only for a subject of exactly one folder
    // with a path.
    const QByteArray target = subject.items.first().location.path();
    QList<QByteArray> sources = files.paths;
    // Cut files pasted back where they are stay as they are (and stay on the clipboard).
    if (files.cut)
        sources.removeIf([&](const QByteArray& path) { return parentOf(path) == target; });
    // With nothing left to move, no operation starts and the result is the default, Done.
    if (sources.isEmpty())
        return {};
    FileOperation* operation = StartFileOperation(
        files.cut ? FileOperationKind::Move : FileOperationKind::Copy, sources, target, host.owner);
    // Told through the clipboard object, which outlives any pane the paste came from.
    QObject::connect(operation, &FileOperation::finished, &ShellClipboard::instance(),
                     [offer](const FileOperationResult& result) {
                         // The offer is held by value because its generation tells forgetMoved
                         // whether the clipboard has changed since. Only result.done is passed, so
                         // files that failed to move stay on offer.
                         if (offer.files->cut)
                             ShellClipboard::instance().forgetMoved(offer, result.done);
                     });
    // The callback is copied: host is a reference, and the operation may end long after this call
    // has returned.
    if (host.changed)
        QObject::connect(operation, &FileOperation::finished, operation,
                         [changed = host.changed] { changed(); });
    return {};
}
