/*
 * Finds out where trashed items came from. An item's path leads to its info file, whose text is
 * parsed against the top folder of that trash. ReadTrashedItemsLater does this for many paths on a
 * thread of its own and posts the outcome to the application's thread, where each path is in
 * exactly one of two lists, in the order given.
 */
#include "TrashedItems.h"

#include "platform/shell/TrashFolders.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// The folder relative Path= values start from: none for the home trash, the mount's top
// folder for $topdir/.Trash-$uid and $topdir/.Trash/$uid.
QByteArray topDirOf(const QByteArray& trash) {
    // "/m/.Trash-1000" has the parent "/m", which is the answer. "/m/.Trash/1000" has the parent
    // "/m/.Trash", so one more step up is needed to reach "/m".
    if (trash == HomeTrashFolder().path)
        return {};
    const QByteArray parent = parentOf(trash);
    if (nameOf(trash).startsWith(".Trash-"))
        return parent;
    return parentOf(parent);
}

bool readSmallFile(const QByteArray& path, QByteArray& text) {
    // O_NOFOLLOW makes the open fail when the info file is a symbolic link, so no file elsewhere
    // is read in its place.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char buffer[8192];
    text.clear();
    ssize_t got;
    // An info file is a few lines; one far larger is no info file of ours.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1 << 20))
        text.append(buffer, got);
    ::close(fd);
    // got is 0 only at the end of the file. It is -1 after a read error and above 0 when the size
    // limit of 1 MiB stopped the loop; both count as unreadable.
    return got == 0;
}

} // namespace

bool ReadTrashedItem(const QByteArray& trashedPath, TrashedItem& item) {
    const QByteArray files = parentOf(trashedPath);
    // Only items directly in "files" have an info file: "/t/files/a" belongs to
    // "/t/info/a.trashinfo", while "/t/files/d/a" is refused because its parent is "d".
    if (nameOf(files) != "files")
        return false;
    const QByteArray trash = parentOf(files);
    const QByteArray infoPath = trash + "/info/" + nameOf(trashedPath) + ".trashinfo";
    const QByteArray topDir = topDirOf(trash);
    QByteArray text;
    TrashInfo info;
    if (!readSmallFile(infoPath, text) || !ParseTrashInfo(text, topDir, info))
        return false;
    // Reached only when reading and parsing both succeeded; on failure the caller's item is left
    // as it was.
    item = {trashedPath, infoPath, info.originalPath, topDir, info.recordedPath};
    return true;
}

void ReadTrashedItemsLater(
    const QList<QByteArray>& trashedPaths, QObject* context,
    std::function<void(const QList<TrashedItem>& items, const QList<QByteArray>& unreadable)>
        done) {
    QPointer<QObject> guard(context);
    // The lambda holds copies of everything, as this function returns before the thread is done.
    // The worker only carries guard along and does not look at it.
    QThread* thread = QThread::create([trashedPaths, guard, done = std::move(done)] {
        QList<TrashedItem> items;
        QList<QByteArray> unreadable;
        for (const QByteArray& path : trashedPaths) {
            TrashedItem item;
            if (ReadTrashedItem(path, item))
                items.append(item);
            else
                unreadable.append(path);
        }
        // Back on the GUI thread, where guard may be looked at safely.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, items, unreadable] {
                // With the context gone the outcome is dropped and done is not called.
                if (guard)
                    done(items, unreadable);
            },
            Qt::QueuedConnection);
    });
    // Nobody waits for the thread or keeps a pointer to it, so it deletes itself once finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
