#pragma once

#include <QByteArray>
#include <QList>
#include <Qt>
#include <optional>

// What a drop of files does: the action from the keys held and the file systems involved,
// and the drops that are refused. Pure: the facts about the files are gathered beforehand
// (DropFacts.h), so that the rule can be tried on any case.

// Where an entry is on disk: the same pair, the same file or folder, whatever the path.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct DropSource {
    QByteArray path;
    std::optional<FileIdentity> identity; // of the entry itself (a link is not followed);
                                          // none when it cannot be read
    std::optional<FileIdentity> folder;   // of the folder that holds it
    bool removable = false;               // a move may take it from that folder
};

struct DropTarget {
    QByteArray folder;         // where the dropped items go
    QList<FileIdentity> chain; // the folder itself, then each ancestor up to "/"; empty when
                               // the folder accepts no drops (virtual, gone, not a folder)
};

enum class DropAction { None, Copy, Move, Link };

enum class DropRefusal {
    None,
    NoTarget,         // nowhere to drop: a virtual folder, or one that cannot be opened
    NoSources,        // nothing to drop
    OntoItself,       // an item onto itself
    IntoOwnSubfolder, // a folder into itself or a folder below it
    AlreadyThere,     // a move of items into the folder they are in: nothing to do
    ActionNotOffered, // the keys ask for an action the drag does not offer
};

struct DropDecision {
    DropAction action = DropAction::None;
    QList<QByteArray> sources; // what the action takes, in the order dropped
    DropRefusal refusal = DropRefusal::None;
};

// Ctrl copies, Shift moves, Ctrl+Shift links. With neither, the items move when every one
// is on the target's file system and can be removed from its folder, else they are copied;
// when the drag does not offer the action chosen so, the other of the two is taken.
// A move leaves out the items already in the target folder. O(sources x depth of target).
DropDecision DecideDrop(const QList<DropSource>& sources, const DropTarget& target,
                        Qt::KeyboardModifiers modifiers, Qt::DropActions offered);

Qt::DropAction ToQtDropAction(DropAction action);
