#include "FileOperationJob.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace {
constexpr int kProgressIntervalMs = 40;
// A worker that stops between chunks does so well within this; one that does not is stuck
// in a call that may never return. Short enough that Cancel ends a job within a second.
constexpr int kStopGraceMs = 500;

std::atomic<int> workersRunning{0};
} // namespace

// What the worker works with, kept alive by the worker as long as it runs.
struct FileOperationJob::Shared {
    Shared(FileOperationRequest request, std::shared_ptr<FileOperationQuestions> questions)
        : request(std::move(request))
        , questions(std::move(questions))
        , engine(*this->questions) {}

    const FileOperationRequest request;
    const std::shared_ptr<FileOperationQuestions> questions;
    FileOperationEngine engine;

    std::mutex mutex; // guards the rest
    // The job to report the end to; null once it has let the worker go. The end is posted
    // under the mutex, so the job cannot go between the look and the post, and a post to a
    // job destroyed before it runs is dropped by Qt.
    FileOperationJob* owner = nullptr;
    // The worker's newest progress; changed says whether the owner has seen it.
    FileOperationProgress latest;
    bool changed = false;
};

FileOperationJob::FileOperationJob(FileOperationRequest request,
                                   std::shared_ptr<FileOperationQuestions> questions,
                                   QObject* parent)
    : QObject(parent)
    , request_(request)
    , shared_(std::make_shared<Shared>(std::move(request), std::move(questions))) {
    progress_.kind = request_.kind;
    Shared* shared = shared_.get();
    shared->owner = this;
    shared->engine.setProgressHandler([shared](const FileOperationProgress& progress) {
        // Called per chunk and per item: an uncontended lock and a copy, nothing more.
        std::lock_guard lock(shared->mutex);
        shared->latest = progress;
        shared->changed = true;
    });
    pollTimer_.setInterval(kProgressIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FileOperationJob::pickUpProgress);
    abandonTimer_.setSingleShot(true);
    abandonTimer_.setInterval(kStopGraceMs);
    connect(&abandonTimer_, &QTimer::timeout, this, [this] {
        if (!running_)
            return;
        pickUpProgress();
        abandon();
        FileOperationResult result;
        result.kind = request_.kind;
        result.cancelled = true;
        result.abandoned = true;
        result.itemsTotal = progress_.itemsTotal;
        result.itemsDone = progress_.itemsDone;
        emit finished(result);
    });
}

FileOperationJob::~FileOperationJob() {
    if (running_)
        abandon();
}

int FileOperationJob::runningWorkers() {
    return workersRunning.load();
}

void FileOperationJob::start() {
    if (started_)
        return;
    started_ = running_ = true;
    pollTimer_.start();
    ++workersRunning;
    std::thread([shared = shared_] {
        const FileOperationResult result = shared->engine.run(shared->request);
        {
            std::lock_guard lock(shared->mutex);
            if (FileOperationJob* owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, result] { owner->finishOnOwner(result); }, Qt::QueuedConnection);
        }
        --workersRunning;
    }).detach();
}

void FileOperationJob::cancel() {
    shared_->engine.cancel();
    shared_->questions->abandon();
    if (running_ && !abandonTimer_.isActive())
        abandonTimer_.start();
}

void FileOperationJob::abandon() {
    shared_->engine.abandon();
    shared_->questions->abandon();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->owner = nullptr;
    }
    pollTimer_.stop();
    abandonTimer_.stop();
    running_ = false;
}

void FileOperationJob::pickUpProgress() {
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->changed)
            return;
        progress_ = shared_->latest;
        shared_->changed = false;
    }
    emit progressChanged(progress_);
}

void FileOperationJob::finishOnOwner(const FileOperationResult& result) {
    if (!running_)
        return;
    pollTimer_.stop();
    abandonTimer_.stop();
    pickUpProgress();
    running_ = false;
    emit finished(result);
}
