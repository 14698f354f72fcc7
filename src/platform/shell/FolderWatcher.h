#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class QSocketNotifier;
class QTimer;

// Watches folders for entries created, deleted or renamed (not for size or date changes)
// through inotify, on the thread that owns it (reading inotify events is cheap; no I/O that
// grows with a folder). Coalesces bursts: reports after a pause with no further events, and
// at the latest a few seconds after the first unreported event, so that a long stream of
// changes (a big copy into the folder) still shows up while it runs.
//
// Every call runs on the owning thread; adding or removing a folder is one system call.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Raw path bytes; a trailing "/" is ignored. Watching twice is harmless; a folder that
    // cannot be watched (missing, no permission, out of watches) stays in folders() and is
    // tried again by the next addFolder or setFolders.
    void addFolder(const QByteArray& path);
    void removeFolder(const QByteArray& path);
    void setFolders(const QList<QByteArray>& paths); // replaces the watched set
    QList<QByteArray> folders() const;
    // Whether the kernel watches the folder now (false after it was deleted or moved away).
    bool isWatching(const QByteArray& path) const;
    void setPause(int milliseconds); // default 150
    int pause() const { return pause_; }

signals:
    // The watched folders whose entries changed since the last report. When the kernel's
    // event queue overflowed, every watched folder is reported.
    void foldersChanged(const QList<QByteArray>& paths);

private:
    void readEvents();
    void markChanged(const QByteArray& path);
    void report();
    bool watch(const QByteArray& path);
    void unwatch(const QByteArray& path);
    void forgetWatch(int wd);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    QElapsedTimer firstPending_;
    int pause_ = 150;
    QList<QByteArray> requested_;             // in the order asked for
    QSet<QByteArray> requestedSet_;           // the same, for lookups
    QHash<QByteArray, int> wdOfPath_;         // folders the kernel watches now
    QHash<int, QList<QByteArray>> pathsOfWd_; // one inode can be reached by several paths
    QSet<QByteArray> pending_;
};
