#include "FolderWatcher.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// However busy the folder, a report is never held back longer than this.
constexpr int kLongestHold = 2000;

QByteArray normalised(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &FolderWatcher::report);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        qWarning("FolderWatcher: inotify is not available (%s)", strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher() {
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_); // drops every watch at once
}

void FolderWatcher::addFolder(const QByteArray& path) {
    const QByteArray p = normalised(path);
    if (p.isEmpty())
        return;
    if (!requestedSet_.contains(p)) {
        requestedSet_.insert(p);
        requested_.append(p);
    }
    if (!wdOfPath_.contains(p))
        watch(p);
}

void FolderWatcher::removeFolder(const QByteArray& path) {
    const QByteArray p = normalised(path);
    if (!requestedSet_.remove(p))
        return;
    requested_.removeAll(p);
    pending_.remove(p);
    unwatch(p);
}

void FolderWatcher::setFolders(const QList<QByteArray>& paths) {
    QList<QByteArray> wanted;
    QSet<QByteArray> wantedSet;
    for (const QByteArray& path : paths) {
        const QByteArray p = normalised(path);
        if (!p.isEmpty() && !wantedSet.contains(p)) {
            wantedSet.insert(p);
            wanted.append(p);
        }
    }
    for (const QByteArray& p : std::as_const(requested_))
        if (!wantedSet.contains(p)) {
            pending_.remove(p);
            unwatch(p);
        }
    requested_ = wanted;
    requestedSet_ = wantedSet;
    for (const QByteArray& p : std::as_const(requested_))
        if (!wdOfPath_.contains(p))
            watch(p);
}

QList<QByteArray> FolderWatcher::folders() const {
    return requested_;
}

bool FolderWatcher::isWatching(const QByteArray& path) const {
    return wdOfPath_.contains(normalised(path));
}

void FolderWatcher::setPause(int milliseconds) {
    pause_ = qMax(0, milliseconds);
}

bool FolderWatcher::watch(const QByteArray& path) {
    if (fd_ < 0)
        return false;
    const int wd = ::inotify_add_watch(fd_, path.constData(), kWatchMask);
    if (wd < 0)
        return false;
    wdOfPath_.insert(path, wd);
    QList<QByteArray>& paths = pathsOfWd_[wd];
    if (!paths.contains(path))
        paths.append(path);
    return true;
}

void FolderWatcher::unwatch(const QByteArray& path) {
    const auto it = wdOfPath_.find(path);
    if (it == wdOfPath_.end())
        return;
    const int wd = it.value();
    wdOfPath_.erase(it);
    QList<QByteArray>& paths = pathsOfWd_[wd];
    paths.removeAll(path);
    if (paths.isEmpty()) {
        pathsOfWd_.remove(wd);
        // The kernel answers with IN_IGNORED, which then finds nothing to forget.
        ::inotify_rm_watch(fd_, wd);
    }
}

void FolderWatcher::forgetWatch(int wd) {
    const QList<QByteArray> paths = pathsOfWd_.take(wd);
    for (const QByteArray& p : paths)
        wdOfPath_.remove(p);
}

void FolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break; // EAGAIN: the queue is drained
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: any folder may have changed.
                for (const QByteArray& p : std::as_const(requested_))
                    markChanged(p);
                continue;
            }
            const auto found = pathsOfWd_.constFind(event->wd);
            if (found == pathsOfWd_.constEnd())
                continue; // a watch we dropped already
            const QList<QByteArray> paths = found.value();
            for (const QByteArray& p : paths)
                markChanged(p);
            if (event->mask & IN_IGNORED) {
                forgetWatch(event->wd);
            } else if (event->mask & IN_MOVE_SELF) {
                // The watch would follow the folder to its new name; our path no longer
                // names it.
                for (const QByteArray& p : paths)
                    unwatch(p);
            }
        }
    }
}

void FolderWatcher::markChanged(const QByteArray& path) {
    pending_.insert(path);
    if (!timer_->isActive())
        firstPending_.start();
    const qint64 left = qMax<qint64>(0, qMax(kLongestHold, pause_) - firstPending_.elapsed());
    timer_->start(int(qMin<qint64>(pause_, left)));
}

void FolderWatcher::report() {
    if (pending_.isEmpty())
        return;
    QList<QByteArray> changed;
    for (const QByteArray& p : std::as_const(requested_))
        if (pending_.contains(p))
            changed.append(p);
    pending_.clear();
    if (!changed.isEmpty())
        emit foldersChanged(changed);
}
