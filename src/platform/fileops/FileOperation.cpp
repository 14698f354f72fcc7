/*
 * Ties a worker-thread job to the widgets that show it. The constructor connects the job's
 * signals, then starts the job and a single-shot timer; whichever comes first, the timer or the
 * job's end, decides whether a progress window is seen at all. Every end, cancelled or not,
 * arrives in finish, which closes the window or turns it into the summary.
 */
#include "FileOperation.h"

#include "TFileOperationProgress.h"

#include <QWidget>

FileOperation::FileOperation(FileOperationRequest request, QWidget* parentWindow)
    : QObject(parentWindow)
    , parentWindow_(parentWindow)
    , questions_(parentWindow)
    , job_(std::move(request), questions_.workerSide()) {
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(500);
    connect(&showTimer_, &QTimer::timeout, this, &FileOperation::showProgressWindow);
    connect(&job_, &FileOperationJob::progressChanged, this,
            [this](const FileOperationProgress& progress) {
                if (window_)
                    window_->showProgress(progress);
                emit progressChanged(progress);
            });
    connect(&job_, &FileOperationJob::finished, this, &FileOperation::finish);
    // Started after the connections. The job reports its end through the event loop, so a caller
    // can still connect to finished once the constructor has returned.
    job_.start();
    showTimer_.start();
}

FileOperation::~FileOperation() {
    // The job's own destructor lets a running worker go; close the window first.
    delete window_.data();
}

void FileOperation::cancel() {
    job_.cancel();
}

void FileOperation::setProgressDelay(int milliseconds) {
    if (window_ || !job_.isRunning())
        return;
    // Counts anew from this call: 1000 set 200 ms after the start shows the window at about 1200
    // ms.
    showTimer_.start(milliseconds);
}

void FileOperation::makeWindow() {
    window_ = new TFileOperationProgress(job_.kind(), parentWindow_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    if (job_.kind() == FileOperationKind::Copy || job_.kind() == FileOperationKind::Move)
        window_->setDestination(job_.request().targetFolder);
    connect(window_, &TFileOperationProgress::cancelRequested, this, &FileOperation::cancel);
    // Fills the window with the last progress picked up, since the next signal comes only when
    // something changes.
    window_->showProgress(job_.progress());
}

void FileOperation::showProgressWindow() {
    if (!job_.isRunning() || window_)
        return;
    makeWindow();
    window_->show();
    // Questions stand over the progress window, the one already open too.
    questions_.setParentWindow(window_);
}

void FileOperation::finish(const FileOperationResult& result) {
    showTimer_.stop();
    questions_.setParentWindow(parentWindow_);
    if (result.needsSummary()) {
        // The job ended before the timer fired, so the summary needs a window of its own.
        if (!window_)
            makeWindow();
        window_->showSummary(result);
        window_->show();
        window_->raise();
        window_->activateWindow();
        // It stays until the user closes it, and then deletes itself.
        window_ = nullptr;
    } else if (window_) {
        window_->accept(); // closing it would ask to cancel
    }
    emit finished(result);
    // Not a plain delete: this runs inside a signal of job_, a member that would be destroyed
    // while still emitting.
    deleteLater();
}

namespace {
FileOperation* start(FileOperationRequest request, QWidget* parentWindow) {
    return new FileOperation(std::move(request), parentWindow);
}
} // namespace

FileOperation* StartFileOperation(FileOperationKind kind, const QList<QByteArray>& sources,
                                  const QByteArray& targetFolder, QWidget* parentWindow) {
    FileOperationRequest request;
    request.kind = kind;
    request.sources = sources;
    request.targetFolder = targetFolder;
    return start(std::move(request), parentWindow);
}

FileOperation* StartRestoreFromTrash(const QList<TrashedItem>& items, QWidget* parentWindow) {
    FileOperationRequest request;
    request.kind = FileOperationKind::Restore;
    request.trashed = items;
    return start(std::move(request), parentWindow);
}
