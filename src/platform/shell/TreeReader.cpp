#include "TreeReader.h"

#include "DirectoryReader.h"
#include "VirtualFolders.h"

#include <QMetaObject>
#include <algorithm>

TreeReader::TreeReader(QObject* parent)
    : QObject(parent)
    , stop_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(4);
}

TreeReader::~TreeReader() {
    stop_->store(true);
    pool_.clear();
    pool_.waitForDone();
}

quint64 TreeReader::read(const ShellLocation& folder) {
    return post([folder](int& error, const std::atomic<bool>* stop) {
        return readNow(folder, error, stop);
    });
}

quint64 TreeReader::readNames(const ShellLocation& folder, const QList<QByteArray>& names) {
    return post([folder, names](int& error, const std::atomic<bool>*) {
        std::vector<std::optional<DirectoryEntry>> entries;
        error = StatEntriesIn(folder.path(), names, entries);
        QList<TreeChild> children;
        for (const std::optional<DirectoryEntry>& entry : entries)
            if (entry && entry->isFolder)
                children << TreeChild{folder.child(entry->name), QString::fromUtf8(entry->name),
                                      QStringLiteral("folder"), true};
        return children;
    });
}

quint64
TreeReader::post(std::function<QList<TreeChild>(int& error, const std::atomic<bool>* stop)> work) {
    const quint64 request = ++lastRequest_;
    std::shared_ptr<std::atomic<bool>> stop = stop_;
    pool_.start([this, request, work = std::move(work), stop] {
        int error = 0;
        QList<TreeChild> children = work(error, stop.get());
        if (stop->load())
            return;
        // The destructor waits for this task, so the object is alive while the call is
        // posted; a posted call to an object deleted later is dropped by Qt.
        QMetaObject::invokeMethod(
            this,
            [this, request, children = std::move(children), error] {
                emit childrenRead(request, children, error);
            },
            Qt::QueuedConnection);
    });
    return request;
}

QList<TreeChild> TreeReader::readNow(const ShellLocation& folder, int& error,
                                     const std::atomic<bool>* stop) {
    error = 0;
    QList<TreeChild> children;
    if (folder.isVirtual()) {
        for (const VirtualItem& item : VirtualSubfolders(folder)) {
            children << TreeChild{item.target, item.name, item.iconName,
                                  item.target != ShellLocation::trash()};
        }
        return children;
    }
    if (!folder.isFileSystem())
        return children;
    DirectoryReadOptions options;
    options.foldersOnly = true;
    error = ReadDirectory(folder.path(), options, [&](QList<DirectoryEntry>&& batch) {
        for (const DirectoryEntry& entry : batch) {
            children << TreeChild{folder.child(entry.name), QString::fromUtf8(entry.name),
                                  QStringLiteral("folder"), true};
        }
        return !(stop && stop->load());
    });
    std::sort(children.begin(), children.end(), childLess);
    return children;
}

bool TreeReader::childLess(const TreeChild& a, const TreeChild& b) {
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    if (order != 0)
        return order < 0;
    return a.location.path() < b.location.path(); // names that differ in case or bytes only
}
