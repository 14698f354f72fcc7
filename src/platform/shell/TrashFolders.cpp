/*
 * Finds the trash folders of the user and of mounted volumes, and turns their info files into
 * entries to show or restore. ListTrash goes from the volumes to their trash folders and on to
 * each info folder; ParseTrashInfo decodes one info file and passes its path to TrashOriginalPath,
 * which works out the place to restore to, if there is one. Paths stay raw bytes throughout. The
 * topDir kept with each trash folder decides how recorded paths are read, and an empty one stands
 * for the home trash.
 */
#include "TrashFolders.h"

#include "DirectoryReader.h"
#include "NamespaceFiles.h"
#include "NamespacePlaces.h"
#include "Volumes.h"

#include <QList>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kInfoSuffix = ".trashinfo";

// The folder may be "/" itself: "/" and ".Trash" give "/.Trash", not "//.Trash".
QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A real folder (not a link to one), optionally owned by the user.
bool isRealFolder(const QByteArray& path, bool mustBeOwn, struct stat* out = nullptr) {
    struct stat st;
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (mustBeOwn && st.st_uid != ::getuid())
        return false;
    if (out)
        *out = st;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray PercentDecode(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Two more bytes must follow: in "%E9" i + 2 is 2, below the size 3, while a final "%E" is
        // copied as it stands.
        if (text.at(i) == '%' && i + 2 < text.size()) {
            const int high = hexValue(text.at(i + 1));
            const int low = hexValue(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                // Skips the digits just used, so that decoded text is not decoded again: "%2541"
                // gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

bool ParseTrashInfo(const QByteArray& text, const QByteArray& topDir, TrashInfo& info) {
    bool inGroup = false;
    bool sawGroup = false;
    QByteArray path;
    QByteArray date;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Each group header switches reading on or off, so a Path in some other group is ignored.
        if (line.startsWith('[')) {
            inGroup = line.trimmed() == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // Not trimmed here, because a file name may end in a space; only the date is trimmed
        // below.
        const QByteArray value = line.mid(equals + 1);
        // The first of each key counts, as in other readers of these files.
        if (key == "Path" && path.isEmpty())
            path = PercentDecode(value);
        else if (key == "DeletionDate" && date.isEmpty())
            date = value.trimmed();
    }
    // "%00" decodes to a NUL byte, which would cut the path short in the C calls that take it.
    if (!sawGroup || path.isEmpty() || path.contains('\0'))
        return false;
    if (topDir.isEmpty() && !path.startsWith('/'))
        return false; // the home trash holds absolute paths only
    info.recordedPath = path;
    // May come out empty, and the result is still true: the entry is listed without a place to go
    // back to.
    info.originalPath = TrashOriginalPath(path, topDir);
    info.deletionDate = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    return true;
}

QByteArray TrashOriginalPath(const QByteArray& recordedPath, const QByteArray& topDir) {
    if (topDir.isEmpty())
        return recordedPath.startsWith('/') ? recordedPath : QByteArray();
    QByteArray below = recordedPath;
    if (below.startsWith('/')) {
        // Meant for the home trash; taken here only where it names a place on this volume.
        const QByteArray top = topDir.endsWith('/') ? topDir : topDir + '/';
        // The closing "/" in top matters: with topDir "/mnt/usb", the path "/mnt/usbkey/a" must
        // not match.
        if (!below.startsWith(top))
            return {};
        below = below.mid(top.size());
    }
    QList<QByteArray> names;
    // "a/./b//c" becomes "a/b/c". A ".." is refused rather than resolved, since it could climb out
    // of topDir.
    for (const QByteArray& name : below.split('/')) {
        if (name == "..")
            return {};
        if (!name.isEmpty() && name != ".")
            names << name;
    }
    // The path named topDir itself, not something below it.
    if (names.isEmpty())
        return {};
    return joined(topDir, names.join('/'));
}

TrashFolder HomeTrashFolder() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to the default below the home folder.
    if (!data.startsWith('/')) {
        const QByteArray home = HomeFolder();
        data = (home == "/" ? QByteArray() : home) + "/.local/share";
    }
    while (data.size() > 1 && data.endsWith('/'))
        data.chop(1);
    return {joined(data, "Trash"), {}};
}

QList<TrashFolder> FindTrashFolders(const QList<QByteArray>& topDirs) {
    QList<TrashFolder> folders;
    QSet<QPair<quint64, quint64>> seen; // device and inode of each trash found
    auto add = [&](const QByteArray& path, const QByteArray& topDir, const struct stat& st) {
        // The home trash is added first, so when a mount's trash is the same folder, the home
        // entry with its empty topDir is the one kept.
        if (seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            return;
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
        folders << TrashFolder{path, topDir};
    };
    struct stat st;
    const TrashFolder home = HomeTrashFolder();
    // stat follows links, so the home trash may be a link to a folder, unlike the trash of a
    // mount.
    if (::stat(home.path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        add(home.path, {}, st);

    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    for (const QByteArray& topDir : topDirs) {
        struct stat shared;
        const QByteArray sharedTrash = joined(topDir, ".Trash");
        // The order of the tests matters: shared is filled only when the first one succeeds, and
        // the sticky bit is read from it next.
        if (isRealFolder(sharedTrash, false, &shared) && (shared.st_mode & S_ISVTX) &&
            isRealFolder(joined(sharedTrash, uid), true, &st))
            add(joined(sharedTrash, uid), topDir, st);
        const QByteArray ownTrash = joined(topDir, ".Trash-" + uid);
        if (isRealFolder(ownTrash, true, &st))
            add(ownTrash, topDir, st);
    }
    return folders;
}

QList<TrashFolder> FindAllTrashFolders() {
    QList<QByteArray> topDirs;
    for (const Volume& volume : ListVolumes()) {
        if (volume.kind != Volume::Kind::Network && volume.responding)
            topDirs << volume.mountPoint;
    }
    return FindTrashFolders(topDirs);
}

QList<TrashEntry> ListTrashFolder(const TrashFolder& trash) {
    QList<TrashEntry> entries;
    const QByteArray infoFolder = joined(trash.path, "info");
    const QByteArray filesFolder = joined(trash.path, "files");
    ReadDirectory(infoFolder, {}, [&](QList<DirectoryEntry>&& batch) {
        for (const DirectoryEntry& info : batch) {
            // A file named just ".trashinfo" would leave an empty name, and the trashed path would
            // then be the files folder itself.
            if (!info.name.endsWith(kInfoSuffix) || info.name.size() == kInfoSuffix.size() ||
                info.isFolder)
                continue;
            const QByteArray name = info.name.chopped(kInfoSuffix.size());
            TrashEntry entry;
            entry.infoPath = joined(infoFolder, info.name);
            entry.trashedPath = joined(filesFolder, name);
            struct stat st;
            // lstat, so that a trashed link whose target no longer exists still counts as present.
            if (::lstat(entry.trashedPath.constData(), &st) != 0)
                continue; // its file is gone: nothing to show or restore
            bool read = false;
            const QByteArray text = ReadSmallFile(entry.infoPath, 64 * 1024, &read);
            // The entry is itself a TrashInfo, so parsing fills its inherited fields directly.
            if (!read || !ParseTrashInfo(text, trash.topDir, entry))
                continue;
            entries << entry;
        }
        return true;
    });
    return entries;
}

QList<TrashEntry> ListTrash() {
    QList<TrashEntry> entries;
    for (const TrashFolder& folder : FindAllTrashFolders())
        entries += ListTrashFolder(folder);
    return entries;
}
