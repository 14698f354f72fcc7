/*
 * Turns the kernel's mount table into the short list of volumes a user sees. The text is parsed
 * into mount entries, SelectVolumes filters them by the table alone, and ListVolumes then probes
 * the chosen mount points with a time limit and adds labels and the removable kind from /dev and
 * /sys. Apart from that, MountedEntriesIn keeps a copy of the mount points for the whole process,
 * guarded by a mutex and read again when the kernel reports a change, to tell which entries of a
 * folder are mount points.
 */
#include "Volumes.h"

#include "NamespaceFiles.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// "\040" and the like stand for bytes that would break the line into fields.
QByteArray decodeOctalEscapes(const QByteArray& field) {
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // i + 3 is the index of the last digit, so an escape cut off by the end of the field is
        // copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // In "My\040Disk" the digits 040 are 32, a space, and i moves on to the last digit.
            // "\999" is not octal and "\777" is 511, too large for a byte: both stay unchanged.
            if (ok && digits.size() == 3 && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Matches whole type names, so a FUSE type that is not listed counts as real. SelectVolumes picks
// the root without this test, so a system running on an overlay still shows "/".
bool isPseudoType(const QByteArray& type) {
    static const QSet<QByteArray> pseudo = {"proc",
                                            "sysfs",
                                            "devtmpfs",
                                            "devpts",
                                            "tmpfs",
                                            "ramfs",
                                            "cgroup",
                                            "cgroup2",
                                            "securityfs",
                                            "pstore",
                                            "debugfs",
                                            "tracefs",
                                            "configfs",
                                            "fusectl",
                                            "mqueue",
                                            "hugetlbfs",
                                            "bpf",
                                            "autofs",
                                            "binfmt_misc",
                                            "efivarfs",
                                            "rpc_pipefs",
                                            "nsfs",
                                            "selinuxfs",
                                            "overlay",
                                            "squashfs",
                                            "nfsd",
                                            "devfs",
                                            "usbfs",
                                            "fuse.portal",
                                            "fuse.gvfsd-fuse",
                                            "fuse.lxcfs",
                                            "fuse.snapfuse",
                                            "fuse.gvfs-fuse-daemon",
                                            "fuse.xdg-document-portal",
                                            "aufs",
                                            "shiftfs",
                                            "rootfs"};
    return pseudo.contains(type);
}

bool isNetworkType(const QByteArray& type) {
    static const QSet<QByteArray> network = {"nfs",
                                             "nfs4",
                                             "cifs",
                                             "smb3",
                                             "smbfs",
                                             "ncpfs",
                                             "afs",
                                             "9p",
                                             "davfs",
                                             "ceph",
                                             "glusterfs",
                                             "lustre",
                                             "fuse.sshfs",
                                             "fuse.rclone",
                                             "fuse.s3fs",
                                             "fuse.glusterfs",
                                             "fuse.ceph",
                                             "fuse.davfs2",
                                             "fuse.curlftpfs",
                                             "sshfs"};
    return network.contains(type);
}

// The added slash keeps siblings apart: "/media" covers "/media/usb" but not "/media2". folder
// must come without a slash at its end.
bool isBelow(const QByteArray& path, const QByteArray& folder) {
    return path == folder || path.startsWith(folder + '/');
}

bool isSystemFolder(const QByteArray& mountPoint) {
    // Must come first: /run/media lies below /run, which the loop rejects, yet it is where
    // desktops mount removable drives.
    if (isBelow(mountPoint, "/run/media"))
        return false;
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/snap",
                               "/var/lib/docker", "/var/lib/snapd"}) {
        if (isBelow(mountPoint, folder))
            return true;
    }
    // A hidden folder anywhere in the path, as in "/home/u/.cache/x", makes the mount a system
    // one.
    return mountPoint.contains("/.");
}

Volume toVolume(const MountEntry& mount) {
    Volume volume;
    volume.mountPoint = mount.mountPoint;
    volume.fsType = mount.fsType;
    volume.source = mount.source;
    // The network test goes first, so a share mounted below /media is a network volume and not a
    // removable one.
    if (isNetworkType(mount.fsType))
        volume.kind = Volume::Kind::Network;
    else if (isBelow(mount.mountPoint, "/media") || isBelow(mount.mountPoint, "/run/media"))
        volume.kind = Volume::Kind::Removable;
    return volume;
}

QByteArray canonicalPath(const QByteArray& path) {
    // With a null buffer realpath allocates the result with malloc, so it has to be released with
    // free. A path that does not resolve gives an empty array, which callers take as failure.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// "\x20" in the names of /dev/disk/by-label stands for one byte.
QByteArray decodeHexEscapes(const QByteArray& name) {
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // "USB\x20Key" becomes "USB Key": hex 20 is 32, and i moves on to the second digit.
        // Anything that is not two hex digits is copied as it stands.
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x') {
            bool ok = false;
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += name.at(i);
    }
    return out;
}

// Canonical device path -> label.
QHash<QByteArray, QString> readLabels() {
    QHash<QByteArray, QString> labels;
    const QByteArray folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The entries are links named after the label. Resolving them gives the same form of
        // device path that ListVolumes looks up, so a source written as a /dev/mapper link finds
        // its label too.
        const QByteArray device = canonicalPath(folder + '/' + name);
        if (!device.isEmpty())
            labels.insert(device, QString::fromUtf8(decodeHexEscapes(name)));
    }
    ::closedir(dir);
    return labels;
}

bool readsOne(const QByteArray& path) {
    // sysfs ends the value with a newline, which would spoil the comparison.
    return ReadSmallFile(path, 8).trimmed() == "1";
}

// Whether the block device is a removable drive or sits on a USB bus.
bool isRemovableDevice(const QByteArray& devicePath) {
    struct stat st;
    // st_rdev names a device just for device nodes, so anything else is turned away before its
    // numbers are used. An empty path fails here as well.
    if (::stat(devicePath.constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    // For device 8:1 this resolves the link /sys/dev/block/8:1 to the device's place in the
    // hardware tree, a path that names the buses above it.
    const QByteArray sysPath =
        canonicalPath("/sys/dev/block/" + QByteArray::number(major(st.st_rdev)) + ':' +
                      QByteArray::number(minor(st.st_rdev)));
    if (sysPath.isEmpty())
        return false;
    // USB hard disks often report 0 in their removable flag, so the bus is checked before the
    // flag.
    if (sysPath.contains("/usb"))
        return true;
    if (readsOne(sysPath + "/removable"))
        return true;
    // A partition: the flag is the whole disk's.
    const qsizetype slash = sysPath.lastIndexOf('/');
    // For a path ending in "/sda/sda1" this reads "/sda/removable".
    return slash > 0 && readsOne(sysPath.left(slash) + "/removable");
}

} // namespace

QList<MountEntry> ParseMountInfo(const QByteArray& text) {
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The six leading fields are fixed, but a varying number of optional ones follows, ended
        // by "-". In "25 1 8:2 / /home rw shared:1 - ext4 /dev/sda2 rw" the dash is at 7, so the
        // type is at 8 and the source at 9.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        // Without optional fields the dash is at 6 and type, source and options follow, which
        // makes ten fields the least a whole line can have.
        if (fields.size() < 10 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry mount;
        bool idOk = false;
        bool parentOk = false;
        mount.id = fields.at(0).toInt(&idOk);
        mount.parentId = fields.at(1).toInt(&parentOk);
        mount.device = fields.at(2);
        // Decoding has to wait until the line is split, or a decoded space would add a field.
        mount.root = decodeOctalEscapes(fields.at(3));
        mount.mountPoint = decodeOctalEscapes(fields.at(4));
        mount.fsType = decodeOctalEscapes(fields.at(dash + 1));
        mount.source = decodeOctalEscapes(fields.at(dash + 2));
        if (!idOk || !parentOk || !mount.mountPoint.startsWith('/'))
            continue;
        mounts << mount;
    }
    return mounts;
}

// Works on the table alone and does no I/O, so a dead mount cannot block it. The result is never
// empty, and "/" comes first.
QList<Volume> SelectVolumes(const QList<MountEntry>& mounts) {
    // A mount is out of sight when another is stacked on the same point on top of it, or
    // when the mount it sits in is out of sight.
    QHash<int, qsizetype> indexOfId;
    for (qsizetype i = 0; i < mounts.size(); ++i)
        indexOfId.insert(mounts[i].id, i);
    QList<bool> covered(mounts.size(), false);
    for (const MountEntry& mount : mounts) {
        const auto parent = indexOfId.constFind(mount.parentId);
        // With mount 30 on /mnt and mount 41 on /mnt with parent 30, 41 lies on top and 30 is
        // covered. The id test keeps a mount that names itself as parent from covering itself.
        if (parent != indexOfId.constEnd() && mounts[*parent].mountPoint == mount.mountPoint &&
            mounts[*parent].id != mount.id)
            covered[*parent] = true;
    }
    // Climbs from the mount through its parents until one is covered or the parent is not in the
    // table. With 30 covered, a mount at /mnt/a whose parent is 30 is hidden too.
    auto hidden = [&](qsizetype index) {
        QSet<int> seen; // a malformed table must not loop
        while (index >= 0 && !seen.contains(mounts[index].id)) {
            if (covered[index])
                return true;
            seen.insert(mounts[index].id);
            const auto parent = indexOfId.constFind(mounts[index].parentId);
            index = parent == indexOfId.constEnd() ? -1 : *parent;
        }
        return false;
    };

    QList<Volume> volumes;
    QSet<QByteArray> shown; // device + root of what a volume already shows
    // The same file system mounted in a second place has the same key and is left out. Another
    // folder or subvolume of it has a different root, so it counts as a volume of its own.
    auto key = [](const MountEntry& mount) {
        return mount.device + '\n' + mount.root;
    };

    qsizetype rootIndex = -1;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        // When several mounts on "/" are in sight, the last one in the table wins.
        if (mounts[i].mountPoint == "/" && !hidden(i))
            rootIndex = i;
    }
    if (rootIndex >= 0) {
        volumes << toVolume(mounts[rootIndex]);
        shown.insert(key(mounts[rootIndex]));
    } else {
        // A table that is empty or has no root in sight still gives a plain "/" entry.
        Volume root;
        root.mountPoint = "/";
        volumes << root;
    }
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const MountEntry& mount = mounts[i];
        if (i == rootIndex || mount.mountPoint == "/" || hidden(i) || isPseudoType(mount.fsType) ||
            isSystemFolder(mount.mountPoint) || shown.contains(key(mount)))
            continue;
        // Entered after the filters have passed, so a mount in a system folder does not keep the
        // same file system from showing where a user would look for it. Among equals, the first in
        // the table is kept.
        shown.insert(key(mount));
        volumes << toVolume(mount);
    }
    return volumes;
}

QList<Volume> ListVolumes(int waitMs) {
    QList<Volume> volumes =
        SelectVolumes(ParseMountInfo(ReadSmallFile("/proc/self/mountinfo", 4 << 20)));
    QList<QByteArray> mountPoints;
    for (const Volume& volume : volumes)
        mountPoints << volume.mountPoint;
    // Answers are matched to volumes by index, so mountPoints must hold one path for each volume,
    // in the same order.
    const QList<MountAnswer> answers = AskMounts(mountPoints, waitMs);
    const QHash<QByteArray, QString> labels = readLabels();
    QList<Volume> result;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        Volume& volume = volumes[i];
        const MountAnswer& answer = answers[i];
        // Set apart from Failed: a volume that did not answer in time stays in the list and is
        // marked, while a local one that failed may be dropped below.
        volume.responding = answer.state != MountAnswer::State::NotResponding;
        if (answer.state == MountAnswer::State::Answered)
            volume.capacity = answer.capacity;
        // Network volumes skip all of this: they stay listed even when the probe failed, and they
        // get no label.
        if (volume.kind != Volume::Kind::Network) {
            // A mount point that is not a folder, such as a single file bound to another place,
            // cannot be opened as a volume and counts as unreachable.
            const bool unreachable =
                answer.state == MountAnswer::State::Failed ||
                (answer.state == MountAnswer::State::Answered && !S_ISDIR(answer.st.st_mode));
            if (volume.mountPoint != "/" && unreachable)
                continue;
            if (volume.source.startsWith("/dev/")) {
                const QByteArray device = canonicalPath(volume.source);
                volume.label = labels.value(device);
                // Volumes below /media are removable already and need no look into sysfs. "/"
                // stays a disk even when the system runs from a USB stick.
                if (volume.kind == Volume::Kind::Disk && volume.mountPoint != "/" &&
                    isRemovableDevice(device))
                    volume.kind = Volume::Kind::Removable;
            }
        }
        result << volume;
    }
    return result;
}

QSet<QByteArray> MountedEntriesIn(const QByteArray& folder) {
    // Never destroyed: workers may ask while the process ends.
    struct Table {
        std::mutex mutex;
        int fd = -1;
        bool read = false;
        QSet<QByteArray> mountPoints;
    };
    static Table* const table = new Table;
    const std::lock_guard lock(table->mutex);
    // The file stays open between calls because the kernel tracks changes for each open file; a
    // fresh one would not report what happened before it was opened. A failed open is tried again
    // on the next call.
    if (table->fd < 0)
        table->fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // The first successful read must not wait for a change to be flagged.
    bool changed = !table->read;
    if (table->fd >= 0 && !changed) {
        // The kernel flags the file when a mount comes or goes, once per change.
        pollfd poll = {table->fd, POLLPRI, 0};
        // A timeout of 0 only asks for the state and returns at once, so the lock is not held
        // while waiting for a mount.
        changed = ::poll(&poll, 1, 0) > 0 && (poll.revents & (POLLPRI | POLLERR));
    }
    // The descriptor is at the end of the file after the last read, so it has to go back to the
    // start. When nothing changed or the file cannot be opened, the set from before is used.
    if (changed && table->fd >= 0 && ::lseek(table->fd, 0, SEEK_SET) == 0) {
        QByteArray text;
        char buffer[65536];
        ssize_t n;
        // The kernel may hand out the table in pieces, so one read is not enough even when the
        // buffer is larger than the text.
        while ((n = ::read(table->fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        table->mountPoints.clear();
        for (const MountEntry& mount : ParseMountInfo(text))
            table->mountPoints.insert(mount.mountPoint);
        table->read = true;
    }
    // "/media" becomes "/media/", while "/" already ends in a slash and stays as it is.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    QSet<QByteArray> names;
    for (const QByteArray& mountPoint : std::as_const(table->mountPoints)) {
        // For "/media/", the mount point "/media/usb" gives "usb"; "/media/usb/x" has a further
        // slash and is skipped, as it belongs to a deeper folder.
        if (mountPoint.size() > prefix.size() && mountPoint.startsWith(prefix) &&
            mountPoint.indexOf('/', prefix.size()) < 0)
            names.insert(mountPoint.mid(prefix.size()));
    }
    return names;
}

QString VolumeDisplayName(const Volume& volume) {
    if (volume.mountPoint == "/")
        return QStringLiteral("/");
    const QString mountPoint = QString::fromUtf8(volume.mountPoint);
    const QString name =
        !volume.label.isEmpty()
            ? volume.label
            : QString::fromUtf8(volume.mountPoint.mid(volume.mountPoint.lastIndexOf('/') + 1));
    // A label "Backup" on /media/u/d1 gives "Backup (/media/u/d1)", and no label gives "d1
    // (/media/u/d1)". Both arguments are filled in by one call, so a "%2" inside a label is not
    // replaced.
    return QStringLiteral("%1 (%2)").arg(name, mountPoint);
}

QString VolumeIconName(const Volume& volume) {
    switch (volume.kind) {
    case Volume::Kind::Removable:
        return QStringLiteral("drive-removable-media");
    case Volume::Kind::Network:
        return QStringLiteral("folder-remote");
    case Volume::Kind::Disk:
        break;
    }
    return QStringLiteral("drive-harddisk");
}
