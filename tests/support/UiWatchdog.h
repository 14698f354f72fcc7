#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QTimer;

// An event-loop probe: a timer on the GUI thread checks in every few milliseconds, and a
// thread of the probe's own ends the test process (qFatal, with the GUI thread's kernel stack)
// once the GUI thread has not checked in for limitMs. A test whose GUI thread waits in the
// kernel then fails instead of hanging. Make it on the GUI thread; the test must keep the
// event loop running (QTRY_*, QSignalSpy::wait) while it waits.
class UiWatchdog : public QObject {
public:
    explicit UiWatchdog(int limitMs = 5000);
    ~UiWatchdog() override;

private:
    void watch();

    const int limitMs_;
    QTimer* timer_;
    std::atomic<qint64> lastCheckIn_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};
