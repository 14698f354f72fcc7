#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Makes a symbolic link in folder to each source (its absolute path), named as the source;
// when the name is taken, "name (2)" and so on, never replacing anything. Returns one line
// for each link that could not be made, empty when all were. One symlinkat per source
// (more when names are taken): fine on the GUI thread for what one drop holds.
QStringList LinkIntoFolder(const QList<QByteArray>& sources, const QByteArray& folder);
