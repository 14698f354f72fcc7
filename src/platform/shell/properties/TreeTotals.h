#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

// What a set of items holds. A folder counts itself and what it holds; a symbolic link is
// one file of its own size and is never followed.
struct TreeTotals {
    qint64 files = 0;      // every entry that is not a folder: files, links, devices, pipes
    qint64 folders = 0;    // folders below the items and the items that are folders
    qint64 bytes = 0;      // sum of the sizes of the files (lstat sizes)
    qint64 unreadable = 0; // folders that could not be read; their contents are missing
};
Q_DECLARE_METATYPE(TreeTotals)

// Counts the items at paths (raw paths) and everything below the folders among them, with
// lstat alone. progress gets the running totals now and then. Blocking I/O that grows with
// the trees: worker threads only. Returns false when stop was set before the end.
bool CountTrees(const QList<QByteArray>& paths, const std::atomic<bool>& stop,
                const std::function<void(const TreeTotals&)>& progress, TreeTotals& totals);

// Runs CountTrees on a worker thread of its own, never joined (DetachedWork: a tree may reach
// into a mount that stopped answering), and reports on the GUI thread, which made it.
// Destroying the counter stops the count without waiting: the worker ends at its next entry,
// and no signal comes after that.
class TreeCounter : public QObject {
    Q_OBJECT
public:
    explicit TreeCounter(QObject* parent = nullptr);
    ~TreeCounter() override;

    // Starts counting paths; at most once per counter.
    void start(const QList<QByteArray>& paths);
    bool isRunning() const { return running_; }

signals:
    void progressed(const TreeTotals& totals);
    void finished(const TreeTotals& totals);

private:
    std::shared_ptr<std::atomic<bool>> stop_;
    bool started_ = false;
    bool running_ = false;
};
