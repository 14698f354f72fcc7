#pragma once

#include "VerbSubject.h"

#include <QStringList>
#include <functional>

class QMenu;

// The verbs of a context menu, in groups (an empty name starts a new group).
extern const QStringList kItemMenuVerbs;    // a list's selected items
extern const QStringList kTrashedMenuVerbs; // a selection in the Trash
extern const QStringList kFolderMenuVerbs;  // a tree's node

// Adds to menu, of verbs, those subject offers, with their keys shown and "open" as the
// default action; "paste" is disabled while the clipboard holds no files (which may wait up to
// 200 ms for another program's answer). Choosing one calls run with its verb once the menu
// has closed. Returns the number of verbs added. GUI thread.
int AddVerbActions(QMenu* menu, const QStringList& verbs, const VerbSubject& subject,
                   const std::function<void(const QString& verb)>& run);
