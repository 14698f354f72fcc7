#pragma once

#include <QByteArray>
#include <QtGlobal>

// One entry of a folder as read from the file system. Kept small: a folder of a million
// entries holds a million of these.
struct DirectoryEntry {
    QByteArray name;            // raw bytes of the name, never decoded
    qint64 size = -1;           // bytes; -1 when unknown (a broken symbolic link)
    qint64 modified = 0;        // modification time, milliseconds since the epoch
    quint32 mode = 0;           // st_mode of what the entry names (links followed)
    bool isFolder = false;      // a folder, or a link to one
    bool isSymlink = false;     // the entry itself is a symbolic link
    bool isBrokenLink = false;  // a symbolic link whose target is missing
    bool notResponding = false; // a mount point whose file system did not answer: a folder of
                                // unknown size and date
};
