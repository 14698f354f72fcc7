#pragma once

#include "platform/shell/ShellItemData.h"
#include "platform/shell/ShellLocation.h"

#include <QList>
#include <QString>

// What the shell verbs act on: the selected items of a list, or one folder (a tree's node or
// a list's own folder). Built at once from the widget's rows and never kept.

struct VerbItem {
    enum class Kind {
        Entry,   // a file or folder of the file system: every verb
        Fixed,   // "/", a volume, Home beside Computer: opened and looked at, never moved
        Trashed, // an item of the Trash folder: restored or deleted for good
        Virtual, // Desktop, Computer, Trash: no file-system path
    };
    Kind kind = Kind::Entry;
    ShellLocation location;
    bool folder = false;
    bool renamable = false; // its name can be edited in place
    QString name;           // for confirmations
};

struct VerbSubject {
    QList<VerbItem> items;
    bool isFolder = false; // items holds the one folder the verb is for

    bool isEmpty() const { return items.isEmpty(); }
    // The raw paths of the items (empty paths for virtual ones).
    QList<QByteArray> paths() const;
};

// An item of a list that shows listFolder. renamable: the list lets its name be edited.
VerbItem ListVerbItem(const ShellItemData& data, const ShellLocation& listFolder, bool renamable);

// A folder: a tree's node (parent is the node's parent's location), or a list's own folder
// (parent null).
VerbItem FolderVerbItem(const ShellLocation& folder, const ShellLocation& parent, bool renamable);
