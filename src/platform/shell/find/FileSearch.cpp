#include "FileSearch.h"

#include "TextInFile.h"
#include "platform/fileops/FileSystemCalls.h"
#include "platform/shell/FileNameMask.h"
#include "platform/shell/TreeWalk.h"

#include <QElapsedTimer>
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
        batch = {};
        sinceReport.restart();
    };
    const bool done = WalkTree(
        criteria.folder, WalkOptions{criteria.subfolders}, stop,
        [&](const WalkEntry& entry) {
            if (sinceReport.elapsed() >= ReportIntervalMs)
                flush();
            const QByteArray name = entry.name();
            if (!mask.matchesEverything() && !mask.matches(QString::fromUtf8(name)))
                return;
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
    if (!batch.isEmpty() || done)
        report(std::move(batch), progress);
    return done;
}

FileSearcher::FileSearcher(QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<QList<FoundItem>>();
    qRegisterMetaType<SearchProgress>();
}

FileSearcher::~FileSearcher() {
    if (stop_)
        *stop_ = true;
    wait();
}

void FileSearcher::wait() {
    if (thread_) {
        thread_->wait();
        thread_.reset();
    }
}

void FileSearcher::start(const FindCriteria& criteria) {
    stop();
    wait();
    const quint64 generation = ++generation_;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    last_ = {};
    running_ = true;
    // Results are posted to this object and dropped unless they belong to the search in
    // progress; the destructor waits for the worker, so none is posted to a dead object.
    thread_.reset(QThread::create([this, criteria, generation, stop = stop_] {
        const auto post = [this, generation](QList<FoundItem>&& items,
                                             const SearchProgress& progress) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, items = std::move(items), progress] {
                    if (generation != generation_ || !running_)
                        return;
                    last_ = progress;
                    if (!items.isEmpty())
                        emit found(items, progress);
                    else
                        emit progressed(progress);
                },
                Qt::QueuedConnection);
        };
        SearchProgress progress;
        if (!SearchFiles(criteria, *stop, post, progress))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, progress] {
                if (generation != generation_ || !running_)
                    return;
                running_ = false;
                last_ = progress;
                emit finished(progress, true);
            },
            Qt::QueuedConnection);
    }));
    thread_->start();
}

void FileSearcher::stop() {
    if (!running_)
        return;
    *stop_ = true;
    running_ = false;
    emit finished(last_, false);
}
