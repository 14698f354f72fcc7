#include "ContentWatch.h"

#include "InotifyEvents.h"

#include <QHash>
#include <QSocketNotifier>
#include <mutex>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

// The way back to the owner, which may be gone: the worker posts only while it holds the lock,
// and the owner clears itself under the lock before it goes.
struct ContentWatch::Link {
    std::mutex mutex;
    ContentWatch* owner = nullptr;

    template <class Call> void post(Call call) {
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [owner = owner, call] { call(owner); }, Qt::QueuedConnection);
    }
};

// Lives on the watch's thread; every member is used there only.
class ContentWatch::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Link> link)
        : link_(std::move(link)) {}
    ~Worker() override {
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_); // drops every watch at once
    }

    void watch(const QByteArray& path) {
        if (!open())
            return;
        const int wd = ::inotify_add_watch(fd_, path.constData(), kMask);
        if (wd < 0)
            return;
        QList<QByteArray>& paths = pathsOfWd_[wd];
        if (!paths.contains(path))
            paths.append(path);
        wdOfPath_.insert(path, wd);
        link_->post([path](ContentWatch* owner) { emit owner->watching(path); });
    }

    void unwatch(const QByteArray& path) {
        const auto found = wdOfPath_.find(path);
        if (found == wdOfPath_.end())
            return;
        const int wd = found.value();
        wdOfPath_.erase(found);
        QList<QByteArray>& paths = pathsOfWd_[wd];
        paths.removeAll(path);
        if (paths.isEmpty()) {
            pathsOfWd_.remove(wd);
            ::inotify_rm_watch(fd_, wd);
        }
    }

private:
    bool open() {
        if (fd_ >= 0)
            return true;
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return false;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
        return true;
    }

    void readEvents() {
        QHash<QByteArray, QList<QByteArray>> touched;
        bool lost = false;
        ReadInotifyEvents(fd_, [&](const inotify_event& event) {
            if (event.mask & IN_Q_OVERFLOW) {
                lost = true;
            } else if (event.mask & IN_IGNORED) {
                for (const QByteArray& path : pathsOfWd_.take(event.wd))
                    wdOfPath_.remove(path);
            } else if (event.len) {                // without a name: the folder's own attributes
                const QByteArray name(event.name); // padded with zero bytes
                for (const QByteArray& path : pathsOfWd_.value(event.wd))
                    touched[path].append(name);
            }
        });
        for (auto it = touched.cbegin(); it != touched.cend(); ++it)
            link_->post([folder = it.key(), names = it.value()](ContentWatch* owner) {
                emit owner->touched(folder, names);
            });
        if (lost)
            link_->post([](ContentWatch* owner) { emit owner->lost(); });
    }

    std::shared_ptr<Link> link_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<int, QList<QByteArray>> pathsOfWd_;
    QHash<QByteArray, int> wdOfPath_;
};

ContentWatch::ContentWatch(QObject* parent)
    : QObject(parent)
    , link_(std::make_shared<Link>()) {
    link_->owner = this;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("ContentWatch"));
    worker_ = new Worker(link_);
    worker_->moveToThread(thread_);
    // The thread ends on its own after the worker: a path lookup of a mount that stopped
    // answering may hold it in the kernel, and nobody waits for it.
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    thread_->start();
}

ContentWatch::~ContentWatch() {
    {
        std::lock_guard lock(link_->mutex);
        link_->owner = nullptr;
    }
    Worker* worker = worker_;
    QThread* thread = thread_;
    QMetaObject::invokeMethod(
        worker,
        [worker, thread] {
            delete worker;
            thread->quit();
        },
        Qt::QueuedConnection);
}

void ContentWatch::watch(const QByteArray& path) {
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, path] { worker->watch(path); }, Qt::QueuedConnection);
}

void ContentWatch::unwatch(const QByteArray& path) {
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, path] { worker->unwatch(path); }, Qt::QueuedConnection);
}
