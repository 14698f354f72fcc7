#pragma once

#include "VerbSubject.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The one implementation of the shell verbs, shared by the toolbars, the context menus and
// the keys of the trees and lists: "open", "cut", "copy", "paste", "delete", "properties",
// "find", "rename", and for the Trash "restore" and "deleteforgood" (which Shift+Delete
// runs everywhere). Verbs compare without regard to case.
//
// GUI thread. A verb never waits on the file system here: copies, moves, deletions and
// restores run as file operations on their worker threads.

// What a verb may ask of the widget it runs for.
struct VerbHost {
    QWidget* owner = nullptr; // the window of every question and window a verb shows
    // "open" of a folder: the pane goes there.
    std::function<void(const ShellLocation& folder)> openFolder;
    // "open" of files (the list's own opening, with its current-folder handler).
    std::function<void()> openFiles;
    // "rename": starts editing the name in place.
    std::function<void()> editName;
    // A file operation a verb started has finished: bring the view up to date.
    std::function<void()> changed;
};

struct VerbResult {
    enum class Outcome { Done, NotOffered, Refused };
    Outcome outcome = Outcome::Done;
    QString message; // Refused: the system's text
};

struct VerbEntry {
    const char* verb;     // as invoked, lower case
    const char* menuText; // with its mnemonic
    QKeySequence keys;    // shown in menus
    bool (*offered)(const VerbSubject& subject);
    VerbResult (*run)(const VerbSubject& subject, const VerbHost& host);
};

// Every verb, in menu order. The table the menus and keys are made from.
const QList<VerbEntry>& ShellVerbTable();
// The verb named verb (any case), or null.
const VerbEntry* FindShellVerb(const QString& verb);

// Whether subject offers verb: what its context menu would show.
bool IsVerbOffered(const QString& verb, const VerbSubject& subject);
// Runs verb for subject; NotOffered (and nothing done) when subject does not offer it.
VerbResult RunShellVerb(const QString& verb, const VerbSubject& subject, const VerbHost& host);
