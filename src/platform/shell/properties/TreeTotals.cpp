/*
 * Adds up files, folders and bytes below a set of items, on a worker thread that reports to the
 * GUI thread. CountTrees does the counting and knows nothing of threads beyond the stop flag it
 * polls. TreeCounter wraps it: start launches the worker, and its results are posted back as
 * signals while the counter still exists.
 */
#include "TreeTotals.h"

#include "platform/process/DetachedWork.h"
#include "platform/shell/TreeWalk.h"

#include <QElapsedTimer>
#include <QPointer>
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
        // Time is checked only as an entry is counted, and the last figures may go unreported; the
        // caller finds them in totals.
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
        // The item itself is counted here, the entries below it by the walk's callback.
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

// The worker holds its own share of the flag, so it can still read it after the counter is gone.
TreeCounter::TreeCounter(QObject* parent)
    : QObject(parent)
    , stop_(std::make_shared<std::atomic<bool>>(false)) {
    qRegisterMetaType<TreeTotals>();
}

TreeCounter::~TreeCounter() {
    stop_->store(true);
}

void TreeCounter::start(const QList<QByteArray>& paths) {
    if (started_)
        return;
    started_ = running_ = true;
    // The worker never uses the pointer itself; it is tested in the posted calls, on the thread
    // where the counter lives.
    const QPointer<TreeCounter> self(this);
    StartDetached("TreeCounter", [self, paths, stop = stop_] {
        TreeTotals totals;
        const auto report = [self](const TreeTotals& now) {
            PostToGuiThread([self, now] {
                if (self)
                    emit self->progressed(now);
            });
        };
        // A stopped count is incomplete, so finished is not sent.
        if (!CountTrees(paths, *stop, report, totals))
            return;
        PostToGuiThread([self, totals] {
            if (!self)
                return;
            // Cleared before the signal, so a slot already sees isRunning() as false.
            self->running_ = false;
            emit self->finished(totals);
        });
    });
}
