/*
 * The GUI thread's timer stores the time of its last turn, and the watcher thread compares it with
 * the steady clock, which no clock change can disturb. The two share only that atomic and the stop
 * flag under the mutex.
 */
#include "UiWatchdog.h"

#include "HangingMount.h"

#include <QByteArray>
#include <QTimer>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first thread's id equals the process id, so this reads the GUI thread's entry although the
// watcher calls it.
QByteArray readProc(const char* name) {
    const QByteArray path = "/proc/self/task/" + QByteArray::number(::getpid()) + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "?";
    QByteArray text(8192, Qt::Uninitialized);
    const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    text.truncate(qMax<ssize_t>(0, n));
    return text.trimmed();
}

// Where the GUI thread (the process's first) waits, for the failure message.
QByteArray guiThreadWait() {
    return "wchan " + readProc("wchan") + ", syscall " + readProc("syscall") + '\n' +
           readProc("stack");
}

} // namespace

UiWatchdog::UiWatchdog(int limitMs)
    : limitMs_(limitMs)
    , timer_(new QTimer(this))
    , lastCheckIn_(nowMs()) {
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, [this] { lastCheckIn_ = nowMs(); });
    timer_->start();
    // Started last, once everything watch() reads has been set.
    watcher_ = std::thread([this] { watch(); });
}

UiWatchdog::~UiWatchdog() {
    {
        // Set under the mutex, so the change cannot fall between the watcher's test of the flag
        // and its sleep, which would lose the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_one();
    watcher_.join();
}

void UiWatchdog::watch() {
    std::unique_lock lock(mutex_);
    // False means 100 ms passed without a stop, so a silence is noticed up to about 100 ms past
    // the limit.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
        const qint64 silent = nowMs() - lastCheckIn_;
        if (silent > limitMs_) {
            // Taken before the mounts are aborted, as that ends the wait to be reported.
            const QByteArray where = guiThreadWait();
            // What waits in a mount of the test's must fail, or the process could not end.
            AbortHangingMounts();
            qFatal("The GUI thread has not answered for %lld ms; it waits in %s",
                   static_cast<long long>(silent), where.constData());
        }
    }
}
