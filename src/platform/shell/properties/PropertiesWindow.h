#pragma once

#include <QByteArray>
#include <QList>

class QWidget;

// Shows the properties window for the items at paths (raw absolute paths): one item's
// name, type, location, size, dates, owner, group and permissions, or the count and total
// size of several. Modeless, owned by owner, freed when closed; folder totals are counted
// in the background. Nothing happens for an empty list, nor when none of the items is there.
//
// What the window shows is read on a thread of its own, waited for 50 ms: a window whose
// items' file system is slower opens once they are read, and for one item whose file system
// does not answer within kMountDeadlineMs an error box says so instead. GUI thread.
void ShowPropertiesWindow(QWidget* owner, const QList<QByteArray>& paths);
