#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The mounted volumes that the Computer folder shows.

// One line of /proc/self/mountinfo, escapes (\040 and the like) decoded to raw bytes.
struct MountEntry {
    int id = 0;
    int parentId = 0;
    QByteArray device;     // "major:minor"
    QByteArray root;       // the folder of the file system that is mounted here ("/" for all)
    QByteArray mountPoint; // where it is mounted
    QByteArray fsType;     // "ext4", "nfs4", "fuse.sshfs", ...
    QByteArray source;     // "/dev/sda1", "server:/export", ...
};

struct Volume {
    enum class Kind { Disk, Removable, Network };
    QByteArray mountPoint;
    QByteArray fsType;
    QByteArray source;
    QString label; // the file system's label; empty when it has none or it is unknown
    Kind kind = Kind::Disk;
};

// Parses the text of /proc/self/mountinfo; malformed lines are left out. Pure.
QList<MountEntry> ParseMountInfo(const QByteArray& text);

// The volumes a user cares about, from the mounts in kernel order: "/" first (always, even
// when its type would be hidden), then disks, removable and network mounts in mount order.
// Leaves out pseudo file systems, mounts hidden below a later mount on the same point,
// system folders (/proc, /sys, /dev, /run except /run/media, snaps), mount points with a
// hidden component (/tmp/.mount_x) and bind mounts of what
// an earlier volume already shows (same device and root). Pure: no I/O, so the kind is told
// from the type and the mount point only.
QList<Volume> SelectVolumes(const QList<MountEntry>& mounts);

// The mounted volumes, read from /proc/self/mountinfo, with labels from /dev/disk/by-label
// and removable drives told from sysfs. Never touches a network mount (a dead server would
// block), but mount points of local volumes that are not folders (bind-mounted files) are
// left out, which takes one stat each. Blocking I/O: call on a worker thread.
QList<Volume> ListVolumes();

// The shown name of a volume: "/" for the root, else its label or the last component of its
// mount point, followed by the mount point in parentheses. Pure.
QString VolumeDisplayName(const Volume& volume);

// The freedesktop icon name for a volume's kind. Pure.
QString VolumeIconName(const Volume& volume);

// The total size in bytes of the volume's file system, or -1 when it cannot be told cheaply
// (network volumes are not asked). Blocking: worker thread.
qint64 VolumeCapacity(const Volume& volume);
