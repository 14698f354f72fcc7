#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThread>
#include <memory>

// Watches folders through inotify for entries written to or given new attributes (size,
// date, mode), on a thread of its own: the kernel marks every entry of a folder it holds in
// memory when such a watch is added or dropped, about 100 ms for a million entries, which the
// user-interface thread must not wait for. Changes made before the watch is in place are not
// seen: a folder's entries and renames are watched apart (FolderWatcher), at once.
//
// Ownership: the object lives on its owner's thread and keeps a worker object on a QThread of
// its own, which owns the inotify descriptor, adds and drops the watches in the order asked
// for and reads the events; results come back as queued calls. A watch's path lookup can wait
// on a mount that stopped answering, so the destructor waits for nothing: the worker and its
// thread end on their own once the calls before them are done.
class ContentWatch : public QObject {
    Q_OBJECT
public:
    explicit ContentWatch(QObject* parent = nullptr);
    ~ContentWatch() override;

    // Raw paths; cheap, the work is queued for the worker.
    void watch(const QByteArray& path);
    void unwatch(const QByteArray& path);

signals:
    // Changes inside folder are seen from now on.
    void watching(const QByteArray& folder);
    // Raw names of entries of folder written to or given new attributes.
    void touched(const QByteArray& folder, const QList<QByteArray>& names);
    // The kernel's queue overflowed: any folder's entries may have changed.
    void lost();

private:
    class Worker;
    struct Link;
    std::shared_ptr<Link> link_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
};
