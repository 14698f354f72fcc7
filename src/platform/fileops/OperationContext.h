#pragma once

#include "ExtendedAttributes.h"
#include "FileOperationQuestions.h"
#include "FileOperationTypes.h"
#include "TreeScan.h"

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <optional>

// How one part of a job ended, worst last: a folder ends as the worst of its entries.
enum class Outcome { Done, Skipped, Failed, Cancelled };

inline Outcome Worse(Outcome a, Outcome b) {
    return int(a) >= int(b) ? a : b;
}

// The state one running job shares between its parts: the questions and the answers given
// "for all", the cancel flag, the progress counters and the result. Lives on the worker
// thread; only cancel(), cancelled() and attributeRefusals() may be called from elsewhere.
// A job abandoned by its caller (see FileOperationEngine::abandon) is cancelled too.
class OperationContext {
public:
    using ProgressHandler = std::function<void(const FileOperationProgress&)>;

    OperationContext(FileOperationKind kind, FileOperationQuestions& questions,
                     std::atomic<bool>& cancelFlag, const std::atomic<bool>& abandonedFlag,
                     ProgressHandler progress);

    FileOperationKind kind() const { return kind_; }
    bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    void cancel() { cancel_.store(true); }
    const std::atomic<bool>& cancelFlag() const { return cancel_; }
    // Nobody waits for the job any more: it names, removes and finishes nothing from now on,
    // and only takes away what it left unfinished.
    bool abandoned() const { return abandoned_.load(); }

    // Runs call until it returns 0, asking the user about each failure. Retry runs it
    // again; Skip records the failure and gives Failed; Cancel gives Cancelled. Once the job
    // is cancelled, call is not run at all, unless it must be (AfterCancel::Run): finishing
    // what keeps the user's files whole, and not even then once it is abandoned.
    enum class AfterCancel { Stop, Run };
    Outcome attempt(const QByteArray& path, const QString& action, const std::function<int()>& call,
                    AfterCancel afterCancel = AfterCancel::Stop);
    // Asks about a failure that has already happened (errno or a library's text).
    // Returns Done for Retry, else Failed (recorded) or Cancelled.
    Outcome reportError(const QByteArray& path, const QString& action, const QString& text,
                        bool canRetry = true);
    // A refusal (onto itself, into itself): nothing to retry.
    Outcome refuse(const QByteArray& path, const QString& message);
    // Records what could not be done without asking: nothing the user could answer would
    // change it (a source changed during its move, kept where it was).
    void recordFailure(const QByteArray& path, const QString& text);

    // The answer to a conflict, from an earlier "for all" of the same kind (folder or file)
    // when it fits, else from the user. A Rename answer names nothing in the open folder
    // folderFd: the user is asked again until it does or another answer comes. A skip is
    // recorded with why, for the summary at the end.
    ConflictAnswer resolveConflict(const ConflictQuestion& question, int folderFd);
    CannotTrashAnswer resolveCannotTrash(const CannotTrashQuestion& question);

    // Progress.
    void setScan(const TreeScan* scan) { scan_ = scan; }
    const TreeScan* scan() const { return scan_; }
    void setCounting(bool counting, const ScanTotals& totals);
    void setCurrent(const QByteArray& path);
    void addBytes(qint64 bytes);
    void addItems(qint64 items);
    void addDone(const ScanTotals& totals);
    // Items dealt with but not done: passed over after outcome (Skipped or Failed), or given up
    // by a cancel (Cancelled). They advance the progress as done ones do; the result tells
    // them apart.
    void addLeftOut(const ScanTotals& totals, Outcome outcome);
    const FileOperationProgress& progress() const { return progress_; }
    // Items done in full so far.
    qint64 itemsCompleted() const { return progress_.itemsDone - itemsLeftOut_; }

    // What the targets could not keep of the items' extended attributes and ACLs.
    AttributeRefusals& attributeRefusals() { return attributeRefusals_; }

    FileOperationResult& result() { return result_; }
    // The result as the job ends: cancelled or not, with its notes and the counts of its items.
    FileOperationResult finalResult() const;

private:
    ConflictAnswer answerConflict(const ConflictQuestion& question, int folderFd);
    void report();
    bool countsBytes() const;

    FileOperationKind kind_;
    FileOperationQuestions& questions_;
    std::atomic<bool>& cancel_;
    const std::atomic<bool>& abandoned_;
    ProgressHandler progressHandler_;
    const TreeScan* scan_ = nullptr;
    QElapsedTimer clock_;
    FileOperationProgress progress_;
    FileOperationResult result_;
    AttributeRefusals attributeRefusals_;
    qint64 itemsLeftOut_ = 0;    // of progress_.itemsDone: dealt with, not done
    qint64 itemsPassedOver_ = 0; // of those: skipped or failed
    std::optional<ConflictAnswer::Action> folderConflictForAll_;
    std::optional<ConflictAnswer::Action> fileConflictForAll_;
    std::optional<CannotTrashAnswer::Action> cannotTrashForAll_;
    bool skipAllErrors_ = false;
};
