/*
 * Runs each picture decode on a detached thread and brings the result back to the loader's thread
 * through a promise and a future watcher. A request is parked in waiting_ until startWhenDue()
 * either starts it or sets the timer to look again; the end of a decode looks again too. Tickets
 * tie results to requests: newest_ moves on with every request and cancel, so an outdated result
 * is known by its number. A process-wide count of decode threads lets the application's end give
 * them a short grace.
 */
#include "PictureLoader.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How long the end of the program waits for decodes still running, so that none is cut off
// inside the image plugins while they are unloaded; one stuck in the kernel is left behind.
constexpr std::chrono::milliseconds kExitGrace{250};

// The decode threads alive in the process. Never destroyed: a stuck thread may outlive every
// static object.
struct DecodeThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

DecodeThreads& decodeThreads() {
    static auto* threads = new DecodeThreads;
    return *threads;
}

void waitForDecodesAtExit() {
    DecodeThreads& threads = decodeThreads();
    std::unique_lock lock(threads.mutex);
    threads.ended.wait_for(lock, kExitGrace, [&] { return threads.running == 0; });
}

void decodeThreadStarts() {
    const std::lock_guard lock(decodeThreads().mutex);
    ++decodeThreads().running;
}

void decodeThreadEnds() {
    DecodeThreads& threads = decodeThreads();
    const std::lock_guard lock(threads.mutex);
    if (--threads.running == 0)
        threads.ended.notify_all();
}

DecodedPicture noThread() {
    DecodedPicture result;
    result.outcome = DecodedPicture::Outcome::Failed;
    result.error = QCoreApplication::translate("PictureLoader",
                                               "No thread could be started to decode the picture.");
    return result;
}

} // namespace

PictureLoader::PictureLoader(QObject* parent)
    : QObject(parent)
    , wake_(new QTimer(this)) {
    static std::once_flag exitHook;
    // Once per process, however many loaders are made: the routine waits for the decodes of all of
    // them.
    std::call_once(exitHook, [] { qAddPostRoutine(waitForDecodesAtExit); });
    wake_->setSingleShot(true);
    connect(wake_, &QTimer::timeout, this, &PictureLoader::startWhenDue);
}

PictureLoader::~PictureLoader() = default;

void PictureLoader::request(const PictureRequest& request) {
    // The pause is measured from the previous request, started or not. Requests at 0, 40 and 80 ms
    // fall due at 0, 140 and 180 ms, and the third replaces the second.
    const bool afterPause = !sinceRequest_.isValid() || sinceRequest_.elapsed() >= kSettle.count();
    sinceRequest_.start();
    ++newest_;
    waiting_ = request;
    waitingDue_.setRemainingTime(afterPause ? std::chrono::milliseconds(0) : kSettle);
    startWhenDue();
}

void PictureLoader::cancel() {
    // A decode still running keeps its old ticket, so its result no longer matches and isBusy()
    // turns false at once.
    ++newest_;
    waiting_.reset();
    wake_->stop();
}

bool PictureLoader::isBusy() const {
    return waiting_.has_value() || (running_ && runningTicket_ == newest_);
}

void PictureLoader::startWhenDue() {
    if (!waiting_) {
        wake_->stop();
        return;
    }
    // With a decode running, both deadlines must pass: due in 20 ms but stuck only in 300 ms sets
    // the timer to 300.
    qint64 left = waitingDue_.remainingTime();
    if (running_)
        left = std::max(left, stuckAt_.remainingTime());
    if (left > 0) {
        wake_->start(int(left)); // the running decode's end looks again sooner
        return;
    }
    // A decode still running now is left to finish, or not, on its own thread.
    const PictureRequest request = *std::exchange(waiting_, std::nullopt);
    start(request, newest_);
}

void PictureLoader::start(const PictureRequest& request, quint64 ticket) {
    // Taking over runningTicket_ disowns a stuck decode: when it ends after all, finished() leaves
    // running_ alone.
    running_ = true;
    runningTicket_ = ticket;
    stuckAt_.setRemainingTime(kStuck);

    auto promise = std::make_shared<QPromise<DecodedPicture>>();
    // As a child of the loader the watcher dies with it, and a late result then reaches nobody.
    auto* watcher = new QFutureWatcher<DecodedPicture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
        watcher->deleteLater();
        const QFuture<DecodedPicture> future = watcher->future();
        finished(ticket, future.resultCount() > 0 ? future.result() : noThread());
    });
    watcher->setFuture(promise->future());
    promise->start();
    // Counted before the thread exists, so the wait at exit cannot miss one that is just starting.
    decodeThreadStarts();
    try {
        std::thread([promise, request] {
            promise->addResult(DecodePicture(request));
            promise->finish();
            decodeThreadEnds();
        }).detach();
    } catch (const std::system_error&) {
        // No thread was made, so the count is taken back here; a promise finished without a result
        // reaches the watcher, which reports noThread().
        decodeThreadEnds();
        promise->finish();
    }
}

void PictureLoader::finished(quint64 ticket, const DecodedPicture& picture) {
    if (running_ && ticket == runningTicket_)
        running_ = false;
    if (ticket == newest_ && !waiting_)
        emit loaded(picture);
    startWhenDue();
}
