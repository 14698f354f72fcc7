#pragma once

#include "ShellLocation.h"

#include <QList>

// The way down the namespace to a location, top node first: the nodes a tree opens to reach
// it and the entries a path combo shows above it. A folder inside the home folder is reached
// through Home, every other one through Computer and "/":
//   /tmp/a            -> Desktop, Computer, /, /tmp, /tmp/a
//   $HOME/Music       -> Desktop, $HOME, $HOME/Music
//   Trash             -> Desktop, Trash
// Empty for the null location. Cheap: reads $HOME only, no file-system I/O.
QList<ShellLocation> NamespaceRoute(const ShellLocation& location);
