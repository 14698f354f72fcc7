#include "ImagePlugins.h"

#include "PictureDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

void InstallImagePlugins() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList folders{programFolder.filePath(QStringLiteral("plugins"))};
#ifdef DYRAFOLD_INSTALLED_PLUGINS
    // An installed program in <prefix>/bin with its plugins in <prefix>/<Qt's plugin folder>;
    // Qt searches its own plugin folder anyway, this covers a prefix other than Qt's.
    folders.append(programFolder.filePath(QStringLiteral("../" DYRAFOLD_INSTALLED_PLUGINS)));
#endif
    const QStringList known = QCoreApplication::libraryPaths();
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(folder);
        if (QFileInfo(path).isDir() && !known.contains(path))
            QCoreApplication::addLibraryPath(path);
    }
}

void LimitImageAllocations() {
    QImageReader::setAllocationLimit(int(kMaxPictureBytes / (1024 * 1024)));
}
