#pragma once

#include <QByteArray>
#include <QList>

class QWidget;

// Shows the properties window for the items at paths (raw absolute paths): one item's
// name, type, location, size, dates, owner, group and permissions, or the count and total
// size of several. Modeless, owned by owner, freed when closed; folder totals are counted
// in the background. Nothing happens for an empty list.
void ShowPropertiesWindow(QWidget* owner, const QList<QByteArray>& paths);
