#include "FolderLister.h"

#include "DirectoryReader.h"
#include "ListPatch.h"
#include "VirtualFolders.h"
#include "platform/process/DetachedWork.h"
#include "platform/process/Heartbeat.h"

#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

ListSnapshotPtr resorted(const ListSnapshotPtr& base, const ListSortOrder& order,
                         const std::vector<quint32>& permutation) {
    auto snapshot = std::make_shared<ListSnapshot>();
    snapshot->folder = base->folder;
    snapshot->order = order;
    snapshot->names = base->names;
    snapshot->extras = base->extras;
    snapshot->items = base->items;
    snapshot->rows.reserve(permutation.size());
    for (quint32 k : permutation)
        snapshot->rows.push_back(base->rows[k]);
    return snapshot;
}

// What the worker keeps between requests: the name order of the listing it made last, when
// that is not sorted by name, so that a patch of it finds its entries without sorting its
// rows again. Worker thread only.
struct WorkerState {
    std::weak_ptr<const ListSnapshot> indexed;
    std::vector<quint32> nameOrder;

    // Null for a listing sorted by name, which needs none.
    const std::vector<quint32>* nameOrderOf(const ListSnapshotPtr& snapshot) {
        if (snapshot->order.column == NameColumn)
            return nullptr;
        if (indexed.lock() != snapshot)
            remember(snapshot, NameOrder(*snapshot));
        return &nameOrder;
    }
    void remember(const ListSnapshotPtr& snapshot, std::vector<quint32> order) {
        indexed = snapshot;
        nameOrder = std::move(order);
    }
};

// Runs on the worker thread. Returns false when the request went stale on the way; post sends
// a partial result on.
bool run(WorkerState& state, const ListRequest& request, const std::function<bool()>& stale,
         const std::function<void(const ListResult&, int)>& post, ListResult& result, int& error) {
    error = 0;
    result.base = request.base ? request.base : EmptySnapshot(request.folder);
    if (!request.read) {
        const std::vector<quint32> order = SortedOrder(*result.base, request.order);
        if (stale())
            return false;
        result.snapshot = resorted(result.base, request.order, order);
        auto change = std::make_shared<ListChange>(Reordered(order));
        if (state.indexed.lock() == result.base && request.order.column != NameColumn) {
            std::vector<quint32> nameOrder = state.nameOrder;
            for (quint32& row : nameOrder)
                row = quint32(change->oldToNew[row]);
            state.remember(result.snapshot, std::move(nameOrder));
        }
        result.change = std::move(change);
        return true;
    }
    if (!request.names.isEmpty() && request.folder.isFileSystem()) {
        std::vector<std::optional<DirectoryEntry>> entries;
        error = StatEntriesIn(request.folder.path(), request.names, entries);
        // A folder that cannot be opened any more is read as a whole, which says why.
        if (error == 0) {
            ListPatch patch =
                PatchListing(*result.base, state.nameOrderOf(result.base), request.filter,
                             request.names, entries, request.renamedFrom, request.renamedTo);
            if (patch.snapshot->order.column != NameColumn)
                state.remember(patch.snapshot, std::move(patch.nameOrder));
            result.snapshot = std::move(patch.snapshot);
            result.change = std::make_shared<const ListChange>(std::move(patch.change));
            return !stale();
        }
    }
    ListBuilder builder(request.folder, request.filter);
    bool grown = false; // result.base holds the first rows of this read
    if (request.folder.isVirtual()) {
        for (const VirtualItem& item : ListVirtualFolder(request.folder))
            builder.add(item);
    } else if (request.folder.isFileSystem()) {
        // The first rows of a big folder are shown while the rest is read.
        bool early = result.base->rows.empty();
        DirectoryReadOptions options;
        error = ReadDirectory(request.folder.path(), options, [&](QList<DirectoryEntry>&& batch) {
            if (stale())
                return false;
            for (const DirectoryEntry& entry : batch)
                builder.add(entry);
            if (early && batch.size() >= options.batchSize) {
                early = false;
                ListResult first;
                first.base = result.base;
                first.snapshot = builder.peek(request.order);
                first.change =
                    std::make_shared<const ListChange>(InsertAll(first.snapshot->size()));
                first.partial = true;
                post(first, 0);
                result.base = first.snapshot;
                grown = true;
            }
            return true;
        });
    }
    if (stale())
        return false;
    result.snapshot = builder.finish(request.order);
    if (stale())
        return false;
    result.change = std::make_shared<const ListChange>(
        grown
            ? GrownListing(*result.base, *result.snapshot)
            : DiffListings(*result.base, *result.snapshot, request.renamedFrom, request.renamedTo));
    return !stale();
}

} // namespace

// The queue of one worker thread and what the thread keeps, shared by the lister and the
// thread.
struct ListerWorker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool closed = false;  // the lister dropped this worker: end once the task running returns
    bool running = false; // a task runs now
    Heartbeat heartbeat;
    WorkerState state; // the worker thread's only

    static std::shared_ptr<ListerWorker> start() {
        auto worker = std::make_shared<ListerWorker>();
        StartDetached("FolderLister", [worker] { worker->serve(); });
        return worker;
    }
    void serve() {
        const Heartbeat::Scope beating(heartbeat);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closed || !tasks.empty(); });
            if (closed)
                return;
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
            lock.unlock();
            Beat();
            task();
            lock.lock();
            running = false;
        }
    }
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        wake.notify_one();
    }
    bool busy() {
        const std::lock_guard lock(mutex);
        return running || !tasks.empty();
    }
    void close() {
        const std::lock_guard lock(mutex);
        closed = true;
        tasks.clear();
        wake.notify_one();
    }
};

FolderLister::FolderLister(QObject* parent)
    : QObject(parent)
    , worker_(ListerWorker::start())
    , latest_(std::make_shared<std::atomic<quint64>>(0))
    , progressTimer_(new QTimer(this)) {
    progressTimer_->setInterval(kStallMs / 4);
    connect(progressTimer_, &QTimer::timeout, this, &FolderLister::checkProgress);
}

FolderLister::~FolderLister() {
    latest_->store(~quint64(0));
    worker_->close();
}

void FolderLister::start(const ListRequest& request) {
    const quint64 generation = ++generation_;
    latest_->store(generation);
    busy_ = true;
    // The worker may be waiting in the kernel for an earlier request: do not queue behind it.
    if (worker_->busy()) {
        worker_->close();
        worker_ = ListerWorker::start();
    }
    lastBeats_ = worker_->heartbeat.beats();
    sinceBeat_.start();
    progressTimer_->start();
    setResponding(true);
    const std::shared_ptr<std::atomic<quint64>> latest = latest_;
    const QPointer<FolderLister> self(this);
    ListerWorker* worker = worker_.get(); // the task runs on it, so it lives while it runs
    worker_->post([request, generation, latest, self, worker] {
        const auto stale = [&] {
            return latest->load() != generation;
        };
        if (stale())
            return;
        const auto post = [self, generation](const ListResult& result, int error) {
            PostToGuiThread([self, generation, result, error] {
                if (self)
                    self->deliver(generation, result, error);
            });
        };
        ListResult result;
        int error = 0;
        if (!run(worker->state, request, stale, post, result, error))
            return;
        post(result, error);
        // The next patch of this listing finds its entries at once.
        if (request.folder.isFileSystem() && !stale())
            worker->state.nameOrderOf(result.snapshot);
    });
}

void FolderLister::endRequest() {
    busy_ = false;
    progressTimer_->stop();
    setResponding(true);
}

void FolderLister::checkProgress() {
    const quint64 beats = worker_->heartbeat.beats();
    if (beats != lastBeats_) {
        lastBeats_ = beats;
        sinceBeat_.start();
        setResponding(true);
    } else if (sinceBeat_.elapsed() >= kStallMs) {
        setResponding(false);
    }
}

void FolderLister::setResponding(bool responding) {
    if (responding == responding_)
        return;
    responding_ = responding;
    emit respondingChanged(responding);
}

void FolderLister::cancel() {
    latest_->store(++generation_);
    endRequest();
}

void FolderLister::deliver(quint64 generation, const ListResult& result, int error) {
    if (generation != generation_)
        return;
    if (result.partial) {
        emit listed(result);
        return;
    }
    endRequest();
    emit listed(result);
    emit finished(error);
}
