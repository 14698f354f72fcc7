#pragma once

#include "ShellLocation.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One item that a virtual folder (Desktop, Computer, Trash) shows in a list.
struct VirtualItem {
    QString name;         // shown name ("Home", "/", "photo.jpg")
    QString iconName;     // freedesktop icon name
    QString typeName;     // shown in the Type column ("Volume", "Folder", ...)
    ShellLocation target; // where the item is: the folder a double click goes to, or, for a
                          // file in the trash, its path inside the trash's files/ folder
    bool isFolder = false;
    qint64 size = -1;           // bytes; -1 when not shown (volumes show their capacity)
    QDateTime modified;         // invalid when not shown (trash items: their deletion date)
    QString toolTip;            // trash items: where each was, or why it cannot go back; volumes
                                // that do not answer: that they do not
    bool notResponding = false; // a volume whose file system did not answer its probe
};

// The items of a virtual folder: Desktop lists Computer, Home and Trash (then the entries
// of the user's desktop folder); Computer lists the mounted volumes a user cares about,
// "/" first, without pseudo file systems and without bind-mount duplicates; Trash lists
// what the freedesktop trash folders hold.
//
// Blocking (mount points can hang on a dead network server): call on a worker thread.
QList<VirtualItem> ListVirtualFolder(const ShellLocation& folder);

// The subfolders a tree shows below a virtual folder, in order (Desktop: Computer, Home,
// Trash; Computer: the volumes' mount points; Trash: none). Blocking, as above.
QList<VirtualItem> VirtualSubfolders(const ShellLocation& folder);

// The shown name of a folder's node: "Desktop", "Computer", "Trash", "Home" for $HOME,
// "/" for the root, else the last path component. Cheap: no I/O.
QString ShellDisplayName(const ShellLocation& folder);
