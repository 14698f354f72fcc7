#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the properties window shows of one item. For a symbolic link the dates, owner,
// permissions and size are those of what it points to (chmod acts there too), and the link's
// own text is in linkTarget.
struct ItemDetails {
    QByteArray path;       // raw bytes, used for every call
    QString name;          // shown lossily when not valid UTF-8
    QString location;      // the folder holding the item
    QString typeName;      // the mime type's comment, "Folder", "Broken link"...
    bool exists = false;   // false: the item is gone, nothing else is set
    bool isFolder = false; // a real folder (a link to one is not)
    bool isSymlink = false;
    bool isBrokenLink = false;
    QByteArray linkTarget; // raw text of the link
    quint32 mode = 0;      // st_mode of the item, or of the link's target
    qint64 size = -1;      // bytes; -1 for folders and broken links
    QDateTime created;     // invalid when the file system does not keep it
    QDateTime modified;
    QDateTime accessed;
    uint ownerId = 0;
    uint groupId = 0;
    QString owner; // user name, or the number when it has none
    QString group;
};

// Reads the details of the item at path (raw absolute path): a few stat calls, one user and
// group lookup, and for a regular file a read of its first bytes to tell its type. Fine on
// the GUI thread for one item.
ItemDetails ReadItemDetails(const QByteArray& path);

// The name of the type of a file system entry, from its mode and, for a regular file, the
// name and first bytes of the file. Opens nothing but regular files.
QString TypeNameOf(const QByteArray& path, quint32 mode);

// Whether the current user may change the permissions of an item owned by ownerId.
bool MayChangePermissions(uint ownerId);

// Changes the permission bits in changedBits (of 0777) of the item at path to those of
// chosen, leaving all other bits as they are now on disk. Follows a link, as chmod does.
// Returns 0, or the errno of the failure.
int ChangePermissions(const QByteArray& path, quint32 chosen, quint32 changedBits);

// Shown text for a raw name or path: invalid UTF-8 becomes U+FFFD.
QString ShownText(const QByteArray& raw);
