/*
 * Walks a folder tree on a detached worker, keeps the entries that pass the name and text tests,
 * and hands them in batches to the GUI thread. Each start() makes a new stop flag and Worker,
 * which the worker's closure shares, so they stay valid after the searcher is gone or has begun
 * another search. Posted results are checked against generation_ and running_ on the GUI thread,
 * where start() and stop() change them, so these two need no lock.
 */
#include "FileSearch.h"

#include "TextInFile.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/process/DetachedWork.h"
#include "platform/shell/FileNameMask.h"
#include "platform/shell/TreeWalk.h"

#include <QElapsedTimer>
#include <QPointer>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

namespace {

// Results reach the window in batches: often enough to appear as they are found, seldom
// enough that a search finding everything does not flood the GUI thread.
constexpr qint64 ReportIntervalMs = 100;
constexpr qsizetype BatchLimit = 512;

} // namespace

QByteArray FoundItem::path() const {
    return JoinPath(folder, name);
}

bool SearchFiles(const FindCriteria& criteria, const std::atomic<bool>& stop,
                 const std::function<void(QList<FoundItem>&&, const SearchProgress&)>& report,
                 SearchProgress& progress) {
    const FileNameMask mask(criteria.masks);
    const bool byText = !criteria.text.isEmpty();
    QList<FoundItem> batch;
    QElapsedTimer sinceReport;
    sinceReport.start();
    WalkStats stats;
    const auto flush = [&] {
        progress.foldersSearched = stats.foldersRead;
        progress.foldersUnreadable = stats.foldersUnreadable;
        report(std::move(batch), progress);
        // A moved-from list has no promised contents, and report may not have taken it, so the
        // batch is emptied explicitly.
        batch = {};
        sinceReport.restart();
    };
    const bool done = WalkTree(
        criteria.folder, WalkOptions{criteria.subfolders}, stop,
        [&](const WalkEntry& entry) {
            // Tested at each entry before the filters, so that the counts keep moving during a
            // long stretch without matches.
            if (sinceReport.elapsed() >= ReportIntervalMs)
                flush();
            const QByteArray name = entry.name();
            if (!mask.matchesEverything() && !mask.matches(QString::fromUtf8(name)))
                return;
            // Reading contents costs most, so it comes after the name test, and folders are turned
            // away before anything is opened.
            if (byText &&
                (entry.isFolder() || !FileContainsTextAt(entry.folderFd(), entry.rawName(),
                                                         criteria.text, criteria.matchCase, stop)))
                return;
            WalkStat st;
            if (!entry.stat(st))
                return; // gone meanwhile
            FoundItem item;
            item.folder = entry.folder();
            item.name = name;
            item.size = st.size;
            item.modified = st.modified;
            item.mode = st.mode;
            item.isFolder = S_ISDIR(st.mode);
            item.isSymlink = S_ISLNK(st.mode);
            batch.append(std::move(item));
            ++progress.found;
            if (batch.size() >= BatchLimit)
                flush();
        },
        stats);
    progress.foldersSearched = stats.foldersRead;
    progress.foldersUnreadable = stats.foldersUnreadable;
    // A completed walk reports even an empty batch, to deliver the final folder counts; a stopped
    // one reports only results still held.
    if (!batch.isEmpty() || done)
        report(std::move(batch), progress);
    return done;
}

FileSearcher::FileSearcher(QObject* parent)
    : QObject(parent) {
    // Queued connections can carry these signal arguments only when their types are registered.
    qRegisterMetaType<QList<FoundItem>>();
    qRegisterMetaType<SearchProgress>();
}

// Whether the worker of one search has ended, for wait().
struct FileSearcher::Worker {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

FileSearcher::~FileSearcher() {
    if (stop_)
        *stop_ = true;
}

void FileSearcher::wait() {
    if (!worker_)
        return;
    std::unique_lock lock(worker_->mutex);
    // The predicate covers a worker that ended before the wait began, as well as spurious wakeups.
    worker_->ended.wait(lock, [this] { return worker_->done; });
}

void FileSearcher::start(const FindCriteria& criteria) {
    stop();
    // Tells late posts apart: after search 1 is stopped and search 2 started, running_ is true
    // again, but a batch carrying generation 1 no longer matches and is dropped.
    const quint64 generation = ++generation_;
    // A new flag, not the old one reset: the previous worker may still be running and must go on
    // seeing true.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    worker_ = std::make_shared<Worker>();
    last_ = {};
    running_ = true;
    // Results are posted to this object and dropped unless it is alive and they belong to
    // the search in progress.
    const QPointer<FileSearcher> self(this);
    StartDetached("FileSearch", [self, criteria, generation, stop = stop_, worker = worker_] {
        const auto post = [self, generation](QList<FoundItem>&& items,
                                             const SearchProgress& progress) {
            PostToGuiThread([self, generation, items = std::move(items), progress] {
                if (!self || generation != self->generation_ || !self->running_)
                    return;
                self->last_ = progress;
                if (!items.isEmpty())
                    emit self->found(items, progress);
                else
                    emit self->progressed(progress);
            });
        };
        SearchProgress progress;
        if (SearchFiles(criteria, *stop, post, progress))
            PostToGuiThread([self, generation, progress] {
                if (!self || generation != self->generation_ || !self->running_)
                    return;
                // Set before the signal, so a slot may call start() without stop() reporting this
                // search a second time.
                self->running_ = false;
                self->last_ = progress;
                emit self->finished(progress, true);
            });
        // Changing done under the mutex keeps wait() from missing the notification between its
        // test and its sleep.
        const std::lock_guard lock(worker->mutex);
        worker->done = true;
        worker->ended.notify_all();
    });
}

void FileSearcher::stop() {
    // Also keeps a search that has already finished from emitting finished again.
    if (!running_)
        return;
    *stop_ = true;
    running_ = false;
    // The counts are those last delivered here; the worker may have got further.
    emit finished(last_, false);
}
