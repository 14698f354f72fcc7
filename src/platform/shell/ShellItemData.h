#pragma once

#include "ShellLocation.h"

#include <QByteArray>
#include <QString>

// The identity of one list item, read by the program at once and never kept: the list's rows
// change under it as the folder changes.
struct ShellItemData {
    ShellLocation location;   // where the item is: its file-system path, or a virtual folder
    bool folder = false;      // a folder, a link to one, or a volume
    bool symlink = false;     // the entry itself is a symbolic link
    bool virtualItem = false; // listed by a virtual folder (Desktop, Computer, Trash)
    QByteArray name;          // raw name as listed (virtual items: their shown name, UTF-8)
    qint64 size = -1;         // bytes; -1 when not known
    qint64 modified = -1;     // milliseconds since the epoch; -1 when not known
};

// Whether the item counts as a folder (folders, links to folders, volumes, virtual folders).
bool IsFolder(const ShellItemData& data);

// The last component of the item's file-system path, decoded for display; empty for items
// without a file-system path and for a volume whose path ends in "/" (the root).
QString ItemName(const ShellItemData& data);
