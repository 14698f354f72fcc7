#include "FileOperationEngine.h"

#include "OperationContext.h"
#include "TrashCalls.h"
#include "TreeDelete.h"
#include "TreeScan.h"
#include "TreeTransfer.h"

FileOperationEngine::FileOperationEngine(FileOperationQuestions& questions)
    : questions_(questions) {}

void FileOperationEngine::setProgressHandler(ProgressHandler handler) {
    progress_ = std::move(handler);
}

namespace {

void record(FileOperationResult& result, const QByteArray& source, Outcome outcome) {
    if (outcome == Outcome::Done)
        result.done.append(source);
    else if (outcome == Outcome::Skipped)
        result.skipped.append(source);
    // Failures are recorded where they happen, with their message.
}

} // namespace

FileOperationResult FileOperationEngine::run(const FileOperationRequest& request) {
    OperationContext context(request.kind, questions_, cancel_, progress_);
    QList<QByteArray> sources = request.sources;
    if (request.kind == FileOperationKind::Restore) {
        sources.clear();
        for (const TrashedItem& item : request.trashed)
            sources.append(item.trashedPath);
    }

    TreeScan scan;
    context.setCounting(true, {});
    for (const QByteArray& source : std::as_const(sources)) {
        if (!scan.add(source, cancel_,
                      [&](const ScanTotals& seen) { context.setCounting(true, seen); }))
            break;
    }
    context.setScan(&scan);
    context.setCounting(false, scan.total());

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
            record(context.result(), source, deleter.remove(source));
        }
        break;
    }
    case FileOperationKind::Trash: {
        TreeDelete deleter(context);
        for (const QByteArray& source : std::as_const(sources)) {
            if (context.cancelled())
                break;
            context.setCurrent(source);
            const Outcome outcome = TrashItem(context, deleter, source);
            if (outcome != Outcome::Cancelled)
                context.addDone(scan.at(source));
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

    FileOperationResult result = context.result();
    result.cancelled = context.cancelled();
    return result;
}
