#pragma once

#include "ListDiff.h"
#include "ListRows.h"
#include "ShellLocation.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// What a list asks its lister for: read folder (or only re-sort base, or look again at some
// of its entries) and say how base, the listing the list shows now, becomes the new one.
struct ListRequest {
    ShellLocation folder;
    QString filter; // file filter (FileNameMask); ignored in virtual folders
    ListSortOrder order;
    ListSnapshotPtr base; // null: the list shows nothing yet
    bool read = true;     // false: re-sort base, no I/O
    // Raw names of entries of a file-system folder to look at again, one by one, instead of
    // reading the whole folder: base, in its own order, with these entries as they are now.
    QList<QByteArray> names;
    QByteArray renamedFrom; // raw names of an item just renamed in the list, so that
    QByteArray renamedTo;   // it stays the same item
};

struct ListResult {
    ListSnapshotPtr base;     // the listing the change applies to
    ListSnapshotPtr snapshot; // the new listing
    std::shared_ptr<const ListChange> change;
    bool partial = false; // the first rows of a read that goes on; more results follow
};

// Reads the folder of one list on a worker thread of its own: a file-system folder through
// ReadDirectory, a virtual one through ListVirtualFolder; builds, filters and sorts the rows
// there and compares them with what the list shows, so that the GUI thread only applies the
// result. A read of a big folder into an empty list gives its first rows (one batch of the
// reader, sorted) as a partial result at once. A request with names stats those entries
// alone and patches base (PatchListing): O(k) I/O and a copy of the rows, no read. One lister
// per list.
//
// Ownership: the lister owns one QThread and one worker object on it. Requests go to the
// worker as queued calls; results come back to the lister's thread as queued calls, and the
// lister emits them. Each request has a generation; starting one makes all earlier ones
// stale: the worker stops a stale read at its next batch (an atomic compare), and the lister
// drops any result of a stale generation that was already on its way.
class FolderLister : public QObject {
    Q_OBJECT
public:
    explicit FolderLister(QObject* parent = nullptr);
    // Stops the worker and waits for it: a read ends at its next batch of entries, but a
    // virtual folder waiting on a dead network mount holds the wait until it answers.
    ~FolderLister() override;

    // Starts a request, dropping any earlier one. O(1) on the calling (owning) thread.
    void start(const ListRequest& request);
    // Drops the request in progress; no more signals come for it.
    void cancel();
    bool isBusy() const { return busy_; }

signals:
    // The listing of the latest request; then finished() follows at once, unless the result
    // is partial. On a read error the listing holds what could be read (nothing, when the
    // folder could not be opened).
    void listed(const ListResult& result);
    // 0, or the errno of the failure to read the folder.
    void finished(int error);

private:
    struct WorkerState;

    // Runs on the worker thread. Returns false when the request went stale on the way; post
    // sends a partial result on.
    bool run(const ListRequest& request, const std::function<bool()>& stale,
             const std::function<void(const ListResult&, int)>& post, ListResult& result,
             int& error);
    void deliver(quint64 generation, const ListResult& result, int error);

    QThread thread_;
    QObject* worker_ = nullptr;
    std::shared_ptr<std::atomic<quint64>> latest_;
    std::shared_ptr<WorkerState> state_; // worker thread only
    quint64 generation_ = 0;
    bool busy_ = false;
};
