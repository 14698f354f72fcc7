#include "FileOperationJob.h"

#include <QMetaObject>

namespace {
constexpr qint64 kProgressIntervalMs = 40;
} // namespace

FileOperationJob::FileOperationJob(FileOperationRequest request, FileOperationQuestions& questions,
                                   QObject* parent)
    : QObject(parent)
    , request_(std::move(request))
    , questions_(questions)
    , engine_(questions) {
    progress_.kind = request_.kind;
    engine_.setProgressHandler(
        [this](const FileOperationProgress& progress) { reportFromWorker(progress); });
    pollTimer_.setInterval(kProgressIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FileOperationJob::pickUpProgress);
}

FileOperationJob::~FileOperationJob() {
    if (worker_.joinable()) {
        cancel();
        worker_.join();
    }
}

void FileOperationJob::start() {
    if (running_ || worker_.joinable())
        return;
    running_ = true;
    pollTimer_.start();
    worker_ = std::thread([this] {
        const FileOperationResult result = engine_.run(request_);
        // Queued: runs on the owning thread, and is dropped if the job is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result] { finishOnOwner(result); }, Qt::QueuedConnection);
    });
}

void FileOperationJob::cancel() {
    engine_.cancel();
    questions_.abandon();
}

void FileOperationJob::reportFromWorker(const FileOperationProgress& progress) {
    // Called per chunk and per item: an uncontended lock and a copy, nothing more.
    std::lock_guard lock(latestMutex_);
    latest_ = progress;
    changed_ = true;
}

void FileOperationJob::pickUpProgress() {
    {
        std::lock_guard lock(latestMutex_);
        if (!changed_)
            return;
        progress_ = latest_;
        changed_ = false;
    }
    emit progressChanged(progress_);
}

void FileOperationJob::finishOnOwner(const FileOperationResult& result) {
    if (worker_.joinable())
        worker_.join(); // it has posted this as its last act
    pollTimer_.stop();
    pickUpProgress();
    running_ = false;
    emit finished(result);
}
