/*
 * Reads the subfolders of a location on detached threads and reports the results by signal on the
 * GUI thread. Both kinds of read go through post, which numbers the request, gives it a heartbeat
 * and keeps a record of it until its answer arrives. Meanwhile a timer runs checkProgress, which
 * reports requests whose heartbeat has stopped. The stop flag is shared with the workers, so it
 * outlives the reader that raises it.
 */
#include "TreeReader.h"

#include "DirectoryReader.h"
#include "VirtualFolders.h"
#include "platform/process/DetachedWork.h"
#include "platform/process/Heartbeat.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

TreeReader::TreeReader(QObject* parent)
    : QObject(parent)
    , stop_(std::make_shared<std::atomic<bool>>(false))
    , progressTimer_(new QTimer(this)) {
    progressTimer_->setInterval(kStallMs / 4);
    connect(progressTimer_, &QTimer::timeout, this, &TreeReader::checkProgress);
}

TreeReader::~TreeReader() {
    // Does not wait for the workers: one held up in a read finishes later, sees the flag and drops
    // its result.
    stop_->store(true);
}

quint64 TreeReader::read(const ShellLocation& folder) {
    return post([folder](int& error, const std::atomic<bool>* stop) {
        return readNow(folder, error, stop);
    });
}

quint64 TreeReader::readNames(const ShellLocation& folder, const QList<QByteArray>& names) {
    return post([folder, names](int& error, const std::atomic<bool>*) {
        std::vector<std::optional<DirectoryEntry>> entries;
        error = StatEntriesIn(folder.path(), names, entries);
        // Names that are gone or are not folders are left out, so the answer can be shorter than
        // the list asked for.
        QList<TreeChild> children;
        for (const std::optional<DirectoryEntry>& entry : entries)
            if (entry && entry->isFolder)
                children << TreeChild{folder.child(entry->name), QString::fromUtf8(entry->name),
                                      QStringLiteral("folder"), true, entry->notResponding};
        return children;
    });
}

quint64
TreeReader::post(std::function<QList<TreeChild>(int& error, const std::atomic<bool>* stop)> work) {
    const quint64 request = ++lastRequest_;
    Running& running = running_[request];
    running.heartbeat = std::make_shared<Heartbeat>();
    running.sinceBeat.start();
    progressTimer_->start();
    // Only carried through the worker and tested on the GUI thread, where it is null if the reader
    // was destroyed meanwhile.
    const QPointer<TreeReader> self(this);
    StartDetached("TreeReader", [self, request, work = std::move(work), stop = stop_,
                                 heartbeat = running.heartbeat] {
        const Heartbeat::Scope beating(*heartbeat);
        int error = 0;
        QList<TreeChild> children = work(error, stop.get());
        if (stop->load())
            return;
        PostToGuiThread([self, request, children = std::move(children), error] {
            if (!self)
                return;
            // Removed before the signal, so an answered request can no longer be reported as
            // stalled. A request already reported can still be answered here.
            self->running_.remove(request);
            emit self->childrenRead(request, children, error);
        });
    });
    return request;
}

void TreeReader::checkProgress() {
    // With nothing running the timer stops itself; the next post starts it again.
    if (running_.isEmpty()) {
        progressTimer_->stop();
        return;
    }
    QList<quint64> stalled;
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        Running& running = it.value();
        const quint64 beats = running.heartbeat->beats();
        // A new beat restarts the clock but leaves the stalled mark set, so a request is reported
        // at most once.
        if (beats != running.beats) {
            running.beats = beats;
            running.sinceBeat.start();
        } else if (!running.stalled && running.sinceBeat.elapsed() >= kStallMs) {
            running.stalled = true;
            stalled << it.key();
        }
    }
    // Emitted after the loop, because a slot may start another read, and that insertion would
    // upset the iteration over running_.
    for (quint64 request : stalled)
        emit readStalled(request);
}

QList<TreeChild> TreeReader::readNow(const ShellLocation& folder, int& error,
                                     const std::atomic<bool>* stop) {
    error = 0;
    QList<TreeChild> children;
    if (folder.isVirtual()) {
        // Virtual children keep the order they are given in; only file-system folders are sorted
        // below.
        for (const VirtualItem& item : VirtualSubfolders(folder)) {
            children << TreeChild{item.target, item.name, item.iconName,
                                  item.target != ShellLocation::trash(), item.notResponding};
        }
        return children;
    }
    if (!folder.isFileSystem())
        return children;
    DirectoryReadOptions options;
    options.foldersOnly = true;
    error = ReadDirectory(folder.path(), options, [&](QList<DirectoryEntry>&& batch) {
        for (const DirectoryEntry& entry : batch) {
            children << TreeChild{folder.child(entry.name), QString::fromUtf8(entry.name),
                                  QStringLiteral("folder"), true, entry.notResponding};
        }
        // False ends the reading early once the reader is gone; post then discards the partial
        // list.
        return !(stop && stop->load());
    });
    std::sort(children.begin(), children.end(), childLess);
    return children;
}

bool TreeReader::childLess(const TreeChild& a, const TreeChild& b) {
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    if (order != 0)
        return order < 0;
    // Raw bytes settle ties such as "Music" and "music", so their order is the same at each read.
    return a.location.path() < b.location.path(); // names that differ in case or bytes only
}
