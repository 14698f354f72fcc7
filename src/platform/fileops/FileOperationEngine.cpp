#include "FileOperationEngine.h"

#include "FileSystemCalls.h"
#include "OperationContext.h"
#include "TrashCalls.h"
#include "TreeDelete.h"
#include "TreeScan.h"
#include "TreeTransfer.h"

#include <QCoreApplication>
#include <fcntl.h>

FileOperationEngine::FileOperationEngine(FileOperationQuestions& questions)
    : questions_(questions) {}

void FileOperationEngine::setProgressHandler(ProgressHandler handler) {
    progress_ = std::move(handler);
}

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// Why a source cannot be done at all, found before anything is counted (counting the root,
// or a folder that holds the target, can take minutes only to be refused): a path without a
// name of its own, and for a copy or move a folder that is the target or holds it, by
// whatever path. Empty when it may go ahead. The transfer checks again on the descriptors it
// works with; this only spares the count.
QString refusalBeforeCount(FileOperationKind kind, const QByteArray& source, int targetFd) {
    const bool transfer = kind == FileOperationKind::Copy || kind == FileOperationKind::Move;
    const QByteArray name = BaseName(source);
    if (name.isEmpty() || name == "." || name == ".." || !source.startsWith('/'))
        return transfer ? tr("This item cannot be copied or moved")
                        : tr("This item cannot be deleted");
    struct stat st;
    if (transfer && targetFd >= 0 && StatAt(AT_FDCWD, source, st) == 0 && S_ISDIR(st.st_mode) &&
        IsAtOrBelow(targetFd, st))
        return kind == FileOperationKind::Move ? tr("A folder cannot be moved into itself")
                                               : tr("A folder cannot be copied into itself");
    return {};
}

void record(FileOperationResult& result, const QByteArray& source, Outcome outcome) {
    if (outcome == Outcome::Done)
        result.done.append(source);
    else if (outcome == Outcome::Skipped)
        result.skipped.append(source);
    // Failures are recorded where they happen, with their message.
}

} // namespace

FileOperationResult FileOperationEngine::run(const FileOperationRequest& request) {
    OperationContext context(request.kind, questions_, cancel_, abandoned_, progress_);
    QList<QByteArray> sources = request.sources;
    if (request.kind == FileOperationKind::Restore) {
        sources.clear();
        for (const TrashedItem& item : request.trashed)
            sources.append(item.trashedPath);
    }

    context.setCounting(true, {});
    qint64 refused = 0;
    if (request.kind != FileOperationKind::Restore) {
        int error = 0;
        const UniqueFd target =
            request.targetFolder.isEmpty()
                ? UniqueFd()
                : OpenFolderAnchor(AT_FDCWD, request.targetFolder, false, error);
        sources.removeIf([&](const QByteArray& source) {
            const QByteArray clean = CleanPath(source);
            const QString refusal = refusalBeforeCount(request.kind, clean, target.get());
            if (refusal.isEmpty())
                return false;
            context.refuse(clean, refusal);
            ++refused;
            return true;
        });
    }

    TreeScan scan;
    for (const QByteArray& source : std::as_const(sources)) {
        if (context.cancelled() || !scan.add(source, cancel_, [&](const ScanTotals& seen) {
                context.setCounting(true, seen);
            }))
            break;
    }
    context.setScan(&scan);
    // What was refused counts as one item each, passed over, so that the counts add up.
    context.setCounting(false, {scan.total().items + refused, scan.total().bytes});
    context.addLeftOut({refused, 0}, Outcome::Failed);

    switch (request.kind) {
    case FileOperationKind::Copy:
    case FileOperationKind::Move: {
        TreeTransfer transfer(context, request.kind == FileOperationKind::Move);
        for (const QByteArray& source : std::as_const(sources)) {
            if (context.cancelled())
                break;
            transfer.transfer(source, request.targetFolder);
        }
        transfer.finish();
        break;
    }
    case FileOperationKind::Delete: {
        TreeDelete deleter(context);
        for (const QByteArray& source : std::as_const(sources)) {
            if (context.cancelled())
                break;
            const qint64 before = context.itemsCompleted();
            const Outcome outcome = deleter.remove(source);
            if (outcome != Outcome::Done && context.itemsCompleted() > before)
                context.result().partial.append(source);
            record(context.result(), source, outcome);
        }
        break;
    }
    case FileOperationKind::Trash: {
        TreeDelete deleter(context);
        for (const QByteArray& source : std::as_const(sources)) {
            if (context.cancelled())
                break;
            context.setCurrent(source);
            const qint64 before = context.progress().itemsDone;
            const qint64 completedBefore = context.itemsCompleted();
            const Outcome outcome = TrashItem(context, deleter, source);
            // What a delete for good in its stead counted already is not counted twice.
            const ScanTotals rest{scan.at(source).items - (context.progress().itemsDone - before),
                                  0};
            if (outcome == Outcome::Done)
                context.addDone(rest);
            else if (outcome != Outcome::Cancelled)
                context.addLeftOut(rest, outcome);
            if (outcome != Outcome::Done && context.itemsCompleted() > completedBefore)
                context.result().partial.append(source);
            record(context.result(), source, outcome);
        }
        break;
    }
    case FileOperationKind::Restore: {
        TreeTransfer transfer(context, true);
        for (const TrashedItem& item : request.trashed) {
            if (context.cancelled())
                break;
            RestoreItem(context, transfer, item);
        }
        break;
    }
    }

    return context.finalResult();
}
