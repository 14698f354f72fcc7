#pragma once

#include "FileOperationEngine.h"
#include "FileOperationQuestions.h"
#include "FileOperationTypes.h"

#include <QObject>
#include <QTimer>
#include <mutex>
#include <thread>

// Runs one file operation on a worker thread of its own and reports back on the thread that
// owns the job (the GUI thread): progressChanged at most about twenty-five times a second
// (the owner's timer picks up the worker's newest progress, so no report floods the event
// queue and the last one is never lost), then finished once, through a queued call.
//
// Ownership: the job owns its thread and joins it when destroyed, cancelling first, so it
// never outlives its questions object, which must outlive the job.
class FileOperationJob : public QObject {
    Q_OBJECT
public:
    FileOperationJob(FileOperationRequest request, FileOperationQuestions& questions,
                     QObject* parent = nullptr);
    ~FileOperationJob() override;

    FileOperationKind kind() const { return request_.kind; }
    const FileOperationRequest& request() const { return request_; }
    // Starts the worker; returns at once. Call once.
    void start();
    // Stops the job as soon as it can; any thread. finished still follows, cancelled set.
    void cancel();
    bool isRunning() const { return running_; }
    // The last progress reported on the owning thread.
    const FileOperationProgress& progress() const { return progress_; }

signals:
    void progressChanged(const FileOperationProgress& progress);
    void finished(const FileOperationResult& result);

private:
    void reportFromWorker(const FileOperationProgress& progress);
    void pickUpProgress();
    void finishOnOwner(const FileOperationResult& result);

    FileOperationRequest request_;
    FileOperationQuestions& questions_;
    FileOperationEngine engine_;
    std::thread worker_;
    bool running_ = false;
    FileOperationProgress progress_;

    QTimer pollTimer_;
    // The worker's newest progress; changed says whether the owner has seen it.
    std::mutex latestMutex_;
    FileOperationProgress latest_;
    bool changed_ = false;
};
