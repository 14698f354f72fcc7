/*
 * Reads what the file system knows of one entry, turns it into text fit for display, and writes
 * changed permission bits back. ReadItemDetails looks at the entry itself first and, for a link,
 * at its target, then fills most fields from whichever of the two it could reach. System calls get
 * the raw path bytes; ShownText is a one-way, lossy step for display only. Nothing is kept between
 * calls, so each one sees the disk as it is then. Failures come back as empty values, plain
 * numbers or an errno.
 */
#include "ItemDetails.h"

#include <QFile>
#include <QMimeDatabase>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The division drops what is below a millisecond: 12 s and 345,678,901 ns give 12345 ms.
QDateTime fromStatx(const struct statx_timestamp& t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    // A lookup without a match also returns 0 but leaves found null, so both are tested. A record
    // too big for the buffer is an error and falls back to the number.
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    struct group gr;
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QByteArray readLink(const QByteArray& path) {
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        // readlink cuts a long target without saying so. A count equal to the buffer size may
        // therefore be a cut one, and the read is repeated with twice the room, 4096 then 8192.
        if (n < target.size()) {
            target.truncate(n);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

QString mimeComment(const char* name) {
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(name)).comment();
}

} // namespace

QString ShownText(const QByteArray& raw) {
    return QString::fromUtf8(raw);
}

QString TypeNameOf(const QByteArray& path, quint32 mode) {
    if (S_ISDIR(mode))
        return mimeComment("inode/directory");
    if (S_ISCHR(mode))
        return mimeComment("inode/chardevice");
    if (S_ISBLK(mode))
        return mimeComment("inode/blockdevice");
    if (S_ISFIFO(mode))
        return mimeComment("inode/fifo");
    if (S_ISSOCK(mode))
        return mimeComment("inode/socket");
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path.
    const QString name = ShownText(path.mid(path.lastIndexOf('/') + 1));
    QMimeDatabase mimes;
    // O_NONBLOCK: should the entry have become a pipe meanwhile, the open must not wait.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        struct stat st;
        QFile file;
        // The mode passed in may be outdated, so the opened file is checked again. Once the QFile
        // has taken the descriptor it closes it; the close below serves the other cases.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            return mimes.mimeTypeForFileNameAndData(name, &file).comment();
        }
        ::close(fd);
    }
    return mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

ItemDetails ReadItemDetails(const QByteArray& path) {
    ItemDetails details;
    details.path = path;
    const qsizetype slash = path.lastIndexOf('/');
    details.name = ShownText(slash >= 0 ? path.mid(slash + 1) : path);
    // For "/etc" the slash is at 0 and the location is "/", not an empty text; "/home/a" gives
    // "/home".
    details.location = ShownText(slash > 0 ? path.left(slash) : QByteArray("/"));
    if (path == "/")
        details.name = QStringLiteral("/");

    struct statx own;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, mask, &own) != 0)
        return details;
    details.exists = true;
    struct statx shown = own;
    if (S_ISLNK(own.stx_mode)) {
        details.isSymlink = true;
        details.linkTarget = readLink(path);
        // Following the link fails when its target cannot be reached; the link's own data then
        // stands in, so dates and owner are still shown.
        if (::statx(AT_FDCWD, path.constData(), 0, mask, &shown) != 0) {
            details.isBrokenLink = true;
            shown = own;
        }
    }
    details.mode = shown.stx_mode;
    details.isFolder = !details.isSymlink && S_ISDIR(own.stx_mode);
    if (details.isBrokenLink)
        details.typeName = mimeComment("inode/symlink");
    else
        details.typeName = TypeNameOf(path, shown.stx_mode);
    if (!details.isBrokenLink && !S_ISDIR(shown.stx_mode))
        details.size = qint64(shown.stx_size);
    // Some file systems set the flag yet give no time at all.
    if ((shown.stx_mask & STATX_BTIME) &&
        (shown.stx_btime.tv_sec != 0 || shown.stx_btime.tv_nsec != 0))
        details.created = fromStatx(shown.stx_btime);
    details.modified = fromStatx(shown.stx_mtime);
    details.accessed = fromStatx(shown.stx_atime);
    details.ownerId = shown.stx_uid;
    details.groupId = shown.stx_gid;
    details.owner = userName(shown.stx_uid);
    details.group = groupName(shown.stx_gid);
    return details;
}

bool MayChangePermissions(uint ownerId) {
    const uid_t me = ::geteuid();
    return me == 0 || me == ownerId;
}

int ChangePermissions(const QByteArray& path, quint32 chosen, quint32 changedBits) {
    changedBits &= 0777;
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    const mode_t now = st.st_mode & 07777;
    // With 04755 on disk, chosen 0775 and changedBits 0022, the result is 04775: group write is
    // added and the set-user-ID bit stays.
    const mode_t wanted = (now & ~changedBits) | (chosen & changedBits);
    if (wanted == now)
        return 0;
    if (::chmod(path.constData(), wanted) != 0)
        return errno;
    return 0;
}
