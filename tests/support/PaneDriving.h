#pragma once

#include "platform/shell/ShellLocation.h"

#include <QByteArray>

class TFolderPane;
class TPTShellList;

// Small moves of a pane that the tests of the main window share.

// Index of the item called name in the list, or -1.
int IndexOf(const TPTShellList* list, const QByteArray& name);
// Goes to folder in pane and waits until the list shows it; false after five seconds.
bool ShowFolder(TFolderPane* pane, const ShellLocation& folder);
// Makes the item at index the list's only selected item.
void SelectOnly(TPTShellList* list, int index);
