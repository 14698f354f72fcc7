#include "TreeTotals.h"

#include "platform/shell/TreeWalk.h"

#include <QElapsedTimer>
#include <sys/stat.h>

namespace {

// Often enough to look alive, seldom enough not to flood the GUI thread.
constexpr qint64 ProgressIntervalMs = 150;

} // namespace

bool CountTrees(const QList<QByteArray>& paths, const std::atomic<bool>& stop,
                const std::function<void(const TreeTotals&)>& progress, TreeTotals& totals) {
    QElapsedTimer sinceReport;
    sinceReport.start();
    auto count = [&](quint32 mode, qint64 size) {
        if (S_ISDIR(mode)) {
            ++totals.folders;
        } else {
            ++totals.files;
            totals.bytes += size;
        }
        if (progress && sinceReport.elapsed() >= ProgressIntervalMs) {
            progress(totals);
            sinceReport.restart();
        }
    };
    for (const QByteArray& path : paths) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue; // gone since it was chosen
        count(st.st_mode, qint64(st.st_size));
        if (!S_ISDIR(st.st_mode))
            continue;
        WalkStats stats;
        const bool done = WalkTree(
            path, WalkOptions{}, stop,
            [&](const WalkEntry& entry) {
                WalkStat s;
                if (entry.stat(s))
                    count(s.mode, s.size);
            },
            stats);
        totals.unreadable += stats.foldersUnreadable;
        if (!done)
            return false;
    }
    return true;
}

TreeCounter::TreeCounter(QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<TreeTotals>();
}

TreeCounter::~TreeCounter() {
    stop_ = true;
    if (thread_)
        thread_->wait();
}

void TreeCounter::start(const QList<QByteArray>& paths) {
    if (thread_)
        return;
    running_ = true;
    // The worker posts to this object; the destructor waits for it before this goes away,
    // and Qt drops calls still queued for a deleted object.
    thread_.reset(QThread::create([this, paths] {
        TreeTotals totals;
        const auto report = [this](const TreeTotals& now) {
            QMetaObject::invokeMethod(
                this, [this, now] { emit progressed(now); }, Qt::QueuedConnection);
        };
        if (!CountTrees(paths, stop_, report, totals))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, totals] {
                running_ = false;
                emit finished(totals);
            },
            Qt::QueuedConnection);
    }));
    thread_->start();
}
