#include "FolderLister.h"

#include "DirectoryReader.h"
#include "ListPatch.h"
#include "VirtualFolders.h"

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

} // namespace

// What the worker keeps between requests: the name order of the listing it made last, so
// that a patch of it finds its entries without sorting the rows again. Worker thread only.
struct FolderLister::WorkerState {
    std::weak_ptr<const ListSnapshot> indexed;
    std::vector<quint32> nameOrder;

    const std::vector<quint32>& nameOrderOf(const ListSnapshotPtr& snapshot) {
        if (indexed.lock() != snapshot)
            remember(snapshot, NameOrder(*snapshot));
        return nameOrder;
    }
    void remember(const ListSnapshotPtr& snapshot, std::vector<quint32> order) {
        indexed = snapshot;
        nameOrder = std::move(order);
    }
};

FolderLister::FolderLister(QObject* parent)
    : QObject(parent)
    , latest_(std::make_shared<std::atomic<quint64>>(0))
    , state_(std::make_shared<WorkerState>()) {
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("FolderLister"));
    thread_.start();
}

FolderLister::~FolderLister() {
    latest_->store(~quint64(0));
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void FolderLister::start(const ListRequest& request) {
    const quint64 generation = ++generation_;
    latest_->store(generation);
    busy_ = true;
    const std::shared_ptr<std::atomic<quint64>> latest = latest_;
    QMetaObject::invokeMethod(
        worker_,
        [this, request, generation, latest] {
            const auto stale = [&] {
                return latest->load() != generation;
            };
            if (stale())
                return;
            // The lister outlives the worker's work: its destructor waits for the thread.
            const auto post = [this, generation](const ListResult& result, int error) {
                QMetaObject::invokeMethod(
                    this, [this, generation, result, error] { deliver(generation, result, error); },
                    Qt::QueuedConnection);
            };
            ListResult result;
            int error = 0;
            if (!run(request, stale, post, result, error))
                return;
            post(result, error);
            // The next patch of this listing finds its entries by name.
            if (request.read && request.names.isEmpty() && request.folder.isFileSystem() &&
                !stale())
                state_->nameOrderOf(result.snapshot);
        },
        Qt::QueuedConnection);
}

bool FolderLister::run(const ListRequest& request, const std::function<bool()>& stale,
                       const std::function<void(const ListResult&, int)>& post, ListResult& result,
                       int& error) {
    error = 0;
    result.base = request.base ? request.base : EmptySnapshot(request.folder);
    if (!request.read) {
        const std::vector<quint32> order = SortedOrder(*result.base, request.order);
        if (stale())
            return false;
        result.snapshot = resorted(result.base, request.order, order);
        auto change = std::make_shared<ListChange>(Reordered(order));
        if (state_->indexed.lock() == result.base) {
            std::vector<quint32> nameOrder = state_->nameOrder;
            for (quint32& row : nameOrder)
                row = quint32(change->oldToNew[row]);
            state_->remember(result.snapshot, std::move(nameOrder));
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
                PatchListing(*result.base, state_->nameOrderOf(result.base), request.filter,
                             request.names, entries, request.renamedFrom, request.renamedTo);
            state_->remember(patch.snapshot, std::move(patch.nameOrder));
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

void FolderLister::cancel() {
    latest_->store(++generation_);
    busy_ = false;
}

void FolderLister::deliver(quint64 generation, const ListResult& result, int error) {
    if (generation != generation_)
        return;
    if (result.partial) {
        emit listed(result);
        return;
    }
    busy_ = false;
    emit listed(result);
    emit finished(error);
}
