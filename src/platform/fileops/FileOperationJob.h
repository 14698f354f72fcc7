#pragma once

#include "FileOperationEngine.h"
#include "FileOperationQuestions.h"
#include "FileOperationTypes.h"

#include <QObject>
#include <QTimer>
#include <memory>

// Runs one file operation on a worker thread of its own and reports back on the thread that
// owns the job (the GUI thread): progressChanged at most about twenty-five times a second
// (the owner's timer picks up the worker's newest progress, so no report floods the event
// queue and the last one is never lost), then finished once, through a queued call.
//
// Nothing on the owner's thread ever waits for the worker, which may be stuck in the kernel
// for good (a mount that stopped answering). The worker is detached and shares with the job
// only what it works with; a cancelled job whose worker has not stopped within half a second
// is abandoned: finished comes at once with an abandoned result, and the worker, told to
// change nothing more, ends on its own whenever its call returns. Destroying a running job
// abandons it the same way, without finished.
class FileOperationJob : public QObject {
    Q_OBJECT
public:
    // questions may outlive the job: an abandoned worker asks them when its call returns (and
    // should get Cancel, as the job has abandoned them).
    FileOperationJob(FileOperationRequest request,
                     std::shared_ptr<FileOperationQuestions> questions, QObject* parent = nullptr);
    ~FileOperationJob() override;

    FileOperationKind kind() const { return request_.kind; }
    const FileOperationRequest& request() const { return request_; }
    // Starts the worker; returns at once. Call once.
    void start();
    // Stops the job as soon as it can; owner's thread. finished follows within about half a
    // second, cancelled set.
    void cancel();
    bool isRunning() const { return running_; }
    // The last progress reported on the owning thread.
    const FileOperationProgress& progress() const { return progress_; }

    // Workers of this process still running, abandoned ones included. Any thread.
    static int runningWorkers();

signals:
    void progressChanged(const FileOperationProgress& progress);
    void finished(const FileOperationResult& result);

private:
    struct Shared;
    void pickUpProgress();
    void finishOnOwner(const FileOperationResult& result);
    // Lets the worker go: it is told to change nothing more and reports to no one.
    void abandon();

    const FileOperationRequest request_;
    std::shared_ptr<Shared> shared_;
    bool started_ = false;
    bool running_ = false;
    FileOperationProgress progress_;
    QTimer pollTimer_;
    QTimer abandonTimer_; // from a cancel to giving up on the worker
};
