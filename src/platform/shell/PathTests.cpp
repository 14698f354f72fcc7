/*
 * Asks the file system about a path, either directly on the calling thread or through CallBriefly,
 * which bounds the wait by kBriefWaitMs. ReadPathKind and ReadFolderSpace run the direct tests as
 * such work. ReadFolderSpace also keeps a table of reads that overran the wait, so that later
 * askers join a read in progress instead of starting another.
 */
#include "PathTests.h"

#include "platform/process/DetachedWork.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <sys/stat.h>
#include <sys/statvfs.h>

bool IsExistingFolder(const QByteArray& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const QByteArray& path) {
    struct stat st;
    // lstat finds a dangling link itself, where stat would fail on its missing target.
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    return !IsExistingFolder(path);
}

qint64 AvailableSpace(const QByteArray& path) {
    struct statvfs fs;
    if (path.isEmpty() || ::statvfs(path.constData(), &fs) != 0)
        return -1;
    // Blocks are counted in units of f_frsize: 1000 free blocks of 4096 bytes give 4096000.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

qint64 FileSize(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

std::optional<PathKind> ReadPathKind(const QByteArray& path) {
    return CallBriefly<PathKind>(
        [path] {
            return IsExistingFolder(path) ? PathKind::Folder
                   : IsExistingFile(path) ? PathKind::File
                                          : PathKind::Missing;
        },
        kBriefWaitMs, {});
}

QString NotRespondingText(const QByteArray& path) {
    QByteArray name = path;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    // "/mnt/nas/" gives "nas"; "/" leaves no name, so the whole path is shown.
    name = name.mid(name.lastIndexOf('/') + 1);
    return QCoreApplication::translate("PathTests", "%1 is not responding")
        .arg(QString::fromUtf8(name.isEmpty() ? path : name));
}

std::optional<FolderSpace> ReadFolderSpace(const QByteArray& path,
                                           std::function<void(const FolderSpace&)> late) {
    using Waiters = QList<std::function<void(const FolderSpace&)>>;
    // An entry exists only while an overdue read is out, and its presence is what makes a later
    // call return without waiting.
    static QHash<QByteArray, Waiters> out; // reads still out, by path; GUI thread only
    if (const auto found = out.find(path); found != out.end()) {
        found->append(std::move(late));
        return std::nullopt;
    }
    const std::optional<FolderSpace> space = CallBriefly<FolderSpace>(
        [path] {
            FolderSpace read;
            read.isFolder = IsExistingFolder(path);
            if (read.isFolder)
                read.available = AvailableSpace(path);
            return read;
        },
        kBriefWaitMs,
        [path](FolderSpace read) {
            // take removes the entry before the waiters run, so one that asks for the same path
            // again starts a new read.
            for (const auto& waiter : out.take(path))
                waiter(read);
        });
    // Only a read that missed the wait is entered; an answer in time is returned and late is not
    // called.
    if (!space)
        out[path].append(std::move(late));
    return space;
}
