/*
 * Watches a set of folders through inotify and reports their changes in batches. The requested
 * folders are kept apart from the watches that really exist, so a folder whose watch failed or was
 * lost stays requested and is tried again by a later addFolder or setFolders. Events and content
 * notices meet in note, which collects them per folder; schedule sets the one timer, and report
 * sends what has gathered. When single names cannot be trusted or grow too many, a folder is
 * reported as changed in everything.
 */
#include "FolderWatcher.h"

#include "ContentWatch.h"
#include "InotifyEvents.h"
#include "platform/process/DetachedWork.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Writes to files are not in the mask, since content is left to ContentWatch. IN_ONLYDIR makes the
// add fail for anything but a folder, and IN_EXCL_UNLINK ends events for entries already unlinked
// but still open.
constexpr uint32_t kEntriesMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// A file being written is looked at again no more often than this.
constexpr int kContentPause = 500;

// Gives each folder one spelling, as the paths serve as keys: /a/b// becomes /a/b, while / stays
// as it is.
QByteArray normalised(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

} // namespace

FolderWatcher::FolderWatcher(Watch watch, QObject* parent)
    : QObject(parent) {
    if (watch == Watch::Contents) {
        contents_ = new ContentWatch(this);
        connect(contents_, &ContentWatch::touched, this,
                [this](const QByteArray& folder, const QList<QByteArray>& names) {
                    if (!wdOfPath_.contains(folder))
                        return; // no longer watched
                    for (const QByteArray& name : names)
                        note(folder, name, true);
                });
        connect(contents_, &ContentWatch::watching, this, &FolderWatcher::contentsWatched);
        connect(contents_, &ContentWatch::lost, this, [this] {
            for (const QByteArray& p : std::as_const(requested_))
                note(p, {}, false);
        });
    }
    // Made before inotify is tried, because a loss reported by ContentWatch can schedule a report
    // even when there is no descriptor.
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
    // Goes before the descriptor is closed, so the notifier never polls a closed number.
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
    // A folder requested before but without a watch gets another try here.
    if (!wdOfPath_.contains(p))
        watch(p);
}

void FolderWatcher::removeFolder(const QByteArray& path) {
    const QByteArray p = normalised(path);
    if (!requestedSet_.remove(p))
        return;
    requested_.removeAll(p);
    // What was collected for the folder is dropped, so no report names it any more. An add still
    // under way is undone in watchedLate.
    pending_.remove(p);
    contentsWanted_.remove(p);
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
            contentsWanted_.remove(p);
            unwatch(p);
        }
    // Replaced after the loop above, which needs the old list to find what to drop. Folders in
    // both lists keep their watch and whatever is pending for them.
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

void FolderWatcher::watchContents(const QByteArray& path) {
    const QByteArray p = normalised(path);
    if (!contents_ || !requestedSet_.contains(p))
        return;
    // The wish is stored even when the folder has no watch yet; addWatch then starts the content
    // watch once there is one.
    contentsWanted_.insert(p);
    startContents(p);
}

// contentsWanted_ holds what was asked for and contentsOn_ what is running. Keeping them apart
// lets the wish outlast a lost watch and prevents a second start.
void FolderWatcher::startContents(const QByteArray& path) {
    if (contentsWanted_.contains(path) && wdOfPath_.contains(path) && !contentsOn_.contains(path)) {
        contentsOn_.insert(path);
        contents_->watch(path);
    }
}

void FolderWatcher::setPause(int milliseconds) {
    pause_ = qMax(0, milliseconds);
}

// Returns true when the watch stands on return. False may also mean that the add is still running,
// in which case watchedLate finishes it.
bool FolderWatcher::watch(const QByteArray& path) {
    if (fd_ < 0 || adding_.contains(path))
        return false;
    // The add looks the path up, which waits on a file system that does not answer: it runs
    // on a thread of its own, on a copy of the descriptor that outlives this object.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const QPointer<FolderWatcher> self(this);
    const std::optional<int> wd = CallBriefly<int>(
        [fd, path, mask = kEntriesMask] {
            // The duplicate refers to the same inotify instance, so the watch number it yields is
            // valid for fd_ too.
            const int wd = ::inotify_add_watch(fd, path.constData(), mask);
            ::close(fd);
            return wd;
        },
        kBriefWaitMs,
        [self, path](int wd) {
            if (self)
                self->watchedLate(path, wd);
        });
    if (!wd) {
        // Marks the path so that no second add starts for it while this one hangs.
        adding_.insert(path);
        return false;
    }
    return addWatch(path, *wd);
}

void FolderWatcher::watchedLate(const QByteArray& path, int wd) {
    adding_.remove(path);
    if (wd < 0)
        return;
    // The folder may have been removed, or watched by other means, while the add was hanging. A
    // watch not wanted is taken back only if no other path uses its number.
    if (requestedSet_.contains(path) && !wdOfPath_.contains(path))
        addWatch(path, wd);
    else if (!pathsOfWd_.contains(wd))
        ::inotify_rm_watch(fd_, wd);
}

bool FolderWatcher::addWatch(const QByteArray& path, int wd) {
    if (wd < 0)
        return false;
    wdOfPath_.insert(path, wd);
    // inotify gives the same number for the same folder reached by different paths, for instance
    // through a symbolic link, so one number may stand for several paths.
    QList<QByteArray>& paths = pathsOfWd_[wd];
    if (!paths.contains(path))
        paths.append(path);
    if (contents_)
        startContents(path); // watched again after the folder came back
    return true;
}

void FolderWatcher::unwatch(const QByteArray& path) {
    const auto it = wdOfPath_.find(path);
    if (it == wdOfPath_.end())
        return;
    const int wd = it.value();
    wdOfPath_.erase(it);
    if (contentsOn_.remove(path))
        contents_->unwatch(path);
    // The kernel's watch is shared by all paths of this number and must stay until the last of
    // them is gone.
    QList<QByteArray>& paths = pathsOfWd_[wd];
    paths.removeAll(path);
    if (paths.isEmpty()) {
        pathsOfWd_.remove(wd);
        // The kernel answers with IN_IGNORED, which then finds nothing to forget.
        ::inotify_rm_watch(fd_, wd);
    }
}

// For a watch the kernel has already removed, so there is no inotify_rm_watch. The paths stay
// requested.
void FolderWatcher::forgetWatch(int wd) {
    const QList<QByteArray> paths = pathsOfWd_.take(wd);
    for (const QByteArray& p : paths) {
        wdOfPath_.remove(p);
        if (contentsOn_.remove(p))
            contents_->unwatch(p);
    }
}

void FolderWatcher::readEvents() {
    ReadInotifyEvents(fd_, [this](const inotify_event& event) {
        // Tested first, because an overflow event carries no valid watch number and would be
        // dropped by the lookup below.
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: any folder may have changed.
            for (const QByteArray& p : std::as_const(requested_))
                note(p, {}, false);
            return;
        }
        const auto found = pathsOfWd_.constFind(event.wd);
        if (found == pathsOfWd_.constEnd())
            return; // a watch we dropped already
        // A copy, as forgetWatch and unwatch change the map while the paths are still being
        // walked.
        const QList<QByteArray> paths = found.value();
        // The name is padded with zero bytes; an event without one is the folder's own.
        const QByteArray name = event.len ? QByteArray(event.name) : QByteArray();
        for (const QByteArray& p : paths)
            note(p, name, false);
        if (event.mask & IN_IGNORED) {
            forgetWatch(event.wd);
        } else if (event.mask & IN_MOVE_SELF) {
            // The watch would follow the folder to its new name; our path no longer names it.
            for (const QByteArray& p : paths)
                unwatch(p);
        }
    });
}

// Adds one change to what is pending for a folder. An empty name means the folder as a whole. A
// name is kept in one of the two sets, and a change of the entry outranks a change of its content.
void FolderWatcher::note(const QByteArray& path, const QByteArray& name, bool contentOnly) {
    Pending& pending = pending_[path];
    if (pending.everything)
        return; // the report is due already
    if (!contentOnly) {
        pending.names.insert(name);
        pending.touched.remove(name);
    } else if (!pending.names.contains(name)) {
        if (pending.touched.isEmpty())
            sinceTouched_.start();
        pending.touched.insert(name);
    }
    // The two sets count together: were mostNames_ 3, the fourth different name would turn the
    // report into everything and free both sets.
    if (name.isEmpty() || pending.names.size() + pending.touched.size() > mostNames_) {
        pending.everything = true;
        pending.names.clear();
        pending.touched.clear();
    }
    schedule(contentOnly && !name.isEmpty());
}

void FolderWatcher::schedule(bool contentOnly) {
    // What is left of the pause since the last report. With a pause of 200 ms and a report 50 ms
    // ago, 150 ms remain; after 300 ms, or before any report, it is 0.
    qint64 due = sinceReport_.isValid() ? qMax<qint64>(0, pause_ - sinceReport_.elapsed()) : 0;
    if (contentOnly) {
        bool entries = false;
        for (const Pending& pending : std::as_const(pending_))
            entries = entries || pending.everything || !pending.names.isEmpty();
        if (entries && timer_->isActive())
            return; // the report of the entries takes this along
        // With nothing but content waiting, the report is held back for kContentPause from the
        // touch that started the clock: 120 ms after it, 380 ms remain.
        if (!entries)
            due = qMax<qint64>(due, kContentPause - sinceTouched_.elapsed());
    }
    // A running timer is only ever brought forward. Steady events therefore cannot put a report
    // off, and a changed entry can cut short the longer wait for content.
    if (!timer_->isActive() || timer_->remainingTime() > due)
        timer_->start(int(due));
}

void FolderWatcher::report() {
    QList<FolderChange> changes;
    // Walking the requested folders gives the report their order and leaves out anything pending
    // for a folder no longer requested.
    for (const QByteArray& p : std::as_const(requested_)) {
        const auto found = pending_.find(p);
        if (found == pending_.end())
            continue;
        FolderChange change;
        change.folder = p;
        change.everything = found->everything;
        change.names = found->names.values();
        change.touched = found->touched.values();
        changes.append(std::move(change));
    }
    // Emptied, and the clock restarted, before the signal goes out, so that changes noted by a
    // receiver's calls start a new batch.
    pending_.clear();
    sinceReport_.start();
    if (!changes.isEmpty())
        emit changed(changes);
}
