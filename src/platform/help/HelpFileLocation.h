#pragma once

#include <QString>

// Where a help file shipped with the program is: beside the executable (the program's folder,
// as in the build), else in <prefix>/share/dyrafold for an executable installed in <prefix>/bin.
// When it is in neither, the place beside the executable, so that the help window reports that
// file as missing. Two file tests.
QString LocateHelpFile(const QString& programFolder, const QString& fileName);
