#include "FolderLister.h"

#include "DirectoryReader.h"
#include "VirtualFolders.h"

namespace {

ListSnapshotPtr resorted(const ListSnapshotPtr& base, const ListSortOrder& order,
                         const std::vector<quint32>& permutation) {
    auto snapshot = std::make_shared<ListSnapshot>();
    snapshot->folder = base->folder;
    snapshot->order = order;
    snapshot->names = base->names;
    snapshot->items = base->items;
    snapshot->rows.reserve(permutation.size());
    for (quint32 k : permutation)
        snapshot->rows.push_back(base->rows[k]);
    return snapshot;
}

// Runs on the worker thread. Returns false when the request went stale on the way.
bool runRequest(const ListRequest& request, const std::function<bool()>& stale, ListResult& result,
                int& error) {
    error = 0;
    result.base = request.base ? request.base : EmptySnapshot(request.folder);
    if (!request.read) {
        const std::vector<quint32> order = SortedOrder(*result.base, request.order);
        if (stale())
            return false;
        result.snapshot = resorted(result.base, request.order, order);
        result.change = std::make_shared<const ListChange>(Reordered(order));
        return true;
    }
    ListBuilder builder(request.folder, request.filter);
    if (request.folder.isVirtual()) {
        for (const VirtualItem& item : ListVirtualFolder(request.folder))
            builder.add(item);
    } else if (request.folder.isFileSystem()) {
        error = ReadDirectory(request.folder.path(), {}, [&](QList<DirectoryEntry>&& batch) {
            if (stale())
                return false;
            for (const DirectoryEntry& entry : batch)
                builder.add(entry);
            return true;
        });
    }
    if (stale())
        return false;
    result.snapshot = builder.finish(request.order);
    if (stale())
        return false;
    result.change = std::make_shared<const ListChange>(
        DiffListings(*result.base, *result.snapshot, request.renamedFrom, request.renamedTo));
    return !stale();
}

} // namespace

FolderLister::FolderLister(QObject* parent)
    : QObject(parent)
    , latest_(std::make_shared<std::atomic<quint64>>(0)) {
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
            ListResult result;
            int error = 0;
            if (!runRequest(request, stale, result, error))
                return;
            // The lister outlives the worker's work: its destructor waits for the thread.
            QMetaObject::invokeMethod(
                this, [this, generation, result, error] { deliver(generation, result, error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void FolderLister::cancel() {
    latest_->store(++generation_);
    busy_ = false;
}

void FolderLister::deliver(quint64 generation, const ListResult& result, int error) {
    if (generation != generation_)
        return;
    busy_ = false;
    emit listed(result);
    emit finished(error);
}
