/*
 * Carries a job's questions, progress and result through its steps. A step runs through attempt(),
 * which hands each failure to reportError(), and the Outcome tells the caller whether to go on.
 * Conflicts and items the Trash cannot take have their own resolve functions. Answers given for
 * all are kept here, so that later questions of the same sort need no asking. A Cancel answer sets
 * the shared flag, which the asking functions test before anything else. finalResult() joins the
 * counters to the recorded failures at the end.
 */
#include "OperationContext.h"

#include "FileOperationTexts.h"
#include "FileSystemCalls.h"

#include <QCoreApplication>
#include <cerrno>
#include <sys/stat.h>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// Why name cannot be given to the new item in the open folder folderFd, or nothing.
QString renameProblem(int folderFd, const QByteArray& name) {
    const QString problem = NameProblem(name);
    if (!problem.isEmpty())
        return problem;
    struct stat st;
    // StatAt does not follow links, so a dangling symbolic link counts as taken too. Only ENOENT
    // means the name is free; another error, such as EACCES, is itself shown as the problem.
    const int error = StatAt(folderFd, name, st);
    if (error == 0)
        return QCoreApplication::translate(
                   "FileOperation", "An item named \u201c%1\u201d already exists in this folder.")
            .arg(QString::fromUtf8(name));
    return error == ENOENT ? QString() : SystemText(error);
}

} // namespace

OperationContext::OperationContext(FileOperationKind kind, FileOperationQuestions& questions,
                                   std::atomic<bool>& cancelFlag,
                                   const std::atomic<bool>& abandonedFlag, ProgressHandler progress)
    : kind_(kind)
    , questions_(questions)
    , cancel_(cancelFlag)
    , abandoned_(abandonedFlag)
    , progressHandler_(std::move(progress)) {
    // Elapsed time runs from construction and includes the time spent waiting for answers.
    clock_.start();
    progress_.kind = kind;
    result_.kind = kind;
}

// Loops until call returns 0 or reportError() gives something other than Done, which there stands
// for Retry. With AfterCancel::Run, call still runs once after a cancel, but if it fails the
// outcome is Cancelled with no question and no record, because reportError() tests the flag first.
Outcome OperationContext::attempt(const QByteArray& path, const QString& action,
                                  const std::function<int()>& call, AfterCancel afterCancel) {
    for (;;) {
        if (cancelled() && (afterCancel == AfterCancel::Stop || abandoned()))
            return Outcome::Cancelled;
        const int error = call();
        if (error == 0)
            return Outcome::Done;
        const Outcome answer = reportError(path, action, SystemText(error));
        if (answer != Outcome::Done)
            return answer;
    }
}

Outcome OperationContext::reportError(const QByteArray& path, const QString& action,
                                      const QString& text, bool canRetry) {
    if (cancelled())
        return Outcome::Cancelled;
    // The arguments go in with one arg() call: chained calls would take a "%3" inside a file name
    // for a placeholder.
    const QString message =
        QStringLiteral("%1 \u201c%2\u201d: %3").arg(action, QString::fromUtf8(path), text);
    ErrorAnswer answer = ErrorAnswer::Skip;
    // Once skipAllErrors_ is set, only the question is left out; the failure is still recorded
    // below.
    if (!skipAllErrors_) {
        ErrorQuestion question;
        question.kind = kind_;
        question.path = path;
        question.action = action;
        question.systemText = text;
        question.canRetry = canRetry;
        answer = questions_.askError(question);
        // A Retry that was not offered counts as Skip, so Done never reaches a caller that cannot
        // repeat its step.
        if (answer == ErrorAnswer::Retry && !canRetry)
            answer = ErrorAnswer::Skip;
    }
    switch (answer) {
    case ErrorAnswer::Retry:
        return Outcome::Done;
    case ErrorAnswer::SkipAll:
        skipAllErrors_ = true;
        [[fallthrough]];
    case ErrorAnswer::Skip:
        result_.failed.append({path, message});
        return Outcome::Failed;
    case ErrorAnswer::Cancel:
        break;
    }
    // The failure that led to the cancel is recorded before the flag is set; later calls here and
    // in refuse() return Cancelled without recording.
    result_.failed.append({path, message});
    cancel();
    return Outcome::Cancelled;
}

// Shares skipAllErrors_ with reportError(), so a SkipAll given to either silences both. The whole
// message travels in action, and any answer but Cancel ends as Failed.
Outcome OperationContext::refuse(const QByteArray& path, const QString& message) {
    if (cancelled())
        return Outcome::Cancelled;
    ErrorAnswer answer = ErrorAnswer::Skip;
    if (!skipAllErrors_) {
        ErrorQuestion question;
        question.kind = kind_;
        question.path = path;
        question.action = message;
        question.canRetry = false;
        answer = questions_.askError(question);
    }
    result_.failed.append({path, message});
    if (answer == ErrorAnswer::Cancel) {
        cancel();
        return Outcome::Cancelled;
    }
    if (answer == ErrorAnswer::SkipAll)
        skipAllErrors_ = true;
    return Outcome::Failed;
}

// Tests neither the cancel flag nor skipAllErrors_, so the failure is recorded even after a
// cancel.
void OperationContext::recordFailure(const QByteArray& path, const QString& text) {
    result_.failed.append(
        {path, QStringLiteral("\u201c%1\u201d: %2").arg(QString::fromUtf8(path), text)});
}

// Recording sits outside answerConflict() so that it covers a Skip from the user, one remembered
// for all, and one that stands in for a Replace that was not offered.
ConflictAnswer OperationContext::resolveConflict(const ConflictQuestion& question, int folderFd) {
    const ConflictAnswer answer = answerConflict(question, folderFd);
    if (answer.action == ConflictAnswer::Skip)
        result_.passedOver.append(
            {question.source.path, tr("Skipped: \u201c%1\u201d is already in \u201c%2\u201d")
                                       .arg(DisplayName(question.existing.path),
                                            DisplayPath(ParentPath(question.existing.path)))});
    return answer;
}

ConflictAnswer OperationContext::answerConflict(const ConflictQuestion& question, int folderFd) {
    if (cancelled())
        return {ConflictAnswer::Cancel, false};
    auto replaces = [](ConflictAnswer::Action action) {
        return action == ConflictAnswer::Replace || action == ConflictAnswer::ReplaceOlder;
    };
    // Merging folders for all still asks about each file in them, and the other way round.
    std::optional<ConflictAnswer::Action>& forAll =
        question.source.isFolder ? folderConflictForAll_ : fileConflictForAll_;
    // "Replace for all" cannot apply where replacing is not offered; ask again there.
    if (forAll && (!replaces(*forAll) || question.canReplace))
        return {*forAll, true};
    // A copy, because each refused name adds nameProblem and triedName for the next round. If
    // "a.txt" is taken, the user is asked again with both set; "b.txt", if free, is then returned
    // for the caller to use.
    ConflictQuestion asked = question;
    ConflictAnswer answer = questions_.askConflict(asked);
    while (answer.action == ConflictAnswer::Rename) {
        asked.nameProblem = renameProblem(folderFd, answer.name);
        if (asked.nameProblem.isEmpty()) {
            answer.forAll = false; // a name is for one item
            return answer;
        }
        asked.triedName = answer.name;
        answer = questions_.askConflict(asked);
    }
    // Done before the answer is stored, so a replacing action is remembered only from a question
    // that offered it.
    if (replaces(answer.action) && !question.canReplace)
        answer.action = ConflictAnswer::Skip;
    // Cancel goes into the shared flag rather than into forAll, and so stops the whole job, not
    // just conflicts of this kind.
    if (answer.action == ConflictAnswer::Cancel)
        cancel();
    else if (answer.forAll)
        forAll = answer.action;
    return answer;
}

CannotTrashAnswer OperationContext::resolveCannotTrash(const CannotTrashQuestion& question) {
    if (cancelled())
        return {CannotTrashAnswer::Cancel, false};
    if (cannotTrashForAll_)
        return {*cannotTrashForAll_, true};
    const CannotTrashAnswer answer = questions_.askCannotTrash(question);
    if (answer.action == CannotTrashAnswer::Skip)
        result_.passedOver.append(
            {question.path,
             tr("Skipped: it cannot be moved to the Trash (%1)").arg(question.systemText)});
    if (answer.action == CannotTrashAnswer::Cancel)
        cancel();
    else if (answer.forAll)
        cannotTrashForAll_ = answer.action;
    return answer;
}

void OperationContext::setCounting(bool counting, const ScanTotals& totals) {
    progress_.counting = counting;
    progress_.itemsTotal = totals.items;
    // Stays 0 for kinds that do not count bytes, in step with addBytes(), which leaves bytesDone
    // alone for them.
    progress_.bytesTotal = countsBytes() ? totals.bytes : 0;
    report();
}

void OperationContext::setCurrent(const QByteArray& path) {
    progress_.currentItem = path;
    report();
}

void OperationContext::addBytes(qint64 bytes) {
    if (!countsBytes())
        return;
    progress_.bytesDone += bytes;
    report();
}

void OperationContext::addItems(qint64 items) {
    progress_.itemsDone += items;
    report();
}

void OperationContext::addDone(const ScanTotals& totals) {
    progress_.itemsDone += totals.items;
    if (countsBytes())
        progress_.bytesDone += totals.bytes;
    report();
}

// With 10 items done, a skipped folder of 3 takes itemsDone to 13 and itemsLeftOut_ to 3, so
// itemsCompleted() still gives 10. itemsPassedOver_ grows by 3 as well, but not when the outcome
// is Cancelled.
void OperationContext::addLeftOut(const ScanTotals& totals, Outcome outcome) {
    itemsLeftOut_ += totals.items;
    if (outcome == Outcome::Skipped || outcome == Outcome::Failed)
        itemsPassedOver_ += totals.items;
    addDone(totals);
}

bool OperationContext::countsBytes() const {
    // Deleting and trashing take as long for a large file as for a small one.
    return kind_ == FileOperationKind::Copy || kind_ == FileOperationKind::Move ||
           kind_ == FileOperationKind::Restore;
}

// Calls the handler directly on the calling thread at each change, with no throttling, so a slow
// handler slows the job.
void OperationContext::report() {
    if (!progressHandler_)
        return;
    progress_.elapsedMs = clock_.elapsed();
    progressHandler_(progress_);
}

// Fills a copy, so calling it twice does not add the note twice. itemsDone here leaves out what
// was passed over or given up, unlike the running progress.
FileOperationResult OperationContext::finalResult() const {
    FileOperationResult result = result_;
    result.cancelled = cancelled();
    result.itemsTotal = progress_.itemsTotal;
    result.itemsDone = itemsCompleted();
    result.itemsPassedOver = itemsPassedOver_;
    if (attributeRefusals_.any())
        result.notes.append(QCoreApplication::translate(
            "FileOperation",
            "The extended attributes or access lists of some items could not be kept on the "
            "target."));
    return result;
}
