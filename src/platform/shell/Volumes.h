#pragma once

#include "MountProbes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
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
    bool responding = true; // false: its file system did not answer its probe in time
    qint64 capacity = -1;   // bytes the file system holds; -1 when not known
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
// and removable drives told from sysfs. Each volume is probed (MountProbes), all at once, and
// waited for at most waitMs: one whose probe has been out for kMountDeadlineMs is listed as
// not responding; a local one whose mount point is not a folder (a bind-mounted file) or
// cannot be reached is left out. Blocks at most waitMs: call on a worker thread.
QList<Volume> ListVolumes(int waitMs = kMountDeadlineMs);

// The names of the entries of folder (a canonical path) that have a file system mounted on
// them, whatever its type. Reads /proc/self/mountinfo again only when the kernel says the
// table changed; no other I/O. Any thread.
QSet<QByteArray> MountedEntriesIn(const QByteArray& folder);

// The shown name of a volume: "/" for the root, else its label or the last component of its
// mount point, followed by the mount point in parentheses. Pure.
QString VolumeDisplayName(const Volume& volume);

// The freedesktop icon name for a volume's kind. Pure.
QString VolumeIconName(const Volume& volume);
