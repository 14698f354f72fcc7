/*
 * Tries two places for a help file in order and returns the first that holds a file, or the first
 * place when neither does.
 */
#include "HelpFileLocation.h"

#include <QDir>
#include <QFileInfo>

QString LocateHelpFile(const QString& programFolder, const QString& fileName) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(fileName);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral("../share/dyrafold/") + fileName));
    return QFileInfo(installed).isFile() ? installed : beside;
}
