#pragma once

#include "ListDiff.h"
#include "ListRows.h"
#include "ShellLocation.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QTimer;
struct ListerWorker;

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
// Ownership: the lister owns one worker thread, which is never joined (DetachedWork): a read
// may wait in the kernel for good on a mount that stopped answering. Requests go to the worker
// through a queue; a request that comes while the worker is still busy goes to a fresh worker,
// and the old one ends once its call returns. Results come back to the GUI thread posted, and
// the lister emits them. Each request has a generation; starting one makes all earlier ones
// stale: the worker stops a stale read at its next batch (an atomic compare), and the lister
// drops any result of a stale generation that was already on its way.
//
// The worker beats a heartbeat as its calls return. A request whose worker has not beaten for
// kStallMs is not responding (respondingChanged(false)) until the worker beats again or the
// request ends.
class FolderLister : public QObject {
    Q_OBJECT
public:
    static constexpr int kStallMs = 1000;

    explicit FolderLister(QObject* parent = nullptr);
    // Drops the worker without waiting for it.
    ~FolderLister() override;

    // Starts a request, dropping any earlier one. O(1) on the calling (owning) thread.
    void start(const ListRequest& request);
    // Drops the request in progress; no more signals come for it.
    void cancel();
    bool isBusy() const { return busy_; }
    // False while the request in progress has made no progress for kStallMs.
    bool isResponding() const { return responding_; }

signals:
    // The listing of the latest request; then finished() follows at once, unless the result
    // is partial. On a read error the listing holds what could be read (nothing, when the
    // folder could not be opened).
    void listed(const ListResult& result);
    // 0, or the errno of the failure to read the folder.
    void finished(int error);
    void respondingChanged(bool responding);

private:
    void deliver(quint64 generation, const ListResult& result, int error);
    void checkProgress();
    void setResponding(bool responding);
    void endRequest();

    std::shared_ptr<ListerWorker> worker_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    quint64 generation_ = 0;
    bool busy_ = false;
    bool responding_ = true;
    QTimer* progressTimer_;
    quint64 lastBeats_ = 0;
    QElapsedTimer sinceBeat_;
};
